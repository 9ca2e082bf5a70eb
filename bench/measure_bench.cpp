// What measuring costs per capture of 2 x 16K samples: every measurement of
// both channels and between them with the statistics updated, both spectra,
// and the two together, as the link's captures would get them.
//
//   measure_bench [--captures N]   (N default 2000)
//
// Prints, last, one figure per line as `name: value`: medians over the
// captures, in milliseconds.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "scope/measure_statistics.h"
#include "scope/measurements.h"
#include "scope/spectrum.h"

namespace {

using namespace vantrel;
using SteadyTime = std::chrono::steady_clock;

constexpr int kDepth = 16384;
constexpr double kRate = 1e6;

// A noisy 1 kHz sine on CH1 and a noisy 1 kHz square on CH2, as the
// simulator shows its generator and test output.
void MakeSignals(std::vector<float>& ch1, std::vector<float>& ch2) {
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 0.02);
    ch1.resize(kDepth);
    ch2.resize(kDepth);
    for (int i = 0; i < kDepth; ++i) {
        const double t = i / kRate;
        ch1[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * t) + noise(rng));
        ch2[i] = static_cast<float>((std::fmod(t * 1000, 1.0) < 0.5 ? 3.3 : 0.0) + noise(rng));
    }
}

double MedianMs(int captures, const std::function<void()>& work) {
    work();  // plans made and caches warm before the clock runs
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(captures));
    for (int i = 0; i < captures; ++i) {
        const auto start = SteadyTime::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(SteadyTime::now() - start).count());
    }
    std::nth_element(ms.begin(), ms.begin() + captures / 2, ms.end());
    return ms[static_cast<std::size_t>(captures / 2)];
}

}  // namespace

int main(int argc, char** argv) {
    int captures = 2000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--captures") == 0) {
            captures = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    std::vector<float> ch1;
    std::vector<float> ch2;
    MakeSignals(ch1, ch2);

    scope::MeasureStatistics statistics;
    scope::SpectrumAnalyzer analyzer;
    scope::Spectrum spectrum1;
    scope::Spectrum spectrum2;
    const auto measure = [&] { statistics.Add(scope::MeasureCapture(ch1, ch2, kRate)); };
    const auto spectra = [&] {
        analyzer.Compute(ch1, kRate, scope::SpectrumWindow::Hann, spectrum1);
        analyzer.Compute(ch2, kRate, scope::SpectrumWindow::Hann, spectrum2);
    };
    const double measureMs = MedianMs(captures, measure);
    const double spectraMs = MedianMs(captures, spectra);
    const double bothMs = MedianMs(captures, [&] {
        measure();
        spectra();
    });
    // Something read from the results, so that no step can be left out.
    const scope::StatisticsRow f =
        statistics.Row(scope::Channel::Ch1, scope::Measurement::Frequency);
    std::printf("ch1 frequency over %lld captures: %.3f Hz\n", static_cast<long long>(f.count),
                f.mean);
    std::printf("measurements_ms_per_capture: %.3f\n", measureMs);
    std::printf("spectra_ms_per_capture: %.3f\n", spectraMs);
    std::printf("measurements_and_spectra_ms_per_capture: %.3f\n", bothMs);
    return 0;
}
