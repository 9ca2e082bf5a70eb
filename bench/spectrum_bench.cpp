// Measures the analysis of one 2 x 16384-sample capture: both channels'
// spectra with their figures, the time-domain measurements of both channels,
// and the two together, in milliseconds per capture (medians).
//
//   spectrum_bench [--rounds N]
//
// Prints, last, one figure per line as `name: value`.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "scope/measurements.h"
#include "scope/spectrum.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace scope = vantrel::scope;

constexpr std::size_t kDepth = 16384;
constexpr double kRate = 1e6;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char* argv[]) {
    int rounds = 500;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    // A sine with a little distortion on CH1, a square on CH2: every
    // measurement and figure has edges and harmonics to find.
    std::vector<float> ch1(kDepth), ch2(kDepth);
    for (std::size_t i = 0; i < kDepth; ++i) {
        const double t = 2 * std::numbers::pi * 1000.0 * static_cast<double>(i) / kRate;
        ch1[i] = static_cast<float>(std::sin(t) + 0.01 * std::sin(3 * t));
        ch2[i] = (i / 300) % 2 == 0 ? 2.5F : -2.5F;
    }
    scope::SpectrumAnalyzer analyzer;
    scope::Spectrum s1, s2;
    std::vector<double> spectra, measures, both;
    // Read back so that the work is not optimised away.
    volatile double sink = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = Clock::now();
        analyzer.Compute(ch1, kRate, scope::SpectrumWindow::Hann, s1);
        analyzer.Compute(ch2, kRate, scope::SpectrumWindow::Hann, s2);
        const auto t1 = Clock::now();
        const scope::CaptureMeasurements m = scope::MeasureCapture(ch1, ch2, kRate);
        const auto t2 = Clock::now();
        sink = sink + s1.vrms[1] + s2.vrms[1] + m.ch1[scope::Measurement::Rms].value.value_or(0);
        spectra.push_back(Ms(t1 - t0));
        measures.push_back(Ms(t2 - t1));
        both.push_back(Ms(t2 - t0));
    }
    std::printf("spectra_2x16k_ms: %.3f\n", Median(spectra));
    std::printf("measurements_2x16k_ms: %.3f\n", Median(measures));
    std::printf("analysis_2x16k_ms: %.3f\n", Median(both));
    return 0;
}
