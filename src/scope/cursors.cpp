/*
 * Turns fixed cursor positions into the display texts for level, time and frequency differences,
 * and writes the pointer's position into the chosen cursor.
 */
#include "scope/cursors.h"

#include <cmath>
#include <limits>

#include "scope/capture_settings.h"

namespace vantrel::scope {
namespace {

// Truncates toward zero; a distance beyond int (a cursor far out on a
// panned axis) shows the nearest int instead of an undefined value.
int TruncatedMicroseconds(float us) {
    // The largest int has no exact float and rounds up to 2147483648, so the test below must be >=
    // to keep the cast in range.
    constexpr auto kMax = static_cast<float>(std::numeric_limits<int>::max());
    constexpr auto kMin = static_cast<float>(std::numeric_limits<int>::min());
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(us)) {
        return 0;
    }
    if (us >= kMax) {
        return std::numeric_limits<int>::max();
    }
    if (us <= kMin) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(us);
}

}  // namespace

CursorReadings ReadCursors(const CursorValues& c, int measureMode) {
    CursorReadings r;
    if (measureMode == kModeScope || measureMode == kModeHighSideCurrent) {
        const char* ch1Format = measureMode == kModeScope ? "%0.3fV" : "%0.3fmA";
        r.ch1Diff = QString::asprintf(ch1Format, static_cast<double>(c.Y1LevelCH1 - c.Y2LevelCH1));
        r.ch2Diff = QString::asprintf("%0.3fV", static_cast<double>(c.Y1LevelCH2 - c.Y2LevelCH2));
    }
    // T2 left of T1 gives a negative difference, and with it a negative frequency.
    const float dt = c.T2Time - c.T1Time;
    r.timeDiff = QString::asprintf("%dus", TruncatedMicroseconds(dt));
    // Times are in µs, so a difference of 250 gives 4000 Hz; equal times are caught first because
    // they would divide by zero.
    const double frequency = c.T2Time != c.T1Time ? 1000000.0 / static_cast<double>(dt) : 0.0;
    r.frequency = QString::asprintf("%0.3fHz", frequency);
    return r;
}

void FixCursor(CursorValues& values, Cursor c, const PointerPosition& p) {
    switch (c) {
        case Cursor::T1:
            values.T1Time = static_cast<float>(p.x);
            break;
        case Cursor::T2:
            values.T2Time = static_cast<float>(p.x);
            break;
        case Cursor::Y1:
            values.Y1LevelCH1 = static_cast<float>(p.yCh1);
            values.Y1LevelCH2 = static_cast<float>(p.yCh2);
            break;
        case Cursor::Y2:
            values.Y2LevelCH1 = static_cast<float>(p.yCh1);
            values.Y2LevelCH2 = static_cast<float>(p.yCh2);
            break;
    }
}

}  // namespace vantrel::scope
