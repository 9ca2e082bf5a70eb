// ScopePage: the capture settings and the display of each capture. The
// charts' set-up is in scope_charts.cpp, the cursors in scope_cursors.cpp.
#include "pages/scope_page.h"

#include <algorithm>
#include <span>

#include <QButtonGroup>
#include <QRadioButton>

#include <qcustomplot.h>

#include "link_shared.h"
#include "registers/register_map.h"
#include "scope/capture_settings.h"
#include "scope/chart_height.h"
#include "scope/plot.h"
#include "steady_label.h"
#include "ui_Unitmain.h"

namespace reg = vantrel::reg;
namespace scope = vantrel::scope;

// Order matters here: the two button groups must exist and be filled before ScopeViews receives
// references to them, and the charts are set up before the views are built. PlotWaitingCapture
// uses views_ without a check, so nothing may plot before this constructor has finished.
ScopePage::ScopePage(const PageContext<Ui::TForm1>& context) : Page(context) {
    PlotX.reserve(reg::kWaveBufferSamples);
    PlotY.reserve(reg::kWaveBufferSamples);
    ch1Gain_ = new QButtonGroup(&window_);
    ch2Gain_ = new QButtonGroup(&window_);
    ch1Gain_->setObjectName(QStringLiteral("Radio_CH1GainItems"));
    ch2Gain_->setObjectName(QStringLiteral("Radio_CH2GainItems"));
    // Each button's id is its range index. The handlers read checkedId() and use it both as the
    // register value and as the index for the axis, so the numbering must stay in step with the
    // object names.
    for (int i = 0; i < scope::kRangeCount; ++i) {
        ch1Gain_->addButton(
            window_.findChild<QRadioButton*>(QStringLiteral("Radio_CH1Gain_%1").arg(i)), i);
        ch2Gain_->addButton(
            window_.findChild<QRadioButton*>(QStringLiteral("Radio_CH2Gain_%1").arg(i)), i);
    }
    for (QLabel* extreme : {ui.LabelMin1, ui.LabelMax1, ui.LabelMin2, ui.LabelMax2}) {
        HoldLabelSize(*extreme);
    }
    SetupCharts();
    views_ = std::make_unique<ScopeViews>(ui, *ch1Gain_, *ch2Gain_);
}

void ScopePage::Start() {
    ChartCentre = scope::kInitialCentre;
    ChartHalfHeight = scope::kInitialHalfHeight;
    ChartStartPictures();
    SelectRange(ch1Gain_, 0);
    SelectRange(ch2Gain_, 0);
}

void ScopePage::FillLinkSettings(vantrel::LinkSettings& s) const {
    s.autoRefresh = ui.CheckBoxAutoReadWave->isChecked();
    s.depthIndex = ui.ComboBoxSampleSize->currentIndex();
}

// ---- Capture settings -------------------------------------------------------

int ScopePage::MeasureMode() const {
    return ui.ComboBoxDSO_Mode->currentIndex();
}

// Reads each control afresh, so the block is a snapshot of the page at the moment of the call. A
// handler that changes a control must do so before calling this.
void ScopePage::SendCaptureSettings() {
    scope::CaptureSettings s;
    s.mode = MeasureMode();
    s.ch1Range = ch1Gain_->checkedId();
    s.ch2Range = ch2Gain_->checkedId();
    s.rateIndex = ui.ComboBoxFreq->currentIndex();
    s.depthIndex = ui.ComboBoxSampleSize->currentIndex();
    s.triggerLevel = ui.ScrollBarTrigLevel->value();
    s.triggerPosition = ui.ScrollBarTrigPos->value();
    s.triggerMode = ui.ComboBoxTrigMode->currentIndex();
    s.triggerChannel = ui.ComboBoxTrigChan->currentIndex();
    s.triggerEdge = ui.ComboBoxTrigEdge->currentIndex();
    s.ch1Enabled = ui.CheckBoxEnCH1->isChecked();
    s.ch2Enabled = ui.CheckBoxEnCH2->isChecked();
    const scope::CaptureSettingsWords words = scope::BuildCaptureSettingsBlock(s);
    link_.inbox.SendWriteRegisters(reg::kCaptureSettingsBlock, words);
}

void ScopePage::StopCapture() {
    link_.inbox.SendWriteRegister(reg::kRunFlag, 0);
}

void ScopePage::TriggerLevelChanged() {
    ui.LabelTrigLevel->setText(QString::number(ui.ScrollBarTrigLevel->value()));
    SendCaptureSettings();
}

void ScopePage::TriggerPositionChanged() {
    ui.LabelTrigPos->setText(QString::number(ui.ScrollBarTrigPos->value()));
    SendCaptureSettings();
}

