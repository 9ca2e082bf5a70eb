/*
 * Finds the levels, edges and time values of sampled channels, and the delay and phase between two
 * of them. Analyse() drives one channel: it takes the levels first, derives the edge thresholds
 * from them, and then works out periods, widths, transition times and whole-cycle values from the
 * edges. Edge instants are held in samples and become seconds through the sample rate. What cannot
 * be measured carries a reason instead of a number, which is passed on to values that depend on
 * it. MeasureBetween() runs last, on the finished analyses of both channels.
 */
#include "scope/measurements.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QCoreApplication>

namespace vantrel::scope {
namespace {

using M = Measurement;

// A half of the histogram has a flat level only where its fullest bin lies in
// the outer part of the range and stands well above the half's average bin.
constexpr double kOuterFraction = 0.3;
constexpr int kModeOverAverage = 2;
// Around the middle level, the band the signal must leave to change state.
constexpr double kHysteresis = 0.1;
constexpr double kLowReference = 0.1;
constexpr double kHighReference = 0.9;

// rms is taken about zero, acRms about the mean. high and low are the flat levels of the two
// histogram halves and fall back to max and min.
struct Levels {
    double min = 0;
    double max = 0;
    double mean = 0;
    double rms = 0;
    double acRms = 0;
    double high = 0;
    double low = 0;
};

// The mean of the samples in the fullest bin of bins [first, last) when it
// is a flat level, else nothing. Ties go to the bin farther out: the higher
// one in the `upper` half, the lower one in the other.
std::optional<double> FlatLevel(const std::array<int, kHistogramBins>& counts,
                                const std::array<double, kHistogramBins>& sums, int first, int last,
                                bool upper) {
    int best = -1;
    int total = 0;
    for (int b = first; b < last; ++b) {
        total += counts[b];
        if (best < 0 || counts[b] > counts[best] || (upper && counts[b] == counts[best])) {
            best = b;
        }
    }
    // Judges a bin by its inner edge: of 10 bins, bin 8 in the upper half starts at 0.8 and counts
    // as outer, bin 6 starts at 0.6 and does not.
    const double position = (best + (upper ? 0.0 : 1.0)) / kHistogramBins;
    const bool outer = upper ? position >= 1 - kOuterFraction : position <= kOuterFraction;
    const int bins = last - first;
    // Compares without dividing: 40 samples in 5 bins average 8, so the fullest bin needs at least
    // 16. The test for 0 keeps an empty half from dividing by zero below.
    if (!outer || counts[best] == 0 ||
        static_cast<long long>(counts[best]) * bins <
            static_cast<long long>(kModeOverAverage) * total) {
        return std::nullopt;
    }
    return sums[best] / counts[best];
}

Levels MeasureLevels(std::span<const float> x) {
    Levels l;
    // x must not be empty, as both iterators are read; Analyse() returns before this for an empty
    // capture.
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    l.min = *lo;
    l.max = *hi;
    double sum = 0;
    double squares = 0;
    for (const float v : x) {
        sum += v;
        squares += double{v} * v;
    }
    const double n = static_cast<double>(x.size());
    l.mean = sum / n;
    l.rms = std::sqrt(squares / n);
    // Around the mean in a second pass: sum of squares minus the squared
    // mean loses the AC part under a large offset.
    double deviations = 0;
    std::array<int, kHistogramBins> counts{};
    std::array<double, kHistogramBins> sums{};
    const double span = l.max - l.min;
    for (const float v : x) {
        deviations += (v - l.mean) * (v - l.mean);
        // A flat capture has no span to divide by; high and low then equal max and min and the
        // amplitude is 0.
        if (span > 0) {
            // The maximum itself scales to kHistogramBins, one past the end, and is put into the
            // last bin.
            const int b =
                std::min(kHistogramBins - 1, static_cast<int>((v - l.min) / span * kHistogramBins));
            ++counts[b];
            sums[b] += v;
        }
    }
    l.acRms = std::sqrt(deviations / n);
    l.high = l.max;
    l.low = l.min;
    if (span > 0) {
        constexpr int kHalf = kHistogramBins / 2;
        l.high = FlatLevel(counts, sums, kHalf, kHistogramBins, true).value_or(l.max);
        l.low = FlatLevel(counts, sums, 0, kHalf, false).value_or(l.min);
    }
    return l;
}

// Edge instants in samples (fractional), each the middle-level crossing
// that led to the change of state.
struct Edges {
    std::vector<double> rising;
    std::vector<double> falling;
};

// The two samples must differ. With 1 at index 4 and 3 at index 5, level 1.5 is crossed at 4.25.
double Crossing(std::span<const float> x, int i, double level) {
    return i + (level - x[i]) / (double{x[i + 1]} - x[i]);
}

// A change of state needs a sample beyond the band, but the edge is placed at the last middle
// crossing before it. With levels 0 and 5 the band is 2 to 3: samples 0, 2.6, 2.4, 2.7, 4 give one
// rising edge, at about 2.33, and the wobble adds none.
Edges FindEdges(std::span<const float> x, const Levels& l) {
    Edges e;
    const double amplitude = l.high - l.low;
    const double middle = (l.high + l.low) / 2;
    const double above = middle + kHysteresis * amplitude;
    const double below = middle - kHysteresis * amplitude;
    // The first level reached leaves Unknown without recording an edge. After that rising and
    // falling edges alternate, and a change of state has passed the middle, so the -1 below is not
    // stored.
    enum class State { Unknown, Low, High } state = State::Unknown;
    double lastUp = -1;
    double lastDown = -1;
    const int n = static_cast<int>(x.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            if (x[i - 1] < middle && x[i] >= middle) {
                lastUp = Crossing(x, i - 1, middle);
            } else if (x[i - 1] > middle && x[i] <= middle) {
                lastDown = Crossing(x, i - 1, middle);
            }
        }
        if (x[i] > above) {
            if (state == State::Low) {
                e.rising.push_back(lastUp);
            }
            state = State::High;
        } else if (x[i] < below) {
            if (state == State::High) {
                e.falling.push_back(lastDown);
            }
            state = State::Low;
        }
    }
    return e;
}

// Mean 10 %-90 % time in samples of the edges in `edges`, each searched no
// farther than the opposite edges around it (`others`).
MeasuredValue TransitionTime(std::span<const float> x, const Levels& l,
                             const std::vector<double>& edges, const std::vector<double>& others,
                             bool rising) {
    if (edges.empty()) {
        return MeasuredValue::Not(Unmeasurable::NoEdge);
    }
    const double amplitude = l.high - l.low;
    // Where the edge starts and where it ends, as levels.
    const double from = l.low + (rising ? kLowReference : kHighReference) * amplitude;
    const double to = l.low + (rising ? kHighReference : kLowReference) * amplitude;
    const auto before = [rising](double v, double level) {
        return rising ? v <= level : v >= level;
    };
    const auto past = [rising](double v, double level) { return rising ? v >= level : v <= level; };
    const int n = static_cast<int>(x.size());
    double total = 0;
    int measured = 0;
    int tooFast = 0;
    for (const double t : edges) {
        // The opposite edges on either side bound the search, so it cannot run into a neighbouring
        // pulse and time that instead.
        const auto next = std::upper_bound(others.begin(), others.end(), t);
        const int first = next == others.begin() ? 0 : static_cast<int>(*std::prev(next));
        const int last = next == others.end() ? n - 1 : static_cast<int>(std::ceil(*next));
        int j = static_cast<int>(t);
        while (j > first && !before(x[j], from)) {
            --j;
        }
        int k = static_cast<int>(t) + 1;
        while (k < last && !past(x[k], to)) {
            ++k;
        }
        if (!before(x[j], from) || k >= n || !past(x[k], to)) {
            continue;  // starts before the capture or ends after it
        }
        // Neighbouring samples already span the whole edge, so interpolation would only reflect
        // the sample spacing, not the signal.
        if (k == j + 1) {
            ++tooFast;
            continue;
        }
        // Both ends are interpolated: samples 0, 5, 10 with levels 0 and 10 reach 1 at 0.2 and 9
        // at 1.8, so the edge takes 1.6 samples.
        total += (k - 1 + (to - x[k - 1]) / (double{x[k]} - x[k - 1])) - Crossing(x, j, from);
        ++measured;
    }
    if (measured == 0) {
        return MeasuredValue::Not(tooFast > 0 ? Unmeasurable::EdgeTooFast : Unmeasurable::NoEdge);
    }
    return MeasuredValue::Of(total / measured);
}

// Mean time in samples from each edge of `from` to the next edge of `to`.
MeasuredValue Width(const std::vector<double>& from, const std::vector<double>& to) {
    double total = 0;
    int pulses = 0;
    for (const double t : from) {
        // Both lists are in time order. Rises at 2 and 12 with a fall at 7 give a width of 5; the
        // second rise has no end and is left out.
        const auto end = std::upper_bound(to.begin(), to.end(), t);
        if (end != to.end()) {
            total += *end - t;
            ++pulses;
        }
    }
    if (pulses == 0) {
        return MeasuredValue::Not(Unmeasurable::NoWholePulse);
    }
    return MeasuredValue::Of(total / pulses);
}

struct Integral {
    double x = 0;   // sample-units times volts
    double xx = 0;  // of the square
};

// Over [t0, t1] in samples, the samples joined by straight lines.
Integral Integrate(std::span<const float> x, double t0, double t1) {
    Integral sum;
    const int n = static_cast<int>(x.size());
    const auto at = [&](double t) {
        // At the last sample this uses the segment before it, since x[i + 1] would otherwise lie
        // past the end.
        const int i = std::min(static_cast<int>(t), n - 2);
        return x[i] + (t - i) * (double{x[i + 1]} - x[i]);
    };
    for (int i = static_cast<int>(t0); i + 1 < n && i < t1; ++i) {
        const double a0 = std::max<double>(t0, i);
        const double a1 = std::min<double>(t1, i + 1);
        if (a1 <= a0) {
            continue;
        }
        const double va = a0 == i ? x[i] : at(a0);
        const double vb = a1 == i + 1 ? x[i + 1] : at(a1);
        const double length = a1 - a0;
        sum.x += length * (va + vb) / 2;
        // Exact for a straight line: from 0 to 3 over one sample it gives 3, where averaging the
        // squared ends would give 4.5.
        sum.xx += length * (va * va + va * vb + vb * vb) / 3;
    }
    return sum;
}

struct Analysis {
    Levels levels;
    Edges edges;
    ChannelMeasurements values;
};

// Goes from what needs only samples to what needs a rate and then edges. Each early return fills
// what is left with its reason and keeps what was measured before.
Analysis Analyse(std::span<const float> x, double rate) {
    Analysis a;
    ChannelMeasurements& m = a.values;
    if (x.empty()) {
        m.values.fill(MeasuredValue::Not(Unmeasurable::NoSamples));
        return a;
    }
    // One bad sample would turn every level into a number made up.
    if (!std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); })) {
        m.values.fill(MeasuredValue::Not(Unmeasurable::NotFinite));
        return a;
    }
    const Levels& l = a.levels = MeasureLevels(x);
    const double amplitude = l.high - l.low;
    m[M::Min] = MeasuredValue::Of(l.min);
    m[M::Max] = MeasuredValue::Of(l.max);
    m[M::PeakToPeak] = MeasuredValue::Of(l.max - l.min);
    m[M::Mean] = MeasuredValue::Of(l.mean);
    m[M::Rms] = MeasuredValue::Of(l.rms);
    m[M::AcRms] = MeasuredValue::Of(l.acRms);
    m[M::High] = MeasuredValue::Of(l.high);
    m[M::Low] = MeasuredValue::Of(l.low);
    m[M::Amplitude] = MeasuredValue::Of(amplitude);
    m[M::Middle] = MeasuredValue::Of((l.high + l.low) / 2);
    if (amplitude > 0) {
        m[M::PositiveOvershoot] = MeasuredValue::Of((l.max - l.high) / amplitude * 100);
        m[M::NegativeOvershoot] = MeasuredValue::Of((l.low - l.min) / amplitude * 100);
    } else {
        m[M::PositiveOvershoot] = m[M::NegativeOvershoot] = MeasuredValue::Not(Unmeasurable::Flat);
    }
    // The area needs no edge, only the rate.
    const std::size_t timeFrom = static_cast<std::size_t>(M::Period);
    // Written this way, a NaN rate is caught too. The fill relies on the enumerator order: what
    // needs the rate must stand at Period or after it.
    if (!(rate > 0)) {
        std::fill(m.values.begin() + timeFrom, m.values.end(),
                  MeasuredValue::Not(Unmeasurable::NoSampleRate));
        return a;
    }
    const double dt = 1 / rate;
    // n samples span n - 1 intervals: five samples of 2 at 1000 Hz give 0.008.
    m[M::Area] = MeasuredValue::Of(
        x.size() < 2 ? 0.0 : Integrate(x, 0, static_cast<double>(x.size() - 1)).x * dt);
    if (amplitude <= 0) {
        // Area is already measured, so the fill stops before it and CycleArea is set on its own.
        std::fill(m.values.begin() + timeFrom, m.values.begin() + static_cast<std::size_t>(M::Area),
                  MeasuredValue::Not(Unmeasurable::NoEdge));
        m[M::CycleArea] = MeasuredValue::Not(Unmeasurable::NoEdge);
        return a;
    }
    a.edges = FindEdges(x, l);
    const std::vector<double>& up = a.edges.rising;
    const std::vector<double>& down = a.edges.falling;
    const auto scaled = [dt](MeasuredValue v) {
        if (v.value) {
            *v.value *= dt;
        }
        return v;
    };

    // n edges of one kind span n - 1 periods; the signed size lets an empty list come out as -1
    // and be raised to 0.
    const std::ptrdiff_t periods = std::max<std::ptrdiff_t>(0, std::ssize(up) - 1) +
                                   std::max<std::ptrdiff_t>(0, std::ssize(down) - 1);
    MeasuredValue period;
    if (up.empty() && down.empty()) {
        period = MeasuredValue::Not(Unmeasurable::NoEdge);
    } else if (periods == 0) {
        period = MeasuredValue::Not(Unmeasurable::LessThanOnePeriod);
    } else {
        // Rises at 10, 110, 210 and falls at 60, 160 give 300 samples over 3 periods, so 100.
        const double spans = (up.size() > 1 ? up.back() - up.front() : 0) +
                             (down.size() > 1 ? down.back() - down.front() : 0);
        period = MeasuredValue::Of(spans / static_cast<double>(periods) * dt);
    }
    m[M::Period] = period;
    m[M::Frequency] = period.value ? MeasuredValue::Of(1 / *period.value) : period;

    const auto noEdgeOr = [&](MeasuredValue v) {
        // Width() says NoWholePulse for empty lists too; with no edges at all, NoEdge is the more
        // exact reason.
        return up.empty() && down.empty() ? MeasuredValue::Not(Unmeasurable::NoEdge) : v;
    };
    m[M::PositiveWidth] = noEdgeOr(scaled(Width(up, down)));
    m[M::NegativeWidth] = noEdgeOr(scaled(Width(down, up)));
    const auto duty = [&](const MeasuredValue& width) {
        if (!width.value) {
            return width;
        }
        // A single pulse has a width but no period, so the period's reason is passed on.
        return period.value ? MeasuredValue::Of(*width.value / *period.value * 100) : period;
    };
    m[M::PositiveDuty] = duty(m[M::PositiveWidth]);
    m[M::NegativeDuty] = duty(m[M::NegativeWidth]);
    m[M::RiseTime] = scaled(TransitionTime(x, l, up, down, true));
    m[M::FallTime] = scaled(TransitionTime(x, l, down, up, false));

    // Integrates over whole cycles, so that a partial cycle at either end does not shift the mean.
    const std::vector<double>& cycles = up.size() > 1 ? up : down;
    if (cycles.size() > 1) {
        const Integral s = Integrate(x, cycles.front(), cycles.back());
        const double length = cycles.back() - cycles.front();
        m[M::CycleMean] = MeasuredValue::Of(s.x / length);
        m[M::CycleRms] = MeasuredValue::Of(std::sqrt(s.xx / length));
        m[M::CycleArea] = MeasuredValue::Of(s.x * dt / static_cast<double>(cycles.size() - 1));
    } else {
        // Neither list has two edges here, so period is unmeasured and brings the reason.
        m[M::CycleMean] = m[M::CycleRms] = m[M::CycleArea] = period;
    }
    return a;
}

