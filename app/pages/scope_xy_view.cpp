/*
 * Plots one channel against the other in a chart that fills the given parent widget. The
 * constructor builds the chart and its curve once, and Show replaces the curve's data. The axes
 * are fitted to the first non-empty data alone, so a range the user has dragged or zoomed survives
 * later captures.
 */
#include "pages/scope_xy_view.h"

#include <algorithm>

#include <QVBoxLayout>

#include <qcustomplot.h>

#include "pages/chart_style.h"

namespace {

using chart_style::kBackground;
using chart_style::kCh1Colour;
using chart_style::kCh2Colour;
using chart_style::StyleAxis;
const QColor kTrace(120, 255, 120);  // neither channel's: the pair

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
    // A point needs a sample from both channels, so the shorter one decides: 1000 and 800 samples
    // give 800 points, and an empty channel clears the curve.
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
    // The last argument says that t is already sorted, which holds because it is the sample index.
    curve_->setData(t_, x_, y_, true);
    if (!fitted_ && n > 0) {
        chart_->rescaleAxes();
        fitted_ = true;
    }
    chart_->replot(QCustomPlot::rpQueuedReplot);
}
