/*
 * Prepares a capture for the chart: the sample extremes, the points on a microsecond axis and the
 * text of a level.
 */
#include "scope/plot.h"

#include <algorithm>

namespace vantrel::scope {

SampleExtremes FindExtremes(std::span<const float> samples) {
    if (samples.empty()) {
        return {};
    }
    const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
    return {*lo, *hi};
}

void ToPlotPoints(std::span<const float> samples, int rateHz, double* x, double* y) {
    const double rate = rateHz;
    const std::size_t n = samples.size();
    for (std::size_t i = 0; i < n; ++i) {
        // At 250000 Hz sample 3 lands at 12 µs; rateHz must not be 0.
        x[i] = static_cast<double>(i) * 1000000.0 / rate;
        y[i] = samples[i];
    }
}

QString FormatLevel(double value) {
    return QString::asprintf("%0.3f", value);
}

}  // namespace vantrel::scope
