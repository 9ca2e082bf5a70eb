// Automatic measurements of one capture: pure functions over the sample
// buffers of the two channels, run on every capture the link fetches.
//
// Terms are those of pulse measurement (IEEE 181), over the samples x[0..N-1]
// taken at the sample rate r (dt = 1 / r):
//
// Levels (volts; milliamperes in the high-side current mode):
// - min, max: the smallest and largest sample; peak-peak = max - min.
// - mean: the mean of all samples; RMS: the square root of the mean of the
//   squares; AC RMS: the RMS of x - mean (the standard deviation).
// - high and low, the state levels: a histogram of the samples between min
//   and max in kHistogramBins bins, split at its middle; each half's fullest
//   bin is a flat top (or bottom) when it lies in the outer 30 % of the range
//   and holds at least twice the samples of the half's average bin. The level
//   is then the mean of the samples in that bin; without such a bin (a
//   triangle, noise) high falls back to max and low to min.
// - amplitude = high - low; middle = (high + low) / 2, the 50 % reference
//   level of the time measurements.
// - +overshoot = (max - high) / amplitude * 100 %, -overshoot =
//   (low - min) / amplitude * 100 %.
//
// Edges: the signal is high once above middle + 10 % of the amplitude and low
// once below middle - 10 %, so noise smaller than that around the middle
// makes no edge. An edge's instant is the crossing of the middle level that
// led to the change of state, interpolated linearly between two samples.
//
// Time (seconds, hertz, percent):
// - period: over every edge of the capture, (last rising - first rising +
//   last falling - first falling) / (rising edges - 1 + falling edges - 1):
//   the mean of all the whole periods the capture holds, not one of them.
//   frequency = 1 / period.
// - +width: the mean time from a rising edge to the next falling edge;
//   -width: from a falling edge to the next rising edge. +duty = +width /
//   period * 100 %, -duty = -width / period * 100 %.
// - rise time: the mean over the rising edges of the time from the 10 % to
//   the 90 % level of the amplitude (low + 0.1 * amplitude, low + 0.9 *
//   amplitude), both interpolated; fall time the same from 90 % to 10 % on
//   the falling edges. An edge that starts before the capture or ends after it
//   is left out. An edge whose 10 % and 90 % crossings fall between the same
//   two samples is faster than the sampling can tell and is not measured.
// - cycle mean and cycle RMS: the mean and RMS over the whole periods from the
//   first to the last rising edge (falling edges when there are fewer than two
//   rising ones), with the samples interpolated at both ends.
// - area: the integral of the capture over its whole length (trapezoids),
//   V·s; cycle area: the integral over one period, that over the whole
//   periods above divided by their number.
//
// Between the channels:
// - delay CH1 -> CH2: the time from CH1's first rising edge to CH2's rising
//   edge nearest to it, so -period/2 < delay <= period/2 for a periodic pair;
//   phase = delay / CH1's period * 360 degrees.
//
// A value that cannot be measured carries the reason instead of a number.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include <QString>

