// ScopePage: the look of both charts and their start-up pictures.
#include <cmath>

#include <qcustomplot.h>

#include "chart_zoom.h"
#include "pages/chart_style.h"
#include "pages/scope_page.h"
#include "ui_Unitmain.h"

namespace {

using chart_style::kCh1Colour;
using chart_style::kCh2Colour;
using chart_style::StyleAxis;
const QColor& kChartBackground = chart_style::kBackground;
const QColor& kBottomAxisColour = chart_style::kNeutralAxisColour;

constexpr int kDemoPoints = 1024;
constexpr int kLogicPoints = 4096;
constexpr int kLogicTraces = 14;
constexpr double kBottomStart = -100;
constexpr double kBottomEnd = 1200;

void StyleChart(QCustomPlot* chart) {
    // The values under the pointer are shown without a button pressed.
    chart->setMouseTracking(true);
    // The axis rectangle shows the chart's own background: a second fill of
    // the same colour would only cost time.
    chart->setBackground(kChartBackground);
    chart->setNotAntialiasedElements(QCP::aeAll);
    // Replotted with every capture, so drawn as cheaply as it looks the same:
    // painted with the rest of the window at its next frame rather than at
    // once, all layers in one buffer (nothing replots a layer alone), and
    // nothing painted beneath the chart, whose background covers it whole.
    chart->setPlottingHints(QCP::phCacheLabels | QCP::phFastPolylines);
    chart->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    chart->setAttribute(Qt::WA_OpaquePaintEvent);
    StyleAxis(chart->xAxis, kBottomAxisColour);
    StyleAxis(chart->yAxis, kCh1Colour);
    chart->legend->setVisible(false);
}

}  // namespace

void ScopePage::SetupCharts() {
    QCustomPlot* chart = ui.Chart1;
    StyleChart(chart);
    chart->xAxis->setLabel(QStringLiteral("(us)"));
    chart->yAxis->setLabel(QStringLiteral("(V)"));
    chart->yAxis->setRange(-10, 10);
    chart->yAxis2->setVisible(true);
    StyleAxis(chart->yAxis2, kCh2Colour);
    chart->yAxis2->setLabel(QStringLiteral("(V)"));
    chart->yAxis2->setRange(-10, 10);
    chart->xAxis->setRange(kBottomStart, kBottomEnd);

    Series1 = chart->addGraph(chart->xAxis, chart->yAxis);
    Series1->setName(QStringLiteral("WaveCH1"));
    Series1->setPen(QPen(kCh1Colour));
    Series2 = chart->addGraph(chart->xAxis, chart->yAxis2);
    Series2->setName(QStringLiteral("WaveCH2"));
    Series2->setPen(QPen(kCh2Colour));
    const char* const cursorNames[] = {"CursorT1", "CursorT2", "CursorY1", "CursorY2"};
    for (std::size_t i = 0; i < cursorSeries_.size(); ++i) {
        cursorSeries_[i] = chart->addGraph(chart->xAxis, chart->yAxis);
        cursorSeries_[i]->setName(QLatin1String(cursorNames[i]));
        cursorSeries_[i]->setPen(QPen(Qt::white, 0, Qt::DashLine));
        // The cursor lines are kept up to date but not drawn: the labels
        // above the chart carry the measurements.
        cursorSeries_[i]->setVisible(false);
    }
    new ChartZoom(chart);

    QCustomPlot* logic = ui.Chart2;
    StyleChart(logic);
    logic->yAxis->setRangeReversed(true);
    for (int k = 0; k < kLogicTraces; ++k) {
        QCPGraph* trace = logic->addGraph();
        trace->setName(QStringLiteral("D%1").arg(k));
        trace->setPen(QPen(QColor::fromHsv((k * 360 / kLogicTraces) % 360, 200, 255)));
    }
    new ChartZoom(logic);
}

void ScopePage::ChartStartPictures() {
    PlotX.resize(kDemoPoints);
    PlotY.resize(kDemoPoints);
    for (int i = 0; i < kDemoPoints; ++i) {
        PlotX[i] = i;
        PlotY[i] = 5 * std::sin(i / 256.0 * 6.28318);
    }
    Series1->setData(PlotX, PlotY, true);
    for (int i = 0; i < kDemoPoints; ++i) {
        PlotY[i] = i % 100 < 50 ? -5 : 5;
    }
    Series2->setData(PlotX, PlotY, true);
    ui.Chart1->xAxis->setRange(kBottomStart, kBottomEnd);

    QCustomPlot* logic = ui.Chart2;
    PlotX.resize(kLogicPoints);
    PlotY.resize(kLogicPoints);
    for (int k = 0; k < kLogicTraces; ++k) {
        const int period = k + 2;
        const double lane = 13 - k;
        for (int i = 0; i < kLogicPoints; ++i) {
            PlotX[i] = i;
            PlotY[i] = i % period == period / 2 ? lane + 0.2 : lane + 0.8;
        }
        logic->graph(k)->setData(PlotX, PlotY, true);
    }
    logic->yAxis->setRange(0, 13.8);
    logic->xAxis->setRange(kBottomStart, kBottomEnd);
    ReplotChart1();
    logic->replot(QCustomPlot::rpQueuedReplot);
}
