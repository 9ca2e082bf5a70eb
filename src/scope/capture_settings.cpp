/*
 * Turns list indexes and offset bar positions into rates, settings words and axis limits, clamping
 * table indexes so that one out of range still gives an entry.
 */
#include "scope/capture_settings.h"

#include <algorithm>

namespace vantrel::scope {

int SampleRate(int rateIndex) {
    const int n = static_cast<int>(std::size(kSampleRateTable));
    return kSampleRateTable[std::clamp(rateIndex, 0, n - 1)];
}

double RangeHalfSpan(int rangeIndex) {
    return kRangeHalfSpan[std::clamp(rangeIndex, 0, kRangeCount - 1)];
}

CaptureSettingsWords BuildCaptureSettingsBlock(const CaptureSettings& s) {
    // Keeps the low 16 bits, so -1 becomes 65535 rather than being clamped.
    const auto word = [](int v) { return static_cast<std::uint16_t>(v & 0xFFFF); };
    constexpr std::uint16_t kDc = 1;
    // The place in this list decides the register, so the entries must keep their order.
    return {
        word(s.mode),
        kDc,
        kDc,
        word(s.ch1Range),
        word(s.ch2Range),
        0,
        0,
        word(s.rateIndex),
        word(s.depthIndex),
        word(s.triggerLevel),
        word(s.triggerPosition),
        word(s.triggerMode),
        word(s.triggerChannel),
        word(s.triggerEdge),
        static_cast<std::uint16_t>((s.ch1Enabled ? 1 : 0) | (s.ch2Enabled ? 2 : 0)),
        1,
    };
}

AxisRange OffsetPlacement(double span, int offsetPosition) {
    // Position 75 with a span of 28 gives a shift of 7, so the axis runs from -7 to 21.
    const double shift = (offsetPosition - 50) * span * 0.01;
    return {shift - span * 0.5, shift + span * 0.5};
}

AxisRange RangeAxis(int rangeIndex, int offsetPosition) {
    return OffsetPlacement(2 * RangeHalfSpan(rangeIndex), offsetPosition);
}

AxisRange CurrentModeAxis(int currentRangeItem) {
    return currentRangeItem == 0 ? AxisRange{-10, 150} : AxisRange{-10, 1500};
}

}  // namespace vantrel::scope
