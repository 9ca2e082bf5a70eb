// Automatic measurements against synthetic signals whose answers are known,
// the values that cannot be measured, and the statistics over captures.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "scope/measure_statistics.h"
#include "scope/measurements.h"

namespace {

using namespace vantrel::scope;
using M = Measurement;
using std::numbers::pi;

// Builds captures by sampling functions of time, measures them with MeasureChannel or
// MeasureCapture and compares the results with values worked out by hand. A measurement holds
// either a value or a reason for its absence, so the tests check both sides. The statistics tests
// skip the signals and feed MeasureStatistics with captures in which a single frequency is set.
constexpr double kRate = 1e6;
// At 1 MHz this lasts 16.384 ms, so a 1 kHz signal ends in a part period. Cases that need whole
// periods for plain means pass 16000 samples instead.
constexpr int kDepth = 16384;

std::vector<float> Samples(const std::function<double(double t)>& signal, int n = kDepth,
                           double rate = kRate) {
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i) {
        // Sample i is taken at i / rate, so the same rate has to be given to the measurement or
        // all times and frequencies come out scaled.
        x[i] = static_cast<float>(signal(i / rate));
    }
    return x;
}

double Phase(double t, double hz) {
    // Fraction of the current period, from 0 up to but not including 1: at 1000 Hz, t = 2.25 ms
    // gives 0.25.
    return t * hz - std::floor(t * hz);
}

std::function<double(double)> Sine(double amplitude, double offset, double hz) {
    // Captures by value, because the returned function outlives the parameters; the same holds for
    // the other signal makers.
    return [=](double t) { return offset + amplitude * std::sin(2 * pi * hz * t); };
}

std::function<double(double)> Square(double low, double high, double hz, double duty) {
    // Starts high at t = 0. Swapping the levels gives a signal that starts low and steps up after
    // the duty part, which the single step case relies on.
    return [=](double t) { return Phase(t, hz) < duty ? high : low; };
}

// Linear ramps of `edge` seconds from low to high and back, each starting at
// the nominal edge.
std::function<double(double)> SlowSquare(double low, double high, double hz, double duty,
                                         double edge) {
    // Both ramps cross their middle edge / 2 after the nominal edge, so the pulse width between
    // middles stays duty / hz whatever the ramp. The ramps must not overlap: edge may not exceed
    // the high part or the low part of the period.
    return [=](double t) {
        const double p = Phase(t, hz) / hz;  // seconds into the period
        const double top = duty / hz;
        if (p < edge) {
            return low + (high - low) * p / edge;
        }
        if (p < top) {
            return high;
        }
        if (p < top + edge) {
            return high - (high - low) * (p - top) / edge;
        }
        return low;
    };
}

std::function<double(double)> Triangle(double low, double high, double hz) {
    return [=](double t) {
        const double p = Phase(t, hz);
        // Rises during the first half and falls during the second: p = 0.25 and p = 0.75 both give
        // the middle level.
        return low + (high - low) * (p < 0.5 ? 2 * p : 2 - 2 * p);
    };
}

// A value that has to be measurable and lie within the tolerance.
struct Expect {
    M m;
    double value;
    double tolerance;  // absolute
};

// A measurement that must have no value, and the exact reason it has to give.
struct Unmeasured {
    M m;
    Unmeasurable reason;
};

struct Case {
    const char* name;
    std::vector<float> samples;
    std::vector<Expect> expects;
    std::vector<Unmeasured> unmeasured;
};

std::vector<float> Noise(double sigma, unsigned seed) {
    // The fixed seed makes runs repeatable with the same standard library; the sequence of
    // normal_distribution may differ between libraries.
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal(0, sigma);
    std::vector<float> x(kDepth);
    for (float& v : x) {
        v = static_cast<float>(normal(rng));
    }
    return x;
}

