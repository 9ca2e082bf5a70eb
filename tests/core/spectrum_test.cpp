// Spectra of synthetic captures whose answers are known: a sine's frequency
// and level under every window, the THD of harmonics added by hand and of a
// clipped sine, SNR and ENOB of a sine in noise of known RMS.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "scope/spectrum.h"

namespace {

using namespace vantrel::scope;

constexpr double kRate = 1'000'000;
constexpr std::size_t kDepth = 16384;
constexpr double kTwoPi = 2 * std::numbers::pi;

// Sum of sines: {frequency Hz, peak V} each, plus an offset.
struct Tone {
    double hz;
    double peak;
};
std::vector<float> Tones(std::initializer_list<Tone> tones, double offset = 0,
                         std::size_t n = kDepth) {
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        double v = offset;
        const double t = static_cast<double>(i) / kRate;
        for (const Tone& tone : tones) {
            v += tone.peak * std::sin(kTwoPi * tone.hz * t);
        }
        s[i] = static_cast<float>(v);
    }
    return s;
}

double Value(const SpectralValue& v) {
    EXPECT_TRUE(v.value.has_value()) << v.reason.toStdString();
    return v.value.value_or(NAN);
}

TEST(Spectrum, SineFrequencyAndLevelUnderEveryWindow) {
    // 12 345.6 Hz falls between bins (61.03 Hz apart); 1.5 V peak, 0.3 V offset.
    const double hz = 12345.6;
    const std::vector<float> s = Tones({{hz, 1.5}}, 0.3);
    struct Case {
        SpectrumWindow window;
        double hzTolerance;
        double levelTolerance;  // relative
    };
    const Case cases[] = {
        {SpectrumWindow::Rectangular, 12.0, 0.03}, {SpectrumWindow::Hann, 0.5, 0.005},
        {SpectrumWindow::Hamming, 0.5, 0.005},     {SpectrumWindow::BlackmanHarris, 0.5, 0.005},
        {SpectrumWindow::FlatTop, 0.5, 0.005},
    };
    SpectrumAnalyzer analyzer;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(SpectrumWindowKey(c.window)));
        Spectrum sp;
        analyzer.Compute(s, kRate, c.window, sp);
        ASSERT_EQ(sp.vrms.size(), kDepth / 2 + 1);
        EXPECT_DOUBLE_EQ(sp.binHz, kRate / kDepth);
        EXPECT_NEAR(Value(sp.figures.fundamentalHz), hz, c.hzTolerance);
        EXPECT_NEAR(Value(sp.figures.fundamentalVrms), 1.5 / std::numbers::sqrt2,
                    1.5 / std::numbers::sqrt2 * c.levelTolerance);
        // The offset stays in bin 0, at its own level, under every window.
        EXPECT_NEAR(sp.vrms[0], 0.3, 0.3 * 0.01);
    }
}

TEST(Spectrum, FlatTopBinReadsTheLevelWhereverTheToneFalls) {
    // The flat top's scalloping is under 0.1 dB: the highest bin itself is
    // the level, on a bin and half-way between two.
    SpectrumAnalyzer analyzer;
    for (const double bins : {200.0, 200.5}) {
        const double hz = bins * kRate / kDepth;
        Spectrum sp;
        analyzer.Compute(Tones({{hz, 1.0}}), kRate, SpectrumWindow::FlatTop, sp);
        const double top = *std::max_element(sp.vrms.begin() + 1, sp.vrms.end());
        EXPECT_NEAR(ToDbv(top), ToDbv(1.0 / std::numbers::sqrt2), 0.1) << bins;
        EXPECT_NEAR(ToDbv(1.0 / std::numbers::sqrt2), -3.0103, 1e-3);
    }
}

