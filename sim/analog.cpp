/*
 * Computes the level of a periodic wave at a given time, finds when it next passes a level, and
 * maps values through calibration points. Value reduces time to a phase in one period and LevelAt
 * turns the phase into a level; NextCrossing goes the other way, from level to phase to time, so
 * the two must describe the same shapes. MapForward and MapInverse share Map and differ only in
 * which coordinate is the key. Nothing here keeps state between calls.
 */
#include "analog.h"

#include <cmath>
#include <numbers>

namespace vantrel::sim {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Rounds towards minus infinity, so times before the origin still land in the right part of a
// period: -0.25 gives 0.75.
double Fraction(double v) {
    return v - std::floor(v);
}

// Earliest t' >= t with frequency * t' = phase (mod 1).
double NextAtPhase(double t, double frequency, double phase) {
    const double n = std::ceil(frequency * t - phase);
    return (n + phase) / frequency;
}

// Keeps both sides of a triangle at least 1 % of the period long, because LevelAt divides by the
// duty and by one minus the duty.
double ClampedDuty(double duty) {
    return std::fmin(std::fmax(duty, 0.01), 0.99);
}

// Needs at least two points. Keys may rise or fall, and a key on a shared point takes the earlier
// segment. With keys 0, 40, 80, 120, a key of 130 lies outside and takes segment 2, the last.
int SegmentFor(const std::array<double, 4>& keys, int count, double key) {
    for (int i = 0; i + 1 < count; ++i) {
        const double a = keys[i];
        const double b = keys[i + 1];
        if ((key >= a && key <= b) || (key <= a && key >= b)) {
            return i;
        }
    }
    // Outside every segment: extend the end segment nearest to the key.
    const double first = keys[0];
    const double last = keys[count - 1];
    return std::fabs(key - first) <= std::fabs(key - last) ? 0 : count - 2;
}

double Map(const std::array<double, 4>& from, const std::array<double, 4>& to, int count,
           double key) {
    if (count <= 0) {
        return 0.0;
    }
    if (count == 1) {
        return to[0];
    }
    const int i = SegmentFor(from, count, key);
    const double span = from[i + 1] - from[i];
    // Two points with the same key would divide by zero here, so the first one's value stands for
    // both.
    if (span == 0.0 || !std::isfinite(span)) {
        return to[i];
    }
    return to[i] + (key - from[i]) * (to[i + 1] - to[i]) / span;
}

// A square's edges as parts of its period. Each edge is centred on its
// step (phase 0 and the duty), so the duty and the mean stay those of the
// steps; an edge is cut to the shorter of the two levels around it.
struct Ramps {
    double up;
    double down;
};
// Converts edge times to parts of a period: 100 us at 1 kHz is 0.1, but a duty of 0.05 cuts it to
// 0.05. A duty at or beyond 0 or 1 leaves no room, so both edges become steps.
Ramps SquareRamps(const Wave& w) {
    const double duty = std::fmin(std::fmax(w.duty, 0.0), 1.0);
    const double room = std::fmin(duty, 1.0 - duty);
    return {std::fmin(std::fmax(w.rise * w.frequency, 0.0), room),
            std::fmin(std::fmax(w.fall * w.frequency, 0.0), room)};
}

double SquareLevel(const Wave& w, double phase) {
    const Ramps r = SquareRamps(w);
    const double swing = w.high - w.low;
    // The rising edge straddles the period boundary: its upper half is at the start of the period
    // and its lower half at the end. With an edge of 0.2, phase 0 gives half the swing and phase
    // 0.95 a quarter. A zero width fails these comparisons, so nothing is divided by zero.
    if (phase < r.up / 2) {
        return w.low + swing * (0.5 + phase / r.up);
    }
    if (phase > 1.0 - r.up / 2) {
        return w.low + swing * (0.5 - (1.0 - phase) / r.up);
    }
    if (std::fabs(phase - w.duty) < r.down / 2) {
        return w.high - swing * (0.5 + (phase - w.duty) / r.down);
    }
    return phase < w.duty ? w.high : w.low;
}

// The level at a phase in [0, 1) of the period.
double LevelAt(const Wave& w, double phase) {
    switch (w.shape) {
        case Wave::Shape::Constant:
            return w.low;
        case Wave::Shape::Sine: {
            const double mid = 0.5 * (w.low + w.high);
            const double amp = 0.5 * (w.high - w.low);
            return mid + amp * std::sin(kTwoPi * phase);
        }
        case Wave::Shape::Square:
            return SquareLevel(w, phase);
        case Wave::Shape::Triangle: {
            const double d = ClampedDuty(w.duty);
            const double rise = phase < d ? phase / d : (1.0 - phase) / (1.0 - d);
            return w.low + (w.high - w.low) * rise;
        }
    }
    return w.low;
}

}  // namespace

