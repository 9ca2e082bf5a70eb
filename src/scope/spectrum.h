// The spectrum of one channel's capture and the figures read from it.
//
// Magnitudes are RMS volts of the sine that each bin stands for (a 1 V peak
// sine shows 0.707 V, -3.01 dBV); dBV is referred to 1 V RMS. The window's
// coherent gain is taken out, so a tone reads the same under every window,
// give or take the window's scalloping between bins.
//
// The figures come from the power spectrum, a tone's power being the sum of
// the bins under its window's main lobe:
// - fundamental: the strongest tone above the DC lobe; its frequency is the
//   power-weighted centre of its lobe (to a hundredth of a bin; a fifth under
//   the rectangular window, whose leakage spreads far), its level the RMS of
//   the lobe's power;
// - THD: RMS of harmonics 2..10 below half the sample rate over the
//   fundamental's RMS;
// - SNR: fundamental over noise, the noise being every bin that is not DC,
//   fundamental or harmonic, spread over the whole band;
// - SINAD: fundamental over noise and harmonics;
// - SFDR: the fundamental's highest bin over the highest other bin above DC,
//   in dB;
// - ENOB: (SINAD - 1.76 dB) / 6.02 dB, from the signal as it is (not scaled
//   to the input range).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <QString>

namespace vantrel::scope {

enum class SpectrumWindow { Rectangular, Hann, Hamming, BlackmanHarris, FlatTop };

struct SpectrumWindowInfo {
    SpectrumWindow window;
    std::string_view key;  // for command lines and app.ini: "hann", "flat-top", ...
    const char* caption;   // for the window's list: a source text, see Caption()
};
inline constexpr SpectrumWindowInfo kSpectrumWindows[] = {
    {SpectrumWindow::Rectangular, "rectangular", QT_TRANSLATE_NOOP("Scope", "矩形")},
    {SpectrumWindow::Hann, "hann", QT_TRANSLATE_NOOP("Scope", "汉宁")},
    {SpectrumWindow::Hamming, "hamming", QT_TRANSLATE_NOOP("Scope", "汉明")},
    {SpectrumWindow::BlackmanHarris, "blackman-harris",
     QT_TRANSLATE_NOOP("Scope", "布莱克曼-哈里斯")},
    {SpectrumWindow::FlatTop, "flat-top", QT_TRANSLATE_NOOP("Scope", "平顶")},
};
// The caption in the language of the installed translator.
QString Caption(const SpectrumWindowInfo& info);
std::optional<SpectrumWindow> SpectrumWindowFromKey(std::string_view key);
std::string_view SpectrumWindowKey(SpectrumWindow w);

enum class MagnitudeUnit { Dbv, Volts };

// dBV of an RMS level; levels at or below 1e-10 V (silence, exact zeros)
// give -200 dBV so that a logarithmic chart stays finite.
double ToDbv(double vrms);
inline double InUnit(double vrms, MagnitudeUnit unit) {
    return unit == MagnitudeUnit::Dbv ? ToDbv(vrms) : vrms;
}

// A figure of the spectrum, or why it cannot be had (the window shows "—"
// with the reason, the command line null).
struct SpectralValue {
    std::optional<double> value;
    QString reason;
};

struct SpectralMeasurements {
    SpectralValue fundamentalHz;
    SpectralValue fundamentalVrms;
    SpectralValue thdPercent;
    SpectralValue thdDb;
    SpectralValue snrDb;
    SpectralValue sinadDb;
    SpectralValue sfdrDb;
    SpectralValue enobBits;
};

struct Spectrum {
    double binHz = 0;          // rate / samples: bin k is at k * binHz
    std::vector<double> vrms;  // bins 0 .. samples / 2
    SpectralMeasurements figures;
};

// Keeps one FFT plan and its buffers per capture depth, made the first time
// that depth is seen, so that a run of captures allocates nothing. One
// analyser serves one thread at a time; plans are made under a lock, since
// the FFT library's planner is not thread-safe.
class SpectrumAnalyzer {
  public:
    SpectrumAnalyzer();
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    // Fills `out` with the spectrum of `samples` taken at `rateHz` and its
    // figures. Fewer than 16 samples, or a rate not above 0, give an empty
    // spectrum and every figure absent.
    void Compute(std::span<const float> samples, double rateHz, SpectrumWindow window,
                 Spectrum& out);

  private:
    struct Plan;
    Plan& PlanFor(std::size_t samples, SpectrumWindow window);
    std::vector<std::unique_ptr<Plan>> plans_;
};

}  // namespace vantrel::scope