std::vector<Case> KnownSignals() {
    // RMS of a sine of amplitude 1 without its offset. With the offset of 0.5 the squares add up:
    // 0.25 + 0.5.
    const double rms1 = 1 / std::sqrt(2.0);
    std::vector<Case> cases;
    // 2 Vpp around 0.5 V at 1 kHz, 16 whole periods.
    cases.push_back({"sine",
                     Samples(Sine(1, 0.5, 1000), 16000),
                     {{M::Min, -0.5, 1e-6},
                      {M::Max, 1.5, 1e-6},
                      {M::PeakToPeak, 2, 2e-3},
                      {M::Mean, 0.5, 5e-3},
                      {M::Rms, std::sqrt(0.25 + 0.5), 5e-3},
                      {M::AcRms, rms1, 5e-3},
                      {M::High, 1.5, 0.01},
                      {M::Low, -0.5, 0.01},
                      {M::Middle, 0.5, 0.01},
                      {M::Frequency, 1000, 0.1},
                      {M::Period, 1e-3, 1e-7},
                      {M::PositiveDuty, 50, 0.1},
                      {M::NegativeDuty, 50, 0.1},
                      {M::PositiveWidth, 0.5e-3, 1e-6},
                      // 10 % to 90 % of a sine's swing: asin(0.8) / (pi f)
                      {M::RiseTime, 2 * std::asin(0.8) / (2 * pi * 1000), 2e-6},
                      {M::FallTime, 2 * std::asin(0.8) / (2 * pi * 1000), 2e-6},
                      {M::CycleMean, 0.5, 1e-4},
                      {M::CycleRms, std::sqrt(0.25 + 0.5), 1e-4},
                      {M::CycleArea, 0.5e-3, 1e-7}},
                     {}});
    // A period is about 810.4 samples, so a width can be off by up to one sample, which is the
    // tolerance of 1e-6 s. Each edge lies between two neighbouring samples, too fast for a rise
    // time. The mean follows from the duty: at 0.3 it is -1 + 3 * 0.3 = -0.1 V.
    for (const double duty : {0.1, 0.3, 0.5, 0.7}) {
        // 1234 Hz: the edges fall anywhere between two samples.
        cases.push_back(
            {"square",
             Samples(Square(-1, 2, 1234, duty)),
             {{M::High, 2, 1e-6},
              {M::Low, -1, 1e-6},
              {M::Amplitude, 3, 1e-6},
              {M::PositiveOvershoot, 0, 1e-9},
              {M::NegativeOvershoot, 0, 1e-9},
              {M::Frequency, 1234, 0.1},
              {M::PositiveDuty, duty * 100, 0.2},
              {M::NegativeDuty, 100 - duty * 100, 0.2},
              {M::PositiveWidth, duty / 1234, 1e-6},
              {M::CycleMean, -1 + 3 * duty, 0.01}},
             {{M::RiseTime, Unmeasurable::EdgeTooFast}, {M::FallTime, Unmeasurable::EdgeTooFast}}});
    }
    // A period of 2 ms has ramps of 1 ms, so 10 % to 90 % takes 0.8 ms. High and Low have to fall
    // back to the peaks here, as no level is held for long.
    cases.push_back({"triangle has no flat top",
                     Samples(Triangle(-1, 1, 500)),
                     {{M::High, 1, 1e-3},
                      {M::Low, -1, 1e-3},
                      {M::Frequency, 500, 0.05},
                      {M::AcRms, 1 / std::sqrt(3.0), 2e-3},
                      // 80 % of a ramp of half a period
                      {M::RiseTime, 0.8 * 1e-3, 2e-6},
                      {M::FallTime, 0.8 * 1e-3, 2e-6},
                      {M::PositiveDuty, 50, 0.1}},
                     {}});
    // The area spans the 16383 intervals between 16384 samples, not 16384 of them. Overshoot is
    // relative to the amplitude, which is exactly 0 here, hence Flat instead of a division by
    // zero.
    cases.push_back({"DC",
                     Samples([](double) { return 1.25; }),
                     {{M::Mean, 1.25, 1e-6},
                      {M::Rms, 1.25, 1e-6},
                      {M::AcRms, 0, 1e-6},
                      {M::High, 1.25, 1e-6},
                      {M::Low, 1.25, 1e-6},
                      {M::Amplitude, 0, 0},
                      {M::Area, 1.25 * (kDepth - 1) / kRate, 1e-9}},
                     {{M::Frequency, Unmeasurable::NoEdge},
                      {M::RiseTime, Unmeasurable::NoEdge},
                      {M::PositiveDuty, Unmeasurable::NoEdge},
                      {M::CycleRms, Unmeasurable::NoEdge},
                      {M::PositiveOvershoot, Unmeasurable::Flat}}});
    // The middle 80 % of a 20 us ramp takes 16 us. The nominal 0.4 of the 500 us period is 200 us,
    // and the fall is complete at 220 us.
    cases.push_back({"square with 20 us edges",
                     Samples(SlowSquare(0, 3.3, 2000, 0.4, 20e-6)),
                     {{M::High, 3.3, 1e-5},
                      {M::Low, 0, 1e-5},
                      {M::RiseTime, 16e-6, 0.2e-6},
                      {M::FallTime, 16e-6, 0.2e-6},
                      {M::Frequency, 2000, 0.2},
                      // each pulse is measured between its edges' middles
                      {M::PositiveDuty, 40, 0.2}},
                     {}});
    // The harmonic bends the curve but adds no zero crossings: the sum is sin(x) * (1.9 - 1.2 *
    // sin(x)^2), whose second factor stays at 0.7 or more. So the frequency has to be that of the
    // fundamental.
    cases.push_back(
        {"two tones, the third harmonic small",
         Samples(
             [](double t) {
                 return std::sin(2 * pi * 1000 * t) + 0.3 * std::sin(2 * pi * 3000 * t);
             },
             16000),
         {{M::Frequency, 1000, 0.1}, {M::Rms, std::sqrt((1 + 0.09) / 2), 5e-3}, {M::Mean, 0, 5e-3}},
         {}});
    // The mean of 16384 samples scatters by about 0.1 / 128 = 0.0008 V and the RMS by less, so the
    // tolerances leave room for another random sequence. No frequency is expected of noise.
    cases.push_back({"noise of 0.1 V RMS",
                     Noise(0.1, 7),
                     {{M::Mean, 0, 5e-3}, {M::AcRms, 0.1, 3e-3}, {M::Rms, 0.1, 3e-3}},
                     {}});
    // Clipping makes flat tops but leaves the zero crossings alone, so frequency and duty have to
    // stay those of the full sine.
    cases.push_back(
        {"sine clipped at +-0.7 V",
         Samples([](double t) { return std::clamp(std::sin(2 * pi * 1000 * t), -0.7, 0.7); }),
         {{M::High, 0.7, 1e-4},
          {M::Low, -0.7, 1e-4},
          {M::Frequency, 1000, 0.1},
          {M::PositiveDuty, 50, 0.1}},
         {}});
    return cases;
}

