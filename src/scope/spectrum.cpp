#include "scope/spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include <QCoreApplication>

namespace vantrel::scope {

namespace {

constexpr std::size_t kMinSamples = 16;
constexpr int kHighestHarmonic = 10;

// Cosine-sum coefficients a0 - a1 cos + a2 cos2 - a3 cos3 + a4 cos4, and how
// many bins either side of a tone's centre hold its main lobe (with one bin
// to spare for the leakage just outside it).
struct WindowShape {
    double a[5];
    int lobeBins;
};

WindowShape ShapeOf(SpectrumWindow w) {
    switch (w) {
        case SpectrumWindow::Rectangular:
            return {{1, 0, 0, 0, 0}, 3};
        case SpectrumWindow::Hann:
            return {{0.5, 0.5, 0, 0, 0}, 3};
        case SpectrumWindow::Hamming:
            return {{0.54, 0.46, 0, 0, 0}, 3};
        case SpectrumWindow::BlackmanHarris:
            return {{0.35875, 0.48829, 0.14128, 0.01168, 0}, 5};
        case SpectrumWindow::FlatTop:
            return {{0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368}, 6};
    }
    return {{1, 0, 0, 0, 0}, 3};
}

// The planner keeps global state of its own.
std::mutex& PlannerLock() {
    static std::mutex lock;
    return lock;
}

SpectralValue Absent(const QString& reason) {
    return {std::nullopt, reason};
}

SpectralValue Present(double v) {
    return {v, {}};
}

double PowerDb(double ratio) {
    return 10.0 * std::log10(ratio);
}

}  // namespace

QString Caption(const SpectrumWindowInfo& info) {
    return QCoreApplication::translate("Scope", info.caption);
}

std::optional<SpectrumWindow> SpectrumWindowFromKey(std::string_view key) {
    for (const auto& w : kSpectrumWindows) {
        if (w.key == key) {
            return w.window;
        }
    }
    return std::nullopt;
}

std::string_view SpectrumWindowKey(SpectrumWindow w) {
    for (const auto& info : kSpectrumWindows) {
        if (info.window == w) {
            return info.key;
        }
    }
    return kSpectrumWindows[0].key;
}

double ToDbv(double vrms) {
    constexpr double kFloorVrms = 1e-10;
    return vrms <= kFloorVrms ? -200.0 : 20.0 * std::log10(vrms);
}

struct SpectrumAnalyzer::Plan {
    std::size_t n = 0;
    float* in = nullptr;
    fftwf_complex* out = nullptr;
    fftwf_plan plan = nullptr;
    // The window in use and its sums: coherent gain (sum w) for levels, power
    // gain (sum w^2) for the power spectrum.
    SpectrumWindow window = SpectrumWindow::Rectangular;
    std::vector<float> coefficients;
    double sumW = 0;
    double sumW2 = 0;
    std::vector<double> power;  // one-sided, in V^2: a tone's lobe sums to its RMS^2
    std::vector<char> claimed;  // bins taken by DC, the fundamental or a harmonic