TEST(Spectrum, ThdOfKnownHarmonics) {
    // 10 % second and 5 % third harmonic: THD = sqrt(0.01 + 0.0025) = 11.18 %.
    const double f = 5000;
    const std::vector<float> s = Tones({{f, 1.0}, {2 * f, 0.1}, {3 * f, 0.05}});
    SpectrumAnalyzer analyzer;
    Spectrum sp;
    analyzer.Compute(s, kRate, SpectrumWindow::BlackmanHarris, sp);
    EXPECT_NEAR(Value(sp.figures.thdPercent), 11.180, 0.05);
    EXPECT_NEAR(Value(sp.figures.thdDb), 20 * std::log10(0.11180), 0.05);
    // The strongest spur is the second harmonic, 20 dB down.
    EXPECT_NEAR(Value(sp.figures.sfdrDb), 20.0, 0.2);
    // Distortion counts in SINAD, not in SNR.
    EXPECT_GT(Value(sp.figures.snrDb), 80.0);
    EXPECT_NEAR(Value(sp.figures.sinadDb), -20 * std::log10(0.11180), 0.1);
}

TEST(Spectrum, TwoToneWithoutHarmonicsHasNoDistortionButASpur) {
    // A second tone off the harmonics is noise-like (SINAD falls), not THD.
    const std::vector<float> s = Tones({{5000, 1.0}, {13100, 0.01}});
    SpectrumAnalyzer analyzer;
    Spectrum sp;
    analyzer.Compute(s, kRate, SpectrumWindow::BlackmanHarris, sp);
    EXPECT_NEAR(Value(sp.figures.fundamentalHz), 5000, 0.5);
    EXPECT_LT(Value(sp.figures.thdPercent), 0.01);
    EXPECT_NEAR(Value(sp.figures.sfdrDb), 40.0, 1.0);  // the window scallops up to 0.8 dB
    EXPECT_NEAR(Value(sp.figures.sinadDb), 40.0, 0.1);
}

// THD of a sine clipped at `clip` of its peak, worked out by a Fourier series
// over one period rather than by the FFT.
double ClippedSineThd(double clip) {
    constexpr int kPoints = 200000;
    std::vector<double> a(12, 0), b(12, 0);
    for (int i = 0; i < kPoints; ++i) {
        const double t = kTwoPi * i / kPoints;
        const double v = std::clamp(std::sin(t), -clip, clip);
        for (int h = 1; h <= 11; ++h) {
            a[h] += v * std::cos(h * t);
            b[h] += v * std::sin(h * t);
        }
    }
    double harmonics = 0;
    for (int h = 2; h <= 10; ++h) {
        harmonics += a[h] * a[h] + b[h] * b[h];
    }
    return 100 * std::sqrt(harmonics / (a[1] * a[1] + b[1] * b[1]));
}

TEST(Spectrum, ClippedSineThd) {
    const double f = 2000;  // harmonics up to the 10th stay far below half the rate
    std::vector<float> s = Tones({{f, 1.0}});
    for (float& v : s) {
        v = std::clamp(v, -0.8f, 0.8f);
    }
    const double expected = ClippedSineThd(0.8);
    ASSERT_GT(expected, 3.0);  // the fixture does distort
    SpectrumAnalyzer analyzer;
    for (const SpectrumWindow w : {SpectrumWindow::Hann, SpectrumWindow::BlackmanHarris}) {
        Spectrum sp;
        analyzer.Compute(s, kRate, w, sp);
        EXPECT_NEAR(Value(sp.figures.thdPercent), expected, expected * 0.02)
            << SpectrumWindowKey(w);
    }
}