TEST(Measurements, KnownSignalsWithinTolerance) {
    for (const Case& c : KnownSignals()) {
        SCOPED_TRACE(c.name);
        const ChannelMeasurements m = MeasureChannel(c.samples, kRate);
        for (const Expect& e : c.expects) {
            SCOPED_TRACE(Info(e.m).jsonName.data());
            // Has to be an ASSERT, as the next line dereferences the value. A failure ends the
            // whole test, and the traces name the signal and the measurement it stopped at.
            ASSERT_TRUE(m[e.m].value) << ReasonName(m[e.m].reason);
            EXPECT_NEAR(*m[e.m].value, e.value, e.tolerance);
        }
        for (const Unmeasured& u : c.unmeasured) {
            SCOPED_TRACE(Info(u.m).jsonName.data());
            EXPECT_FALSE(m[u.m].value);
            EXPECT_EQ(m[u.m].reason, u.reason);
        }
    }
}

TEST(Measurements, CycleValuesOverWholePeriodsOnly) {
    // 16.384 periods: the part period shifts the plain mean, not the cycle mean.
    const ChannelMeasurements m = MeasureChannel(Samples(Sine(1, 0.5, 1000)), kRate);
    // The last 0.384 period adds an area of about 0.278 of a period, which spread over 16.384
    // periods moves the mean by about 0.017 V.
    EXPECT_GT(std::abs(*m[M::Mean].value - 0.5), 0.01);
    EXPECT_NEAR(*m[M::CycleMean].value, 0.5, 1e-4);
    EXPECT_NEAR(*m[M::CycleRms].value, std::sqrt(0.25 + 0.5), 1e-4);
    EXPECT_NEAR(*m[M::Frequency].value, 1000, 0.1);
}