BetweenMeasurements MeasureBetween(const Analysis& a1, const Analysis& a2, double rate) {
    BetweenMeasurements b;
    const auto none = [&](Unmeasurable why) {
        b.values.fill(MeasuredValue::Not(why));
        return b;
    };
    for (const Analysis* a : {&a1, &a2}) {
        if (const MeasuredValue& min = a->values[M::Min]; !min.value) {
            return none(min.reason);  // no samples, or bad ones
        }
    }
    if (!(rate > 0)) {
        return none(Unmeasurable::NoSampleRate);
    }
    const std::vector<double>& up1 = a1.edges.rising;
    const std::vector<double>& up2 = a2.edges.rising;
    if (up1.empty() || up2.empty()) {
        return none(Unmeasurable::NoEdge);
    }
    const double t1 = up1.front();
    // Takes the channel 2 rise nearest to channel 1's first. With t1 at 100 and rises at 95 and
    // 170 it picks 95, a delay of -5 samples: negative means channel 2 is earlier. A tie goes to
    // the later rise.
    const auto after = std::lower_bound(up2.begin(), up2.end(), t1);
    double t2 = after == up2.end() ? up2.back() : *after;
    if (after != up2.begin() && after != up2.end() && t1 - *std::prev(after) < *after - t1) {
        t2 = *std::prev(after);
    }
    const double delay = (t2 - t1) / rate;
    b[BetweenMeasurement::Delay] = MeasuredValue::Of(delay);
    const MeasuredValue& period = a1.values[M::Period];
    // A delay of a quarter period gives 90 degrees; without a period the delay still stands and
    // only the phase carries the reason.
    b[BetweenMeasurement::Phase] =
        period.value ? MeasuredValue::Of(delay / *period.value * 360) : period;
    return b;
}

}  // namespace