// Ten periods at 1 kHz from an origin of 2 s end at 2.01 s. A frozen wave has no period length and
// so never ends.
bool Wave::EndedBy(double t) const {
    return periods > 0 && frequency > 0.0 && t >= origin + periods / frequency;
}

double Wave::Value(double t) const {
    if (EndedBy(t)) {
        // Where the last period ends: just before it would start again.
        return LevelAt(*this, std::nextafter(1.0, 0.0));
    }
    return LevelAt(*this, Fraction(frequency * (t - origin)));
}

double Wave::Mean() const {
    switch (shape) {
        case Shape::Constant:
            return low;
        case Shape::Square:
            // The centred edges add as much area as they take away, so the duty alone sets the
            // mean: 0 V to 4 V at a duty of 0.25 gives 1 V.
            return frequency > 0.0 ? low + (high - low) * std::fmin(std::fmax(duty, 0.0), 1.0)
                                   : Value(0.0);
        case Shape::Sine:
        case Shape::Triangle:
            return frequency > 0.0 ? 0.5 * (low + high) : Value(0.0);
    }
    return low;
}

std::optional<double> Wave::NextCrossing(double t, double level, bool rising) const {
    // The level must lie strictly between low and high, which also keeps the divisions below away
    // from zero. The negated comparisons turn NaN away too.
    if (shape == Shape::Constant || !(frequency > 0.0) || !(level > low && level < high)) {
        return std::nullopt;
    }
    double phase = 0.0;  // of the crossing within a period
    switch (shape) {
        case Shape::Sine: {
            const double mid = 0.5 * (low + high);
            const double amp = 0.5 * (high - low);
            const double phi = std::asin((level - mid) / amp);
            // Arcsine gives only the rising crossing; the falling one mirrors it about the crest.
            // For 0 to 2 and a level of 1.5, the phases are 1/12 and 5/12.
            phase = Fraction(rising ? phi / kTwoPi : (std::numbers::pi - phi) / kTwoPi);
            break;
        }
        case Shape::Square: {
            if (duty <= 0.0 || duty >= 1.0) {
                return std::nullopt;
            }
            const Ramps r = SquareRamps(*this);
            const double where = (level - low) / (high - low);
            // Inverts SquareLevel. The phase may be negative in the lower half of the rising edge,
            // which NextAtPhase accepts because it works modulo one period.
            phase = rising ? r.up * (where - 0.5) : duty + r.down * (0.5 - where);
            break;
        }
        case Shape::Triangle: {
            const double d = ClampedDuty(duty);
            const double where = (level - low) / (high - low);
            phase = rising ? d * where : d + (1.0 - d) * (1.0 - where);
            break;
        }
        case Shape::Constant:
            return std::nullopt;
    }
    const double at = NextAtPhase(t - origin, frequency, phase) + origin;
    if (EndedBy(at)) {
        return std::nullopt;  // the burst is over before it gets there
    }
    return at;
}

double MapForward(const PointSet& p, double x) {
    return Map(p.x, p.y, p.count, x);
}

double MapInverse(const PointSet& p, double y) {
    return Map(p.y, p.x, p.count, y);
}

// Each range step halves the span: range 0 gives 12.8 V, range 3 gives 1.6 V.
double NominalFullScale(int range) {
    return 12.8 / std::ldexp(1.0, range);
}

}  // namespace vantrel::sim
