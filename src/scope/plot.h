// Turning a capture into chart points: the time axis in microseconds and the
// extremes shown beside the chart.
#pragma once

#include <span>

#include <QString>

namespace vantrel::scope {

struct SampleExtremes {
    float min = 0;
    float max = 0;
};

// Smallest and largest sample; both 0 for no samples.
SampleExtremes FindExtremes(std::span<const float> samples);

// x[i] = i * 1e6 / rate (the sample period in µs), y[i] = sample i.
// `x` and `y` hold at least samples.size() entries.
void ToPlotPoints(std::span<const float> samples, int rateHz, double* x, double* y);

// "%0.3f": the extremes and the values under the mouse pointer.
QString FormatLevel(double value);

}  // namespace vantrel::scope
