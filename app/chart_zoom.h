// Horizontal zoom and pan of a chart, with the mouse: drag with the left
// button to pan along the time axis; drag with the right button from left to
// right over a stretch to zoom into it, from right to left to go back to
// the span the chart had before the first zoom.
#pragma once

#include <QObject>
#include <QPoint>

#include <qcustomplot.h>

class QMouseEvent;
class QRubberBand;

class ChartZoom : public QObject {
    Q_OBJECT

  public:
    explicit ChartZoom(QCustomPlot* chart);

  private:
    void Press(QMouseEvent* event);
    void Move(QMouseEvent* event);
    void Release(QMouseEvent* event);

    QCustomPlot* chart_;
    QRubberBand* band_;
    bool dragging_ = false;
    QPoint origin_;
    bool zoomed_ = false;
    QCPRange home_;
};