TEST(Spectrum, SnrAndEnobOfSineInKnownNoise) {
    // 1 V peak sine in Gaussian noise of 1 mV RMS: SNR = 10 log(0.5 / 1e-6) = 56.99 dB.
    std::vector<float> s = Tones({{31250.7, 1.0}});
    std::mt19937 rng(21);
    std::normal_distribution<double> noise(0.0, 0.001);
    for (float& v : s) {
        v += static_cast<float>(noise(rng));
    }
    const double snr = 10 * std::log10(0.5 / 1e-6);
    SpectrumAnalyzer analyzer;
    for (const SpectrumWindow w :
         {SpectrumWindow::Hann, SpectrumWindow::BlackmanHarris, SpectrumWindow::FlatTop}) {
        SCOPED_TRACE(std::string(SpectrumWindowKey(w)));
        Spectrum sp;
        analyzer.Compute(s, kRate, w, sp);
        EXPECT_NEAR(Value(sp.figures.snrDb), snr, 0.3);
        EXPECT_NEAR(Value(sp.figures.sinadDb), snr, 0.3);
        EXPECT_NEAR(Value(sp.figures.enobBits), (snr - 1.76) / 6.02, 0.05);
    }
}

TEST(Spectrum, NothingToMeasureSaysWhy) {
    SpectrumAnalyzer analyzer;
    Spectrum sp;
    // Flat DC: no tone at all.
    analyzer.Compute(std::vector<float>(4096, 1.25f), kRate, SpectrumWindow::Hann, sp);
    EXPECT_NEAR(sp.vrms[0], 1.25, 1e-4);
    EXPECT_FALSE(sp.figures.fundamentalHz.value);
    EXPECT_FALSE(sp.figures.enobBits.value);
    EXPECT_FALSE(sp.figures.fundamentalHz.reason.isEmpty());
    // One period in the capture: its energy sits in the DC lobe.
    analyzer.Compute(Tones({{1000, 1.0}}, 0, 1024), kRate, SpectrumWindow::Hann, sp);
    EXPECT_FALSE(sp.figures.fundamentalHz.value);
    // A tone above a quarter of the rate has no harmonic to measure THD by,
    // yet its other figures stand.
    analyzer.Compute(Tones({{300000, 1.0}}), kRate, SpectrumWindow::Hann, sp);
    EXPECT_NEAR(Value(sp.figures.fundamentalHz), 300000, 1);
    EXPECT_FALSE(sp.figures.thdPercent.value);
    EXPECT_FALSE(sp.figures.thdPercent.reason.isEmpty());
    EXPECT_TRUE(sp.figures.snrDb.value);
    // Too short a capture.
    analyzer.Compute(std::vector<float>(8, 0.5f), kRate, SpectrumWindow::Hann, sp);
    EXPECT_TRUE(sp.vrms.empty());
    EXPECT_FALSE(sp.figures.fundamentalVrms.value);
}

TEST(Spectrum, DepthsAndWindowsCanAlternate) {
    // Plans are kept per depth; switching depth or window between captures
    // must not leave one capture's window or size on the next.
    SpectrumAnalyzer analyzer;
    Spectrum sp;
    for (const std::size_t n : {std::size_t{1024}, std::size_t{16384}, std::size_t{1024}}) {
        for (const SpectrumWindow w : {SpectrumWindow::FlatTop, SpectrumWindow::Hann}) {
            const double hz = 100.25 * kRate / static_cast<double>(n);
            analyzer.Compute(Tones({{hz, 2.0}}, 0, n), kRate, w, sp);
            EXPECT_EQ(sp.vrms.size(), n / 2 + 1);
            EXPECT_NEAR(Value(sp.figures.fundamentalHz), hz, kRate / static_cast<double>(n) * 0.01);
            EXPECT_NEAR(Value(sp.figures.fundamentalVrms), std::numbers::sqrt2, 0.01);
        }
    }
}

TEST(Spectrum, WindowKeysRoundTrip) {
    for (const auto& info : kSpectrumWindows) {
        EXPECT_EQ(SpectrumWindowFromKey(info.key), info.window);
        EXPECT_EQ(SpectrumWindowKey(info.window), info.key);
    }
    EXPECT_FALSE(SpectrumWindowFromKey("kaiser"));
}

}  // namespace