    explicit Plan(std::size_t samples) : n(samples) {
        in = fftwf_alloc_real(n);
        out = fftwf_alloc_complex(n / 2 + 1);
        {
            const std::lock_guard guard(PlannerLock());
            plan = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
        }
        coefficients.resize(n);
        power.resize(n / 2 + 1);
        claimed.resize(n / 2 + 1);
    }
    ~Plan() {
        {
            const std::lock_guard guard(PlannerLock());
            fftwf_destroy_plan(plan);
        }
        fftwf_free(out);
        fftwf_free(in);
    }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    void UseWindow(SpectrumWindow w) {
        window = w;
        const WindowShape shape = ShapeOf(w);
        sumW = 0;
        sumW2 = 0;
        // The periodic form (period n, not n - 1): its spectrum falls on the
        // FFT's bins without a fractional spread.
        const double step = 2.0 * std::numbers::pi / static_cast<double>(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = step * static_cast<double>(i);
            const double v = shape.a[0] - shape.a[1] * std::cos(t) + shape.a[2] * std::cos(2 * t) -
                             shape.a[3] * std::cos(3 * t) + shape.a[4] * std::cos(4 * t);
            coefficients[i] = static_cast<float>(v);
            sumW += v;
            sumW2 += v * v;
        }
    }
};

SpectrumAnalyzer::SpectrumAnalyzer() = default;
SpectrumAnalyzer::~SpectrumAnalyzer() = default;

SpectrumAnalyzer::Plan& SpectrumAnalyzer::PlanFor(std::size_t samples, SpectrumWindow window) {
    auto it = std::find_if(plans_.begin(), plans_.end(),
                           [samples](const auto& p) { return p->n == samples; });
    Plan* plan = nullptr;
    if (it == plans_.end()) {
        plans_.push_back(std::make_unique<Plan>(samples));
        plan = plans_.back().get();
        plan->UseWindow(window);
    } else {
        plan = it->get();
        if (plan->window != window) {
            plan->UseWindow(window);
        }
    }
    return *plan;
}

namespace {

// Sums the unclaimed bins of the lobe around `centre`, claims them, and
// returns the power and the power-weighted centre (in bins).
struct Lobe {
    double power = 0;
    double centre = 0;
    double peak = 0;
};

Lobe TakeLobe(const std::vector<double>& power, std::vector<char>& claimed, std::size_t centre,
              int lobeBins) {
    const std::size_t last = power.size() - 1;
    const std::size_t lo = centre > static_cast<std::size_t>(lobeBins) ? centre - lobeBins : 0;
    const std::size_t hi = std::min(last, centre + lobeBins);
    Lobe lobe;
    double weighted = 0;
    for (std::size_t k = lo; k <= hi; ++k) {
        if (claimed[k] != 0) {
            continue;
        }
        claimed[k] = 1;
        lobe.power += power[k];
        weighted += power[k] * static_cast<double>(k);
        lobe.peak = std::max(lobe.peak, power[k]);
    }
    lobe.centre = lobe.power > 0 ? weighted / lobe.power : static_cast<double>(centre);
    return lobe;
}

SpectralMeasurements AllAbsent(const QString& reason) {
    const SpectralValue a = Absent(reason);
    return {a, a, a, a, a, a, a, a};
}

SpectralMeasurements Analyse(const std::vector<double>& power, std::vector<char>& claimed,
                             double binHz, int lobeBins) {
    const std::size_t last = power.size() - 1;
    std::fill(claimed.begin(), claimed.end(), 0);
    // DC and its lobe: an offset says nothing about distortion or noise.
    for (std::size_t k = 0; k <= std::min<std::size_t>(last, lobeBins); ++k) {
        claimed[k] = 1;
    }

    std::size_t peak = 0;
    double total = 0;
    double all = 0;
    for (std::size_t k = 0; k <= last; ++k) {
        all += power[k];
    }
    for (std::size_t k = lobeBins + 1; k <= last; ++k) {
        total += power[k];
        if (power[k] > power[peak] || peak == 0) {
            peak = k;
        }
    }
    // Nothing above DC but the rounding of single-precision samples (100 dB
    // down, far below the inputs' resolution), or a slope running down from
    // the DC lobe rather than a tone of its own (fewer than about two periods
    // in the capture).
    constexpr double kRoundingFloor = 1e-10;
    if (peak == 0 || total <= kRoundingFloor * all || power[peak - 1] > power[peak]) {
        return AllAbsent(QCoreApplication::translate("Scope", "没有交流成分"));
    }

    SpectralMeasurements m;
    const Lobe fundamental = TakeLobe(power, claimed, peak, lobeBins);
    const double f0Bins = fundamental.centre;
    m.fundamentalHz = Present(f0Bins * binHz);
    m.fundamentalVrms = Present(std::sqrt(fundamental.power));

    double harmonics = 0;
    int harmonicsFound = 0;
    for (int h = 2; h <= kHighestHarmonic; ++h) {
        const double at = f0Bins * h;
        if (at > static_cast<double>(last)) {
            break;
        }
        harmonics +=
            TakeLobe(power, claimed, static_cast<std::size_t>(std::lround(at)), lobeBins).power;
        ++harmonicsFound;
    }

    // What is left is noise; the bins under the lobes hold noise too, so the
    // mean of the free bins stands for every bin above DC.
    double freePower = 0;
    std::size_t freeBins = 0;
    double spur = 0;
    for (std::size_t k = lobeBins + 1; k <= last; ++k) {
        if (std::abs(static_cast<double>(k) - static_cast<double>(peak)) > lobeBins) {
            spur = std::max(spur, power[k]);
        }
        if (claimed[k] == 0) {
            freePower += power[k];
            ++freeBins;
        }
    }
    const double noise =
        freeBins > 0 ? freePower / static_cast<double>(freeBins) * static_cast<double>(last) : 0;

    if (harmonicsFound == 0) {
        m.thdPercent = Absent(QCoreApplication::translate("Scope", "谐波高于采样率的一半"));
        m.thdDb = m.thdPercent;
    } else {
        const double ratio = harmonics / fundamental.power;
        m.thdPercent = Present(100.0 * std::sqrt(ratio));
        m.thdDb = ratio > 0 ? Present(PowerDb(ratio))
                            : Absent(QCoreApplication::translate("Scope", "没有谐波"));
    }
    m.snrDb = noise > 0 ? Present(PowerDb(fundamental.power / noise))
                        : Absent(QCoreApplication::translate("Scope", "没有可测的噪声"));
    const double rest = noise + harmonics;
    if (rest > 0) {
        const double sinad = PowerDb(fundamental.power / rest);
        m.sinadDb = Present(sinad);
        m.enobBits = Present((sinad - 1.76) / 6.02);
    } else {
        m.sinadDb = Absent(QCoreApplication::translate("Scope", "没有可测的噪声"));
        m.enobBits = m.sinadDb;
    }
    m.sfdrDb = spur > 0 ? Present(PowerDb(fundamental.peak / spur))
                        : Absent(QCoreApplication::translate("Scope", "没有杂散"));
    return m;
}

}  // namespace

void SpectrumAnalyzer::Compute(std::span<const float> samples, double rateHz, SpectrumWindow window,
                               Spectrum& out) {
    const std::size_t n = samples.size();
    if (n < kMinSamples || !(rateHz > 0)) {
        out.binHz = 0;
        out.vrms.clear();
        out.figures = AllAbsent(QCoreApplication::translate("Scope", "样本太少"));
        return;
    }
    Plan& p = PlanFor(n, window);
    for (std::size_t i = 0; i < n; ++i) {
        p.in[i] = samples[i] * p.coefficients[i];
    }
    fftwf_execute(p.plan);

    const std::size_t bins = n / 2 + 1;
    // A tone of RMS r gives |X| = r * sum(w) / sqrt(2) at its bin; DC (and
    // the bin at half the rate) have no mirror image and take the full sum.
    const double levelScale = std::numbers::sqrt2 / p.sumW;
    const double powerScale = 2.0 / (static_cast<double>(n) * p.sumW2);
    out.binHz = rateHz / static_cast<double>(n);
    out.vrms.resize(bins);
    for (std::size_t k = 0; k < bins; ++k) {
        const double re = p.out[k][0];
        const double im = p.out[k][1];
        const double mag2 = re * re + im * im;
        const bool unpaired = k == 0 || 2 * k == n;
        out.vrms[k] = std::sqrt(mag2) * (unpaired ? 1.0 / p.sumW : levelScale);
        p.power[k] = mag2 * (unpaired ? powerScale / 2 : powerScale);
    }
    out.figures = Analyse(p.power, p.claimed, out.binHz, ShapeOf(window).lobeBins);
}

}  // namespace vantrel::scope
