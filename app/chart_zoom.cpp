/*
 * Turns mouse drags on a chart into changes of its x axis range. The pan is QCustomPlot's own
 * range drag; a right-button drag runs through Press, Move and Release, which share dragging_ and
 * origin_ and show a rubber band meanwhile. Release then either sets a new range or puts back the
 * one saved in home_.
 */
#include "chart_zoom.h"

#include <algorithm>
#include <cstdlib>

#include <QMouseEvent>
#include <QRubberBand>

namespace {

// A shorter drag is a click, not a zoom.
constexpr int kMinDragPixels = 4;

}  // namespace

ChartZoom::ChartZoom(QCustomPlot* chart)
    : QObject(chart), chart_(chart), band_(new QRubberBand(QRubberBand::Rectangle, chart)) {
    chart_->setInteraction(QCP::iRangeDrag, true);
    chart_->axisRect()->setRangeDrag(Qt::Horizontal);
    connect(chart_, &QCustomPlot::mousePress, this, &ChartZoom::Press);
    connect(chart_, &QCustomPlot::mouseMove, this, &ChartZoom::Move);
    connect(chart_, &QCustomPlot::mouseRelease, this, &ChartZoom::Release);
}

void ChartZoom::Press(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        return;
    }
    dragging_ = true;
    origin_ = event->position().toPoint();
}

void ChartZoom::Move(QMouseEvent* event) {
    if (!dragging_) {
        return;
    }
    const QRect plot = chart_->axisRect()->rect();
    const int x = event->position().toPoint().x();
    // The band takes the full plot height, as only x counts; min and max keep its corners in order
    // when the drag runs left.
    band_->setGeometry(QRect(QPoint(std::min(x, origin_.x()), plot.top()),
                             QPoint(std::max(x, origin_.x()), plot.bottom())));
    band_->show();
}

void ChartZoom::Release(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::RightButton) {
        return;
    }
    dragging_ = false;
    band_->hide();
    const int x = event->position().toPoint().x();
    // A drag of 3 pixels either way ends here, one of 4 goes on.
    if (std::abs(x - origin_.x()) < kMinDragPixels) {
        return;
    }
    QCPAxis* axis = chart_->xAxis;
    if (x > origin_.x()) {
        // Only the first zoom saves the range: going from 0–100 to 20–40 and then to 25–30 leaves
        // home_ at 0–100, so one drag to the left undoes both.
        if (!zoomed_) {
            home_ = axis->range();
            zoomed_ = true;
        }
        // Both pixels are converted before setRange changes the scale they are measured on.
        axis->setRange(axis->pixelToCoord(origin_.x()), axis->pixelToCoord(x));
    } else if (zoomed_) {
        axis->setRange(home_);
        zoomed_ = false;
    }
    chart_->replot(QCustomPlot::rpQueuedReplot);
}
