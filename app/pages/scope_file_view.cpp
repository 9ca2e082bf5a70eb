// ScopePage: a capture that does not come from the link (one opened from a
// file) on the chart and in the views beside it.
#include <qcustomplot.h>

#include "pages/scope_page.h"
#include "scope/plot.h"
#include "ui_Unitmain.h"

namespace scope = vantrel::scope;

void ScopePage::ShowCapture(std::span<const float> ch1, std::span<const float> ch2, int rateHz) {
    const std::span<const float> channels[] = {ch1, ch2};
    QLabel* const minLabels[] = {ui.LabelMin1, ui.LabelMin2};
    QLabel* const maxLabels[] = {ui.LabelMax1, ui.LabelMax2};
    QCPGraph* const series[] = {Series1, Series2};
    for (int c = 0; c < 2; ++c) {
        const std::span<const float> samples = channels[c];
        const scope::SampleExtremes extremes = scope::FindExtremes(samples);
        minLabels[c]->setText(scope::FormatLevel(extremes.min));
        maxLabels[c]->setText(scope::FormatLevel(extremes.max));
        const auto n = static_cast<qsizetype>(samples.size());
        PlotX.resize(n);
        PlotY.resize(n);
        scope::ToPlotPoints(samples, rateHz, PlotX.data(), PlotY.data());
        series[c]->setData(PlotX, PlotY, true);
    }
    // A file's capture is seen whole; live captures keep the span the user chose.
    if (!PlotX.isEmpty()) {
        ui.Chart1->xAxis->setRange(0, PlotX.constLast());
    }
    ApplyLeftAxisAutomatic();
    ReplotChart1();
    views_->CaptureShown(ch1, ch2, rateHz);
}
