/*
 * Feeds each capture's values into one running accumulator per measurement, and builds a row from
 * it on request.
 */
#include "scope/measure_statistics.h"

#include <algorithm>
#include <cmath>

namespace vantrel::scope {

void MeasureStatistics::Accumulator::Add(const MeasuredValue& v) {
    current = v;
    if (!v.value) {
        return;
    }
    const double x = *v.value;
    ++count;
    // The first value sets min and max, since their initial 0 would win over values that are all
    // positive or all negative.
    if (count == 1) {
        mean = min = max = x;
        m2 = 0;
        return;
    }
    const double delta = x - mean;
    mean += delta / static_cast<double>(count);
    // Uses the mean before and after the update: values 2 and 4 give delta 2, mean 3 and m2 2, so
    // a deviation of 1.
    m2 += delta * (x - mean);
    min = std::min(min, x);
    max = std::max(max, x);
}

StatisticsRow MeasureStatistics::Accumulator::ToRow() const {
    StatisticsRow row;
    row.current = current;
    row.count = count;
    if (count > 0) {
        row.mean = mean;
        row.min = min;
        row.max = max;
        row.standardDeviation = std::sqrt(m2 / static_cast<double>(count));
    }
    return row;
}

void MeasureStatistics::Add(const CaptureMeasurements& capture) {
    // The order must match the Channel enumerators, which Row() uses as the index.
    const ChannelMeasurements* channels[] = {&capture.ch1, &capture.ch2};
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        for (std::size_t m = 0; m < kMeasurementCount; ++m) {
            channels_[c][m].Add(channels[c]->values[m]);
        }
    }
    for (std::size_t m = 0; m < kBetweenMeasurementCount; ++m) {
        between_[m].Add(capture.between.values[m]);
    }
    ++captures_;
}

void MeasureStatistics::Reset() {
    *this = MeasureStatistics{};
}

StatisticsRow MeasureStatistics::Row(Channel channel, Measurement m) const {
    return channels_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(m)].ToRow();
}

StatisticsRow MeasureStatistics::Row(BetweenMeasurement m) const {
    return between_[static_cast<std::size_t>(m)].ToRow();
}

}  // namespace vantrel::scope