TEST(Measurements, NoisySquareKeepsItsEdges) {
    // Noise of 3 % of the amplitude must not add edges around the middle.
    std::mt19937 rng(11);
    std::normal_distribution<double> normal(0, 0.03);
    // At 20 MHz a period has 2000 samples, 600 of them high, and the capture holds a little over
    // eight periods.
    const auto square = Square(0, 1, 10000, 0.3);
    // The generator is captured by reference, so it moves on with every sample; the signal is
    // therefore not the same if it is sampled again.
    const std::vector<float> x =
        Samples([&](double t) { return square(t) + normal(rng); }, kDepth, 20e6);
    const ChannelMeasurements m = MeasureChannel(x, 20e6);
    ASSERT_TRUE(m[M::Frequency].value);
    EXPECT_NEAR(*m[M::Frequency].value, 10000, 10);
    EXPECT_NEAR(*m[M::PositiveDuty].value, 30, 1);
    EXPECT_NEAR(*m[M::High].value, 1, 0.01);
    EXPECT_NEAR(*m[M::Low].value, 0, 0.01);
}

TEST(Measurements, OvershootAgainstTheFlatTop) {
    // A square from 0 to 1 V whose rising edges ring up to 1.2 V for 5 us.
    const auto square = Square(0, 1, 1000, 0.5);
    const std::vector<float> x = Samples([&](double t) {
        const double p = Phase(t, 1000) * 1e-3;
        // The ring covers about 5 of the 500 high samples in a period. High has to be the level
        // held most of the time, 1 V and not the peak, which makes the overshoot (1.2 - 1) / 1 =
        // 20 %.
        return square(t) + (p < 5e-6 ? 0.2 : 0.0);
    });
    const ChannelMeasurements m = MeasureChannel(x, kRate);
    EXPECT_NEAR(*m[M::High].value, 1, 1e-6);
    EXPECT_NEAR(*m[M::PositiveOvershoot].value, 20, 1e-3);
    EXPECT_NEAR(*m[M::NegativeOvershoot].value, 0, 1e-9);
}

