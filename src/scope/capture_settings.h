// The oscilloscope's capture settings: the rate and range tables behind the
// settings panel's lists, the 16-word block the start action writes, and the
// vertical-axis placement that follows a range or offset change.
#pragma once

#include <array>
#include <cstdint>

#include "registers/register_map.h"

namespace vantrel::scope {

// Hz, one per item of the sample-rate list ("100" .. "20M").
inline constexpr int kSampleRateTable[] = {100,     200,     500,     1000,     2000,    5000,
                                           10000,   20000,   50000,   100000,   200000,  500000,
                                           1000000, 2000000, 5000000, 10000000, 20000000};
int SampleRate(int rateIndex);

// Volts either side of zero, one per input range ("±13.8V" .. "±100mV"). The
// widest range is drawn at ±14 V, a little beyond what it measures.
inline constexpr double kRangeHalfSpan[] = {14.0, 6.4, 3.2, 1.6, 0.8, 0.4, 0.2, 0.1};
inline constexpr int kRangeCount = static_cast<int>(std::size(kRangeHalfSpan));
double RangeHalfSpan(int rangeIndex);

// Items of the measurement-mode list.
inline constexpr int kModeScope = 0;
inline constexpr int kModeHighSideCurrent = 1;
inline constexpr int kModeMultiChannel = 2;

// The settings panel as the start action reads it.
struct CaptureSettings {
    int mode = kModeScope;
    int ch1Range = 0;
    int ch2Range = 0;
    int rateIndex = 12;
    int depthIndex = 0;
    int triggerLevel = 32767;  // 0..65535
    int triggerPosition = 50;  // 0..100
    int triggerMode = 0;
    int triggerChannel = 0;
    int triggerEdge = 0;
    bool ch1Enabled = true;
    bool ch2Enabled = true;
};

using CaptureSettingsWords = std::array<std::uint16_t, reg::kCaptureSettingsCount>;

// The block for 0x01FF..0x020E. Both couplings are DC and the run flag is 1:
// the program keeps no coupling state, so every start sets DC.
CaptureSettingsWords BuildCaptureSettingsBlock(const CaptureSettings& s);

// The current-range register's value for an item of the current-range list.
constexpr std::uint16_t CurrentRangeValue(int item) {
    return item == 0 ? 0 : 1;
}

struct AxisRange {
    double lower = 0;
    double upper = 0;
};

// A window of `span` placed by an offset bar (0..100): 50 centres it on 0,
// every step moves it by 1 % of the span.
AxisRange OffsetPlacement(double span, int offsetPosition);
// The vertical axis of a channel for an input range and its offset bar.
AxisRange RangeAxis(int rangeIndex, int offsetPosition);
// The CH1 axis in the high-side current mode, in mA, for a current-range item.
AxisRange CurrentModeAxis(int currentRangeItem);
inline constexpr AxisRange kCurrentModeCh2Axis{-2, 36};

}  // namespace vantrel::scope
