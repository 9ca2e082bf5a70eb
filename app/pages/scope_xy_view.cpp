#include "pages/scope_xy_view.h"

#include <algorithm>

#include <QVBoxLayout>

#include <qcustomplot.h>

namespace {

const QColor kCh1Colour(1, 234, 248);
const QColor kCh2Colour(254, 252, 5);
const QColor kBackground(66, 55, 49);
const QColor kTrace(120, 255, 120);

void StyleAxis(QCPAxis* axis, const QColor& colour) {
    axis->setBasePen(QPen(colour));
    axis->setTickPen(QPen(colour));
    axis->setSubTickPen(QPen(colour));
    axis->setTickLabelColor(colour);
    axis->setLabelColor(colour);
    axis->grid()->setPen(QPen(QColor(155, 155, 155), 0, Qt::DotLine));
}

}  // namespace

ScopeXyView::ScopeXyView(QWidget& parent) {
    auto* column = new QVBoxLayout(&parent);
    column->setContentsMargins(2, 2, 2, 2);
    chart_ = new QCustomPlot;
    chart_->setObjectName(QStringLiteral("ChartXY"));
    chart_->setBackground(kBackground);
    chart_->axisRect()->setBackground(kBackground);
    chart_->setNotAntialiasedElements(QCP::aeAll);
    StyleAxis(chart_->xAxis, kCh1Colour);
    StyleAxis(chart_->yAxis, kCh2Colour);
    chart_->xAxis->setLabel(QStringLiteral("CH1 (V)"));
    chart_->yAxis->setLabel(QStringLiteral("CH2 (V)"));
    chart_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    curve_ = new QCPCurve(chart_->xAxis, chart_->yAxis);
    curve_->setPen(QPen(kTrace));
    column->addWidget(chart_);
}

void ScopeXyView::Show(std::span<const float> ch1, std::span<const float> ch2) {
    const qsizetype n = static_cast<qsizetype>(std::min(ch1.size(), ch2.size()));
    t_.resize(n);
    x_.resize(n);
    y_.resize(n);
    // The curve keeps the samples' order (its t), so a Lissajous figure is
    // drawn as the signals trace it, not sorted by CH1.
    for (qsizetype i = 0; i < n; ++i) {
        t_[i] = static_cast<double>(i);
        x_[i] = ch1[static_cast<std::size_t>(i)];
        y_[i] = ch2[static_cast<std::size_t>(i)];
    }
    curve_->setData(t_, x_, y_, true);
    if (!fitted_ && n > 0) {
        chart_->rescaleAxes();
        fitted_ = true;
    }
    chart_->replot(QCustomPlot::rpQueuedReplot);
}