TEST(Measurements, WhatCannotBeMeasuredSaysWhy) {
    const auto pulse = [](double t) { return t > 2e-3 && t < 8e-3 ? 1.0 : 0.0; };
    // Starts at 0.35 and reaches 1 after 65 us. It crosses the middle at 15 us inside the capture,
    // but the 10 % level would lie 25 us before its start.
    const auto cutRamp = [](double t) { return t < 8e-3 ? std::min(1.0, 0.35 + t * 1e4) : 0.0; };
    std::vector<float> withNan = Samples(Sine(1, 0, 1000));
    // One bad sample among 16384 has to spoil the result: even Max must not skip it silently.
    withNan[100] = std::numeric_limits<float>::quiet_NaN();
    // The step cases use a square with swapped levels at 30 Hz: it rises after 0.2 of a 33.3 ms
    // period, at about 6.7 ms, and the capture ends at 16.384 ms before it falls again.
    const struct {
        const char* name;
        std::vector<float> samples;
        double rate;
        M m;
        Unmeasurable reason;
    } cases[] = {
        {"empty capture", {}, kRate, M::Mean, Unmeasurable::NoSamples},
        {"empty capture", {}, kRate, M::Frequency, Unmeasurable::NoSamples},
        {"no rate", Samples(Sine(1, 0, 1000)), 0, M::Frequency, Unmeasurable::NoSampleRate},
        {"no rate", Samples(Sine(1, 0, 1000)), 0, M::Area, Unmeasurable::NoSampleRate},
        // a rising and a falling edge: one pulse, no whole period
        {"one pulse", Samples(pulse), kRate, M::Period, Unmeasurable::LessThanOnePeriod},
        {"one pulse", Samples(pulse), kRate, M::PositiveDuty, Unmeasurable::LessThanOnePeriod},
        {"one pulse", Samples(pulse), kRate, M::CycleMean, Unmeasurable::LessThanOnePeriod},
        {"one pulse", Samples(pulse), kRate, M::NegativeWidth, Unmeasurable::NoWholePulse},
        {"one step up", Samples(Square(1, 0, 30, 0.2)), kRate, M::PositiveWidth,
         Unmeasurable::NoWholePulse},
        {"one step up", Samples(Square(1, 0, 30, 0.2)), kRate, M::Frequency,
         Unmeasurable::LessThanOnePeriod},
        // the ramp starts before the capture, so its 10 % level is not in it
        {"edge cut by the start", Samples(cutRamp), kRate, M::RiseTime, Unmeasurable::NoEdge},
        {"a NaN sample", withNan, kRate, M::Max, Unmeasurable::NotFinite},
        {"a NaN sample", withNan, kRate, M::Frequency, Unmeasurable::NotFinite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChannelMeasurements m = MeasureChannel(c.samples, c.rate);
        // The streamed value is evaluated only if the check fails, and then there is a value to
        // dereference.
        EXPECT_FALSE(m[c.m].value) << *m[c.m].value;
        // Names are compared instead of the enum values, so that a failure prints readable
        // reasons.
        EXPECT_EQ(ReasonName(m[c.m].reason), ReasonName(c.reason));
    }
    // Without a rate the levels are still there.
    EXPECT_NEAR(*MeasureChannel(Samples(Sine(1, 0, 1000)), 0)[M::PeakToPeak].value, 2, 1e-3);
}

TEST(Measurements, DelayAndPhaseBetweenChannels) {
    // The phase is the delay as a share of the 1 ms period: 50 us / 1000 us * 360 = 18 degrees. An
    // earlier CH2 gives negative values.
    const struct {
        double shiftS;  // CH2 later than CH1 by this
        double delayS;
        double phaseDeg;
    } cases[] = {{50e-6, 50e-6, 18}, {-50e-6, -50e-6, -18}, {0, 0, 0}, {250e-6, 250e-6, 90}};
    const auto sine = Sine(1, 0, 1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shiftS);
        // CH1 starts late in its period, so its first rising edge has CH2's
        // edges on both sides.
        const std::vector<float> ch1 = Samples([&](double t) { return sine(t + 0.6e-3); });
        // CH2 swings from 1.5 V to 2.5 V and CH1 from -1 V to 1 V, so each channel's edges have to
        // be found at its own middle; no common level would cross both.
        const std::vector<float> ch2 =
            Samples([&](double t) { return 0.5 * sine(t + 0.6e-3 - c.shiftS) + 2; });
        const BetweenMeasurements b = MeasureCapture(ch1, ch2, kRate).between;
        ASSERT_TRUE(b[BetweenMeasurement::Delay].value);
        EXPECT_NEAR(*b[BetweenMeasurement::Delay].value, c.delayS, 0.2e-6);
        EXPECT_NEAR(*b[BetweenMeasurement::Phase].value, c.phaseDeg, 0.1);
    }
    // One channel without edges is enough to leave both delay and phase without a value.
    const std::vector<float> flat(kDepth, 0.3f);
    const BetweenMeasurements none = MeasureCapture(Samples(sine), flat, kRate).between;
    EXPECT_FALSE(none[BetweenMeasurement::Delay].value);
    EXPECT_EQ(none[BetweenMeasurement::Phase].reason, Unmeasurable::NoEdge);
    // An empty channel says so between them too.
    EXPECT_EQ(MeasureCapture(Samples(sine), {}, kRate).between[BetweenMeasurement::Delay].reason,
              Unmeasurable::NoSamples);
}