QString Caption(const MeasurementInfo& info) {
    // The captions are literals, so their ends are marked.
    return QCoreApplication::translate("Scope", info.caption.data());
}

// QT_TRANSLATE_NOOP only marks the text for the translation files; the lookup happens at the
// return, in the language then set. A value outside the list gives an empty string.
QString ReasonText(Unmeasurable reason) {
    const char* text = nullptr;
    switch (reason) {
        case Unmeasurable::NoSamples:
            text = QT_TRANSLATE_NOOP("Scope", "无样本");
            break;
        case Unmeasurable::NoSampleRate:
            text = QT_TRANSLATE_NOOP("Scope", "无采样率");
            break;
        case Unmeasurable::Flat:
            text = QT_TRANSLATE_NOOP("Scope", "信号无幅度");
            break;
        case Unmeasurable::NoEdge:
            text = QT_TRANSLATE_NOOP("Scope", "无边沿");
            break;
        case Unmeasurable::LessThanOnePeriod:
            text = QT_TRANSLATE_NOOP("Scope", "不足一个周期");
            break;
        case Unmeasurable::NoWholePulse:
            text = QT_TRANSLATE_NOOP("Scope", "无完整脉冲");
            break;
        case Unmeasurable::EdgeTooFast:
            text = QT_TRANSLATE_NOOP("Scope", "边沿快于采样间隔");
            break;
        case Unmeasurable::NotFinite:
            text = QT_TRANSLATE_NOOP("Scope", "样本无效");
            break;
    }
    return text == nullptr ? QString() : QCoreApplication::translate("Scope", text);
}

