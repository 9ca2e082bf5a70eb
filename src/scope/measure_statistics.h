// Statistics of the automatic measurements over the captures since the last
// reset: for each measurement of each channel and between them, the current
// value and the mean, minimum, maximum, standard deviation and count of the
// captures that measured it. A capture that could not measure a value leaves
// that value's statistics as they were, apart from its current value.
#pragma once

#include <array>
#include <cstdint>

#include "scope/measurements.h"

namespace vantrel::scope {

struct StatisticsRow {
    MeasuredValue current;  // the last capture's, with its reason when unmeasured
    double mean = 0;
    double min = 0;
    double max = 0;
    double standardDeviation = 0;  // of the population of measured values
    std::int64_t count = 0;        // captures that measured it; 0: the numbers mean nothing
};

enum class Channel { Ch1, Ch2 };

class MeasureStatistics {
  public:
    // Adds one capture's measurements.
    void Add(const CaptureMeasurements& capture);
    // Forgets every capture (the reset button, or a changed capture setting).
    void Reset();

    // Captures added since the last reset.
    std::int64_t Captures() const { return captures_; }
    StatisticsRow Row(Channel channel, Measurement m) const;
    StatisticsRow Row(BetweenMeasurement m) const;

  private:
    // Running sums after Welford: mean and the sum of squared deviations
    // stay exact over a long run, where a plain sum of squares would not.
    struct Accumulator {
        MeasuredValue current;
        double mean = 0;
        double m2 = 0;
        double min = 0;
        double max = 0;
        std::int64_t count = 0;

        void Add(const MeasuredValue& v);
        StatisticsRow ToRow() const;
    };

    std::array<std::array<Accumulator, kMeasurementCount>, 2> channels_{};
    std::array<Accumulator, kBetweenMeasurementCount> between_{};
    std::int64_t captures_ = 0;
};

}  // namespace vantrel::scope
