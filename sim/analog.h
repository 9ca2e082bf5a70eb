// The analog side of the virtual instrument: the waves its DAC and test
// output produce, and the piecewise-linear maps between raw converter values
// and physical values that the calibration table describes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vantrel::sim {

// A periodic wave (or a constant) as a function of time in seconds. Values
// are in physical units (volts or milliamperes). A burst of `periods`
// periods from `origin` holds the level the last period ends on.
struct Wave {
    enum class Shape { Constant, Sine, Square, Triangle };

    Shape shape = Shape::Constant;
    double low = 0.0;  // the constant's value for Shape::Constant
    double high = 0.0;
    double frequency = 0.0;     // Hz; 0 freezes the wave at phase 0
    double duty = 0.5;          // square: high fraction; triangle: rising fraction
    double origin = 0.0;        // seconds at which a period starts
    std::uint32_t periods = 0;  // 0: endless
    // Square: the time the straight edge from low to high (rise) and back
    // (fall) takes, in seconds, centred on the step; 0 is a step. An edge
    // longer than the shorter level is cut to it.
    double rise = 0.0;
    double fall = 0.0;

    static Wave Constant(double value) { return Wave{Shape::Constant, value, value, 0.0, 0.5}; }

    double Value(double t) const;
    double Mean() const;
    // Earliest time >= t at which the wave passes `level` upwards (rising) or
    // downwards. A wave that never crosses the level gives no time.
    std::optional<double> NextCrossing(double t, double level, bool rising) const;
    // Whether a burst has ended by time t (never for an endless wave).
    bool EndedBy(double t) const;
};

// What the simulator's command line changes about the signals.
struct SignalOptions {
    // Standard deviation of the noise at each scope input in volts, in place
    // of the front end's own; below 0: the front end's own.
    double noiseVolts = -1.0;
    // 10 % to 90 % times of the generator's square edges, seconds; 0: steps.
    double squareRise = 0.0;
    double squareFall = 0.0;
    // A fault of the unit: CH1 reads this many volts above its input.
    double ch1OffsetVolts = 0.0;
};

// Up to four calibration points (x = raw value, y = physical value).
struct PointSet {
    std::array<double, 4> x{};
    std::array<double, 4> y{};
    int count = 0;
};

// y for a given x through the points: the segment that contains x, or the
// nearest end segment extended. Points with equal x give the first point's y.
double MapForward(const PointSet& p, double x);
// x for a given y, the same rule with the roles swapped.
double MapInverse(const PointSet& p, double y);

// Range half spans of the oscilloscope inputs (the chart's scale) and the
// front-end's nominal full scale at range r: 12.8 V / 2^r.
inline constexpr std::array<double, 8> kRangeHalfSpan{14.0, 6.4, 3.2, 1.6, 0.8, 0.4, 0.2, 0.1};
double NominalFullScale(int range);

inline constexpr std::array<double, 17> kSampleRates{
    100,    200,    500,    1000,    2000,    5000,    10000,    20000,   50000,
    100000, 200000, 500000, 1000000, 2000000, 5000000, 10000000, 20000000};
inline constexpr std::array<int, 5> kSampleDepths{1024, 2048, 4096, 8192, 16384};

}  // namespace vantrel::sim