std::string_view ReasonName(Unmeasurable reason) {
    switch (reason) {
        case Unmeasurable::NoSamples:
            return "no samples";
        case Unmeasurable::NoSampleRate:
            return "no sample rate";
        case Unmeasurable::Flat:
            return "no amplitude";
        case Unmeasurable::NoEdge:
            return "no edge";
        case Unmeasurable::LessThanOnePeriod:
            return "less than one period";
        case Unmeasurable::NoWholePulse:
            return "no whole pulse";
        case Unmeasurable::EdgeTooFast:
            return "edge faster than the sampling";
        case Unmeasurable::NotFinite:
            return "a sample is not a number";
    }
    return {};
}

ChannelMeasurements MeasureChannel(std::span<const float> samples, double sampleRateHz) {
    return Analyse(samples, sampleRateHz).values;
}

CaptureMeasurements MeasureCapture(std::span<const float> ch1, std::span<const float> ch2,
                                   double sampleRateHz) {
    // An unusable channel does not affect the other's own values, only those between them.
    const Analysis a1 = Analyse(ch1, sampleRateHz);
    const Analysis a2 = Analyse(ch2, sampleRateHz);
    return {a1.values, a2.values, MeasureBetween(a1, a2, sampleRateHz)};
}

}  // namespace vantrel::scope
