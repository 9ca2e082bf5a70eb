// The oscilloscope of the page "示波器" and the logic-analyser view: the
// capture settings, both charts with their start-up pictures, the display of
// each capture, the height, offset and clear buttons, zoom and pan, and the
// time and level cursors. The meter and GPIO panels are LivePanel's.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <span>

#include <QVector>

#include "pages/page.h"
#include "pages/scope_views.h"
#include "scope/cursors.h"

class QButtonGroup;
class QCPGraph;
class QMouseEvent;
class QPointF;
class ClickLabel;

namespace Ui {
class TForm1;
}
namespace vantrel {
struct LinkSettings;
}

class ScopePage final : public Page<Ui::TForm1> {
  public:
    explicit ScopePage(const PageContext<Ui::TForm1>& context);

    // Start-up: the display span, the start-up pictures of both charts, then
    // the widest range of CH1 and then of CH2, each queued as it is selected.
    void Start();
    // The controls of this page the link runs with.
    void FillLinkSettings(vantrel::LinkSettings& s) const;
    // The range groups Radio_CH1Gain and Radio_CH2Gain, for the window to wire.
    QButtonGroup* Ch1Gain() const { return ch1Gain_; }
    QButtonGroup* Ch2Gain() const { return ch2Gain_; }
    // The spectrum, XY, measurement and persistence views beside the chart.
    ScopeViews& Views() const { return *views_; }

    // Capture settings.
    void SendCaptureSettings();  // the whole block, sent at once
    void StopCapture();
    void TriggerLevelChanged();
    void TriggerPositionChanged();
    void MeasureModeChanged();
    void CurrentRangeChanged();
    void SampleRateChosen();
    void SampleDepthChanged();
    void SetCoupling(int channel, bool dc);
    void Ch1RangeChosen();
    void Ch2RangeChosen();

    // Display: plots a capture waiting in the hand-over and gives it back;
    // true when it did.
    bool PlotWaitingCapture();
    // The link's report that a capture waits: `onCaptureReady` is told.
    void Report(const vantrel::LinkReport& report) override;
    void OnCaptureReady(std::function<void()> onCaptureReady) {
        onCaptureReady_ = std::move(onCaptureReady);
    }
    void FitHeight();    // "高度自适应"
    void ResetHeight();  // "原始大小"
    void ClearTraces();  // "清屏"
    void HeightUp();     // "高度+"
    void HeightDown();   // "高度-"
    void Ch1OffsetChanged();
    void Ch2OffsetChanged();
    // A capture that is not the link's (one opened from a file), shown as a
    // capture is, at its own rate, with the time axis fitted to it.
    void ShowCapture(std::span<const float> ch1, std::span<const float> ch2, int rateHz);

    // Cursors: arm one by its label; the mouse over either chart moves the
    // armed ones, a left click fixes them, any click refreshes the readings.
    void ArmCursor(vantrel::scope::Cursor c);
    void PointerMoved(const QMouseEvent& event);
    void ChartPressed(const QMouseEvent& event);

  private:
    int MeasureMode() const;
    void SelectRange(QButtonGroup* group, int index);

    void SetupCharts();
    void ChartStartPictures();
    void PlotChannel(int channel, int depth);
    void SetLeftAxis(double lower, double upper);
    void ApplyLeftAxisAutomatic();
    void ReplotChart1();

    vantrel::scope::PointerPosition PointerAt(const QPointF& globalPos) const;
    ClickLabel* CursorLabel(vantrel::scope::Cursor c) const;
    void DrawCursor(vantrel::scope::Cursor c, const vantrel::scope::PointerPosition& p);

    QButtonGroup* ch1Gain_ = nullptr;
    QButtonGroup* ch2Gain_ = nullptr;

    QCPGraph* Series1 = nullptr;
    QCPGraph* Series2 = nullptr;
    std::array<QCPGraph*, 4> cursorSeries_{};  // Series3..Series6, in Cursor order
    bool leftAxisAutomatic_ = false;
    float ChartHalfHeight = 10.0F;
    float ChartCentre = 0.0F;
    // Both channels and the start-up pictures go through these, allocated
    // once at the largest capture.
    QVector<double> PlotX;
    QVector<double> PlotY;

    vantrel::scope::CursorValues cursors_;
    std::function<void()> onCaptureReady_;
    std::unique_ptr<ScopeViews> views_;
};
