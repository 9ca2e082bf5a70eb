// ScopePage: the time and level cursors above the chart.
#include <QCursor>
#include <QMouseEvent>

#include <qcustomplot.h>

#include "click_label.h"
#include "pages/scope_page.h"
#include "scope/plot.h"
#include "ui_Unitmain.h"

namespace scope = vantrel::scope;
using scope::Cursor;

namespace {

// Cursor lines reach far beyond any axis the user shows.
constexpr double kTimeCursorLow = -100;
constexpr double kTimeCursorHigh = 100;
constexpr double kLevelCursorLeft = -100000;
constexpr double kLevelCursorRight = 100000;

// A cursor label's Tag: 1 while its cursor is armed.
bool Armed(const QObject* label) {
    // A label whose Tag was never set gives an invalid variant, which reads as 0, so it counts as
    // not armed.
    return label->property("Tag").toInt() == 1;
}
void SetArmed(QObject* label, bool armed) {
    label->setProperty("Tag", armed ? 1 : 0);
}

}  // namespace

// The position goes through global coordinates, so an event from either chart can be used. The one
// height is read on both vertical axes, which may have different ranges: with -10 to 10 on the
// left and -1 to 1 on the right, the same pixel may be 5 for CH1 and 0.5 for CH2.
scope::PointerPosition ScopePage::PointerAt(const QPointF& globalPos) const {
    // Both charts' events are read on Chart1's axes.
    const QCustomPlot* chart = ui.Chart1;
    const QPointF local = chart->mapFromGlobal(globalPos);
    return {chart->xAxis->pixelToCoord(local.x()), chart->yAxis->pixelToCoord(local.y()),
            chart->yAxis2->pixelToCoord(local.y())};
}

ClickLabel* ScopePage::CursorLabel(Cursor c) const {
    switch (c) {
        case Cursor::T1:
            return ui.LabelT1;
        case Cursor::T2:
            return ui.LabelT2;
        case Cursor::Y1:
            return ui.LabelY1;
        // Y2 leaves the switch for the return below, so the function returns a label on every
        // path.
        case Cursor::Y2:
            break;
    }
    return ui.LabelY2;
}

// A cursor is a graph of two points: T1 at x = 250 runs from (250, -100) to (250, 100). Level
// lines use the CH1 value, since the cursor graphs belong to the left axis. The index into
// cursorSeries_ requires SetupCharts to add the graphs in the order of the Cursor values.
void ScopePage::DrawCursor(Cursor c, const scope::PointerPosition& p) {
    QCPGraph* line = cursorSeries_[static_cast<std::size_t>(c)];
    if (c == Cursor::T1 || c == Cursor::T2) {
        line->setData({p.x, p.x}, {kTimeCursorLow, kTimeCursorHigh}, true);
    } else {
        line->setData({kLevelCursorLeft, kLevelCursorRight}, {p.yCh1, p.yCh1}, true);
    }
}

void ScopePage::ArmCursor(Cursor c) {
    // Arming comes without a mouse event on the chart, so the line starts at the pointer's present
    // position and then follows PointerMoved.
    DrawCursor(c, PointerAt(QCursor::pos()));
    SetArmed(CursorLabel(c), true);
}

void ScopePage::PointerMoved(const QMouseEvent& event) {
    const scope::PointerPosition p = PointerAt(event.globalPosition());
    ui.LabelNow1->setText(scope::FormatLevel(p.yCh1));
    ui.LabelNow2->setText(scope::FormatLevel(p.yCh2));
    for (const Cursor c : scope::kCursors) {
        if (Armed(CursorLabel(c))) {
            DrawCursor(c, p);
        }
    }
}

void ScopePage::ChartPressed(const QMouseEvent& event) {
    // The right button zooms and the left pans as well; only the left fixes.
    if (event.button() == Qt::LeftButton) {
        const scope::PointerPosition p = PointerAt(event.globalPosition());
        for (const Cursor c : scope::kCursors) {
            ClickLabel* label = CursorLabel(c);
            if (Armed(label)) {
                // Several cursors can be armed together, and one left click fixes them all at the
                // same point. Until then only the lines move: cursors_, from which the differences
                // are read, changes here.
                scope::FixCursor(cursors_, c, p);
                SetArmed(label, false);
            }
        }
    }
    const scope::CursorReadings r = scope::ReadCursors(cursors_, MeasureMode());
    if (r.ch1Diff) {
        // A channel without a difference in the present mode keeps the text its label already has.
        ui.LabelCh1Diff->setText(*r.ch1Diff);
    }
    if (r.ch2Diff) {
        ui.LabelCh2Diff->setText(*r.ch2Diff);
    }
    ui.LabelT2T1Diff->setText(r.timeDiff);
    ui.LabelT2T1Freq->setText(r.frequency);
}