TEST(Measurements, CaptionsNamesAndUnitsAreComplete) {
    // Runs over the whole table, so a new measurement has to bring a caption, a unit and one of
    // these endings.
    for (const MeasurementInfo& i : kMeasurementInfo) {
        EXPECT_FALSE(i.caption.empty());
        EXPECT_FALSE(i.unit.empty());
        // the JSON name ends with its unit
        EXPECT_TRUE(i.jsonName.ends_with("_v") || i.jsonName.ends_with("_s") ||
                    i.jsonName.ends_with("_hz") || i.jsonName.ends_with("_percent") ||
                    i.jsonName.ends_with("_v_s"))
            << i.jsonName;
    }
    EXPECT_EQ(Info(M::Frequency).jsonName, "frequency_hz");
    EXPECT_EQ(Info(M::CycleArea).jsonName, "cycle_area_v_s");
}

CaptureMeasurements WithCh1Frequency(std::optional<double> hz) {
    CaptureMeasurements c;
    // An absent frequency is stored as unmeasured with the reason NoEdge, as a flat signal would
    // give it.
    c.ch1[M::Frequency] = hz ? MeasuredValue::Of(*hz) : MeasuredValue::Not(Unmeasurable::NoEdge);
    return c;
}

TEST(MeasureStatistics, OverMeasuredCapturesOnly) {
    MeasureStatistics stats;
    // The gap lies between measured values: counted as 0 it would pull the mean from 4 down to 3
    // and the minimum to 0.
    for (const std::optional<double> hz :
         {std::optional(2.0), std::optional(4.0), std::optional<double>(), std::optional(6.0)}) {
        stats.Add(WithCh1Frequency(hz));
    }
    StatisticsRow row = stats.Row(Channel::Ch1, M::Frequency);
    EXPECT_EQ(stats.Captures(), 4);
    EXPECT_EQ(row.count, 3);
    EXPECT_DOUBLE_EQ(*row.current.value, 6);
    EXPECT_DOUBLE_EQ(row.mean, 4);
    EXPECT_DOUBLE_EQ(row.min, 2);
    EXPECT_DOUBLE_EQ(row.max, 6);
    // The squared distances from the mean 4 are 4, 0 and 4. Their sum is divided by the count 3,
    // not by 2, so this is the deviation of the whole set and not a sample estimate.
    EXPECT_NEAR(row.standardDeviation, std::sqrt(8.0 / 3), 1e-12);

    // The current value follows every capture, also an unmeasured one.
    stats.Add(WithCh1Frequency(std::nullopt));
    row = stats.Row(Channel::Ch1, M::Frequency);
    EXPECT_FALSE(row.current.value);
    EXPECT_EQ(row.current.reason, Unmeasurable::NoEdge);
    EXPECT_EQ(row.count, 3);
    // A channel's rows are its own.
    EXPECT_EQ(stats.Row(Channel::Ch2, M::Frequency).count, 0);

    // The value 10 added after the reset lies above the old maximum and minimum, so an old minimum
    // of 2 or an old mean would show in the row.
    stats.Reset();
    row = stats.Row(Channel::Ch1, M::Frequency);
    EXPECT_EQ(stats.Captures(), 0);
    EXPECT_EQ(row.count, 0);
    EXPECT_FALSE(row.current.value);
    stats.Add(WithCh1Frequency(10));
    row = stats.Row(Channel::Ch1, M::Frequency);
    EXPECT_DOUBLE_EQ(row.min, 10);
    EXPECT_DOUBLE_EQ(row.max, 10);
    EXPECT_DOUBLE_EQ(row.standardDeviation, 0);
}

TEST(MeasureStatistics, StaysExactAroundALargeMean) {
    // 1 MHz +- 1 Hz: a plain sum of squares would lose the spread.
    MeasureStatistics stats;
    for (int i = 0; i < 1000; ++i) {
        // Half of the values are 1000001 and half 999999, so the deviation is exactly 1. Dividing
        // by 999 instead of 1000 would give about 1.0005 and miss the tolerance.
        stats.Add(WithCh1Frequency(1e6 + (i % 2 == 0 ? 1 : -1)));
    }
    EXPECT_NEAR(stats.Row(Channel::Ch1, M::Frequency).standardDeviation, 1, 1e-6);
}

}  // namespace