// Switches the left axis between current and voltage. In high-side current mode the voltage ranges
// have no effect on the axes, so their boxes are disabled and the left axis follows the current
// range instead.
void ScopePage::MeasureModeChanged() {
    if (MeasureMode() == scope::kModeHighSideCurrent) {
        ui.Radio_CH1Gain->setEnabled(false);
        ui.Radio_CH2Gain->setEnabled(false);
        const scope::AxisRange left = scope::CurrentModeAxis(ui.ComboBoxCurrGain->currentIndex());
        SetLeftAxis(left.lower, left.upper);
        ui.Chart1->yAxis->setLabel(QStringLiteral("(mA)"));
        ui.Chart1->yAxis2->setRange(scope::kCurrentModeCh2Axis.lower,
                                    scope::kCurrentModeCh2Axis.upper);
    } else {
        ui.Radio_CH1Gain->setEnabled(true);
        ui.Radio_CH2Gain->setEnabled(true);
        ui.Chart1->yAxis->setLabel(QStringLiteral("(V)"));
        // The range handlers rebuild both axes from the buttons still checked, undoing the fixed
        // current-mode axes. They also queue both range registers again, ahead of the settings
        // block sent below.
        Ch1RangeChosen();
        Ch2RangeChosen();
    }
    // Covers the label and right-axis changes, which request no redraw themselves. Queued replots
    // are merged by QCustomPlot, so the extra request costs no second drawing.
    ReplotChart1();
    SendCaptureSettings();
}

void ScopePage::CurrentRangeChanged() {
    const int item = ui.ComboBoxCurrGain->currentIndex();
    link_.inbox.QueueWriteRegister(reg::kCurrentRange, scope::CurrentRangeValue(item));
    // The register is written in either mode, but outside current mode the left axis shows volts
    // and must not be moved by this choice.
    if (MeasureMode() == scope::kModeHighSideCurrent) {
        const scope::AxisRange left = scope::CurrentModeAxis(item);
        SetLeftAxis(left.lower, left.upper);
    }
}

void ScopePage::SampleRateChosen() {
    link_.inbox.QueueWriteRegister(reg::kSampleRate,
                                   static_cast<std::uint16_t>(ui.ComboBoxFreq->currentIndex()));
}

void ScopePage::SampleDepthChanged() {
    link_.inbox.QueueWriteRegister(
        reg::kSampleDepth, static_cast<std::uint16_t>(ui.ComboBoxSampleSize->currentIndex()));
}

void ScopePage::SetCoupling(int channel, bool dc) {
    link_.inbox.QueueWriteRegister(channel == 1 ? reg::kCh1Coupling : reg::kCh2Coupling,
                                   dc ? 1 : 0);
}

// Checks the button and then runs the range handler directly, so the register and the axis follow
// even when the button was checked already. A group other than CH1's is taken as CH2's.
void ScopePage::SelectRange(QButtonGroup* group, int index) {
    group->button(index)->setChecked(true);
    if (group == ch1Gain_) {
        Ch1RangeChosen();
    } else {
        Ch2RangeChosen();
    }
}

void ScopePage::Ch1RangeChosen() {
    int item = ch1Gain_->checkedId();
    // checkedId() is -1 while no button of the group is checked. Falling back to index 0, the
    // widest range, keeps the register value and the axis lookup in bounds.
    if (item < 0 || item >= scope::kRangeCount) {
        item = 0;
        ch1Gain_->button(0)->setChecked(true);
    }
    link_.inbox.QueueWriteRegister(reg::kCh1Range, static_cast<std::uint16_t>(item));
    const scope::AxisRange axis = scope::RangeAxis(item, ui.CH1_Offset->value());
    SetLeftAxis(axis.lower, axis.upper);
}

void ScopePage::Ch2RangeChosen() {
    int item = ch2Gain_->checkedId();
    if (item < 0 || item >= scope::kRangeCount) {
        item = 0;
        ch2Gain_->button(0)->setChecked(true);
    }
    link_.inbox.QueueWriteRegister(reg::kCh2Range, static_cast<std::uint16_t>(item));
    const scope::AxisRange axis = scope::RangeAxis(item, ui.CH2_Offset->value());
    // Set directly and not through SetLeftAxis, so choosing a CH2 range leaves the automatic
    // height of the left axis switched on.
    ui.Chart1->yAxis2->setRange(axis.lower, axis.upper);
    ReplotChart1();
}

// ---- Display ----------------------------------------------------------------

bool ScopePage::PlotWaitingCapture() {
    const bool ch1 = ui.CheckBoxEnCH1->isChecked();
    const bool ch2 = ui.CheckBoxEnCH2->isChecked();
    if (Series1->visible() != ch1) {
        Series1->setVisible(ch1);
    }
    if (Series2->visible() != ch2) {
        Series2->setVisible(ch2);
    }
    // The capture may be read only while WaveReady is set; clearing it lets
    // the link fetch the next one while the chart draws this one.
    vantrel::CaptureHandOver& capture = link_.capture;
    // With both channels off this returns without clearing WaveReady, so the capture stays waiting
    // and can still be drawn once a channel is switched on.
    if (!capture.WaveReady() || (!ch1 && !ch2)) {
        return false;
    }
    // The depth it was fetched with, not the list's: a depth chosen since
    // would show the buffer's older samples past the capture's end.
    const int depth = std::clamp(capture.Depth(), 0, static_cast<int>(capture.Ch1().size()));
    if (ch1) {
        PlotChannel(1, depth);
    }
    if (ch2) {
        PlotChannel(2, depth);
    }
    const auto n = static_cast<std::size_t>(depth);
    // Both channels are passed on whatever the check boxes say. The spans point into the hand-over
    // buffers, so this call has to come before ClearWaveReady lets the link refill them.
    views_->CaptureShown({capture.Ch1().data(), n}, {capture.Ch2().data(), n},
                         scope::SampleRate(ui.ComboBoxFreq->currentIndex()));
    capture.ClearWaveReady();
    return true;
}