namespace vantrel::scope {

inline constexpr int kHistogramBins = 256;

// The measurements of one channel, in the order of the panel and the CLI.
enum class Measurement {
    Min,
    Max,
    PeakToPeak,
    Mean,
    Rms,
    AcRms,
    High,
    Low,
    Amplitude,
    Middle,
    PositiveOvershoot,
    NegativeOvershoot,
    Period,
    Frequency,
    PositiveWidth,
    NegativeWidth,
    PositiveDuty,
    NegativeDuty,
    RiseTime,
    FallTime,
    CycleMean,
    CycleRms,
    Area,
    CycleArea,
};
inline constexpr std::size_t kMeasurementCount = 24;

// Between CH1 and CH2.
enum class BetweenMeasurement { Delay, Phase };
inline constexpr std::size_t kBetweenMeasurementCount = 2;

// How a measurement is shown: its caption in the window (a source text:
// Caption() gives it in the user's language), its name in the CLI's JSON
// (snake case, ending with its unit) and its unit.
struct MeasurementInfo {
    std::string_view caption;
    std::string_view jsonName;
    std::string_view unit;
};

inline constexpr std::array<MeasurementInfo, kMeasurementCount> kMeasurementInfo{{
    {QT_TRANSLATE_NOOP("Scope", "最小值"), "min_v", "V"},
    {QT_TRANSLATE_NOOP("Scope", "最大值"), "max_v", "V"},
    {QT_TRANSLATE_NOOP("Scope", "峰峰值"), "peak_to_peak_v", "V"},
    {QT_TRANSLATE_NOOP("Scope", "平均值"), "mean_v", "V"},
    {QT_TRANSLATE_NOOP("Scope", "有效值"), "rms_v", "V"},
    {QT_TRANSLATE_NOOP("Scope", "交流有效值"), "ac_rms_v", "V"},
    {QT_TRANSLATE_NOOP("Scope", "高电平"), "high_v", "V"},
    {QT_TRANSLATE_NOOP("Scope", "低电平"), "low_v", "V"},
    {QT_TRANSLATE_NOOP("Scope", "幅度"), "amplitude_v", "V"},
    {QT_TRANSLATE_NOOP("Scope", "中间电平"), "middle_v", "V"},
    {QT_TRANSLATE_NOOP("Scope", "正过冲"), "positive_overshoot_percent", "%"},
    {QT_TRANSLATE_NOOP("Scope", "负过冲"), "negative_overshoot_percent", "%"},
    {QT_TRANSLATE_NOOP("Scope", "周期"), "period_s", "s"},
    {QT_TRANSLATE_NOOP("Scope", "频率"), "frequency_hz", "Hz"},
    {QT_TRANSLATE_NOOP("Scope", "正脉宽"), "positive_width_s", "s"},
    {QT_TRANSLATE_NOOP("Scope", "负脉宽"), "negative_width_s", "s"},
    {QT_TRANSLATE_NOOP("Scope", "正占空比"), "positive_duty_percent", "%"},
    {QT_TRANSLATE_NOOP("Scope", "负占空比"), "negative_duty_percent", "%"},
    {QT_TRANSLATE_NOOP("Scope", "上升时间"), "rise_time_s", "s"},
    {QT_TRANSLATE_NOOP("Scope", "下降时间"), "fall_time_s", "s"},
    {QT_TRANSLATE_NOOP("Scope", "周期平均值"), "cycle_mean_v", "V"},
    {QT_TRANSLATE_NOOP("Scope", "周期有效值"), "cycle_rms_v", "V"},
    {QT_TRANSLATE_NOOP("Scope", "面积"), "area_v_s", "V·s"},
    {QT_TRANSLATE_NOOP("Scope", "周期面积"), "cycle_area_v_s", "V·s"},
}};

inline constexpr std::array<MeasurementInfo, kBetweenMeasurementCount> kBetweenInfo{{
    {QT_TRANSLATE_NOOP("Scope", "延迟CH1→CH2"), "delay_s", "s"},
    {QT_TRANSLATE_NOOP("Scope", "相位CH1→CH2"), "phase_deg", "°"},
}};

inline const MeasurementInfo& Info(Measurement m) {
    return kMeasurementInfo[static_cast<std::size_t>(m)];
}
inline const MeasurementInfo& Info(BetweenMeasurement m) {
    return kBetweenInfo[static_cast<std::size_t>(m)];
}
// The caption in the language of the installed translator.
QString Caption(const MeasurementInfo& info);

// Why a value could not be measured.
enum class Unmeasurable {
    NoSamples,          // the capture is empty
    NoSampleRate,       // a time measurement without a sample rate
    Flat,               // high = low: no amplitude to refer to
    NoEdge,             // no rising or falling edge (of the kind needed)
    LessThanOnePeriod,  // edges, but not a whole period between them
    NoWholePulse,       // no edge followed by the opposite one
    EdgeTooFast,        // the edge lies between two samples
    NotFinite,          // a sample is infinite or not a number
};

// The reason as the window shows it after "—", in the language of the
// installed translator.
QString ReasonText(Unmeasurable reason);
// The reason in the CLI's text output, in English like the rest of it.
std::string_view ReasonName(Unmeasurable reason);

// A number, or the reason why there is none.
struct MeasuredValue {
    std::optional<double> value;
    Unmeasurable reason = Unmeasurable::NoSamples;  // meaningful without a value

    static MeasuredValue Of(double v) { return {v, Unmeasurable::NoSamples}; }
    static MeasuredValue Not(Unmeasurable why) { return {std::nullopt, why}; }
    bool Measured() const { return value.has_value(); }
};

struct ChannelMeasurements {
    std::array<MeasuredValue, kMeasurementCount> values;

    const MeasuredValue& operator[](Measurement m) const {
        return values[static_cast<std::size_t>(m)];
    }
    MeasuredValue& operator[](Measurement m) { return values[static_cast<std::size_t>(m)]; }
};

struct BetweenMeasurements {
    std::array<MeasuredValue, kBetweenMeasurementCount> values;

    const MeasuredValue& operator[](BetweenMeasurement m) const {
        return values[static_cast<std::size_t>(m)];
    }
    MeasuredValue& operator[](BetweenMeasurement m) { return values[static_cast<std::size_t>(m)]; }
};

struct CaptureMeasurements {
    ChannelMeasurements ch1;
    ChannelMeasurements ch2;
    BetweenMeasurements between;
};

// Every measurement of one channel's samples taken at `sampleRateHz`
// (<= 0: the levels only, the time measurements NoSampleRate).
ChannelMeasurements MeasureChannel(std::span<const float> samples, double sampleRateHz);

// Both channels of one capture (the same number of samples each, normally)
// and the measurements between them.
CaptureMeasurements MeasureCapture(std::span<const float> ch1, std::span<const float> ch2,
                                   double sampleRateHz);

}  // namespace vantrel::scope
