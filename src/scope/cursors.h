// Time and level cursors of the oscilloscope chart: the values fixed by the
// user and the readings shown from them.
#pragma once

#include <optional>

#include <QString>

namespace vantrel::scope {

// Fixed cursor positions: T1/T2 on the time axis (µs), Y1/Y2 read on both
// channels' axes at the same pointer row.
struct CursorValues {
    float T1Time = 0;
    float T2Time = 0;
    float Y1LevelCH1 = 0;
    float Y1LevelCH2 = 0;
    float Y2LevelCH1 = 0;
    float Y2LevelCH2 = 0;
};

struct CursorReadings {
    QString timeDiff;   // "%dus", fraction dropped
    QString frequency;  // "%0.3fHz", 0 when T1 = T2
    // Level differences; absent in the multi-channel mode, where the level
    // labels keep what they showed.
    std::optional<QString> ch1Diff;  // "V", or "mA" in the high-side current mode
    std::optional<QString> ch2Diff;
};

CursorReadings ReadCursors(const CursorValues& c, int measureMode);

enum class Cursor { T1, T2, Y1, Y2 };
inline constexpr Cursor kCursors[] = {Cursor::T1, Cursor::T2, Cursor::Y1, Cursor::Y2};

// Where the mouse pointer is on the chart: the time, and the level on each
// channel's axis at the pointer's row.
struct PointerPosition {
    double x = 0;
    double yCh1 = 0;
    double yCh2 = 0;
};

// Fixes cursor `c` at the pointer: T1/T2 keep the time, Y1/Y2 the level on
// both axes; the other cursors' values stay.
void FixCursor(CursorValues& values, Cursor c, const PointerPosition& p);

}  // namespace vantrel::scope