// `depth` must already be limited to the buffer's size, as PlotWaitingCapture does; the span is
// built from it without another check.
void ScopePage::PlotChannel(int channel, int depth) {
    const int rate = scope::SampleRate(ui.ComboBoxFreq->currentIndex());
    const std::vector<float>& buffer = channel == 1 ? link_.capture.Ch1() : link_.capture.Ch2();
    const std::span<const float> samples(buffer.data(), static_cast<std::size_t>(depth));

    const scope::SampleExtremes extremes = scope::FindExtremes(samples);
    QLabel* minLabel = channel == 1 ? ui.LabelMin1 : ui.LabelMin2;
    QLabel* maxLabel = channel == 1 ? ui.LabelMax1 : ui.LabelMax2;
    SetHeldText(*minLabel, scope::FormatLevel(extremes.min));
    SetHeldText(*maxLabel, scope::FormatLevel(extremes.max));

    PlotX.resize(depth);
    PlotY.resize(depth);
    scope::ToPlotPoints(samples, rate, PlotX.data(), PlotY.data());
    QCPGraph* series = channel == 1 ? Series1 : Series2;
    // The graph copies the points into its own container, which is why PlotX and PlotY can be
    // reused for the other channel straight away. The last argument promises that the x values
    // already ascend, so QCustomPlot skips sorting them.
    series->setData(PlotX, PlotY, true);
    if (channel == 1) {
        ApplyLeftAxisAutomatic();
    }
    ReplotChart1();
}

void ScopePage::ReplotChart1() {
    ui.Chart1->replot(QCustomPlot::rpQueuedReplot);
}

// Setting explicit limits ends the automatic height. Range, zoom, reset and CH1 offset all come
// through here, so each of them overrides an earlier FitHeight until it is chosen again.
void ScopePage::SetLeftAxis(double lower, double upper) {
    leftAxisAutomatic_ = false;
    ui.Chart1->yAxis->setRange(lower, upper);
    ReplotChart1();
}

void ScopePage::ApplyLeftAxisAutomatic() {
    // An empty trace gives no extent to fit, so the axis keeps its limits until data arrives. The
    // two false arguments let the axis shrink as well as grow, and fit it to the whole capture,
    // not just the visible time span.
    if (leftAxisAutomatic_ && !Series1->data()->isEmpty()) {
        Series1->rescaleValueAxis(false, false);
    }
}

// The flag stays set afterwards, so every later CH1 capture refits the left axis through
// PlotChannel.
void ScopePage::FitHeight() {
    leftAxisAutomatic_ = true;
    ApplyLeftAxisAutomatic();
    ReplotChart1();
}

// The stored centre and half height are put back as well as the axis, so that the next zoom step
// starts from the initial span and not from the last zoomed one.
void ScopePage::ResetHeight() {
    ChartCentre = scope::kInitialCentre;
    ChartHalfHeight = scope::kInitialHalfHeight;
    SetLeftAxis(-10, 10);
}

void ScopePage::ClearTraces() {
    Series1->data()->clear();
    Series2->data()->clear();
    ReplotChart1();
}

// Zooms from the stored half height, not from the limits the axis shows now. With a centre of 0
// and a new half height of 5, the axis runs from -5 to 5.
void ScopePage::HeightUp() {
    ChartHalfHeight = scope::HeightZoomIn(ChartHalfHeight);
    SetLeftAxis(ChartCentre - ChartHalfHeight, ChartCentre + ChartHalfHeight);
}

void ScopePage::HeightDown() {
    ChartHalfHeight = scope::HeightZoomOut(ChartHalfHeight);
    SetLeftAxis(ChartCentre - ChartHalfHeight, ChartCentre + ChartHalfHeight);
}

// Works from the span the axis has now, not from the chosen range, and only moves the display: no
// register is written.
void ScopePage::Ch1OffsetChanged() {
    const scope::AxisRange axis =
        scope::OffsetPlacement(ui.Chart1->yAxis->range().size(), ui.CH1_Offset->value());
    SetLeftAxis(axis.lower, axis.upper);
}

void ScopePage::Ch2OffsetChanged() {
    const scope::AxisRange axis =
        scope::OffsetPlacement(ui.Chart1->yAxis2->range().size(), ui.CH2_Offset->value());
    ui.Chart1->yAxis2->setRange(axis.lower, axis.upper);
    ReplotChart1();
}

void ScopePage::Report(const vantrel::LinkReport& report) {
    vantrel::TakeReport(report, [this](const vantrel::report::CaptureReady&) {
        // The callback is empty until OnCaptureReady sets it, and calling an empty std::function
        // throws.
        if (onCaptureReady_) {
            onCaptureReady_();
        }
    });
}
