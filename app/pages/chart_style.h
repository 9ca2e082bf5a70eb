// The oscilloscope's chart colours and axis style, one set for the wave
// chart and the views beside it (spectrum, XY, persistence), so that a
// channel has the same colour everywhere.
#pragma once

#include <QColor>

class QCPAxis;

namespace chart_style {

inline const QColor kCh1Colour(1, 234, 248);
inline const QColor kCh2Colour(254, 252, 5);
inline const QColor kBackground(66, 55, 49);
inline const QColor kGridColour(155, 155, 155);
inline const QColor kNeutralAxisColour(220, 220, 220);  // an axis that is no channel's

// Base line, ticks and labels in `colour`, a dotted grid and zero line.
void StyleAxis(QCPAxis* axis, const QColor& colour);

}  // namespace chart_style
