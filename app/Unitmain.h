// The main window: oscilloscope with meters and GPIO, logic-analyser view,
// Lua page and system settings; its start-up reads app.ini and its close
// writes it back.
#pragma once

#include <array>
#include <memory>

#include <QMainWindow>
#include <QVector>

#include "link/link_events.h"
#include "link/link_settings.h"
#include "readings/live_readings.h"
#include "scope/cursors.h"
#include "settings/app_ini.h"

class QButtonGroup;
class QCheckBox;
class QCPAxis;
class QCPGraph;
class QCustomPlot;
class QLabel;
class QMouseEvent;
class QTimer;
class QToolButton;
class TClickLabel;
class TFormCalib;
class TShape;
struct TLinkShared;

namespace Ui {
class TForm1;
}

class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    // `iniPath` is the settings file read now and written at close.
    TForm1(TLinkShared& link, const QString& iniPath, QWidget* parent = nullptr);
    ~TForm1() override;

    // The calibration window, created after this one, shown by "模拟量校准".
    void SetCalibForm(TFormCalib* form) { formCalib_ = form; }

    // Reports of the communication thread, handed over to the main thread.
    void AddLogLine(const QString& text);
    void AddLuaOutLine(const QString& text);
    void ShowGpioMeterBlock(const vantrel::readings::GpioMeterBlock& block);
    void ShowAdcBlock(const vantrel::readings::AdcValues& values);
    void ShowSerialState(const vantrel::SerialStatus& status);

    // The raw ADC readings of the last 0x0040 block (0 before the first): the
    // x value of an input calibration point.
    const vantrel::readings::AdcValues& LiveAdcValues() const { return liveAdcValues_; }

  signals:
    // The window has closed and its settings are written.
    void Closed();
    // A capture of the instrument is on the chart.
    void CapturePlotted();

  public slots:
    void N9Click();
    void N10Click();

    void Button92Click();
    void Button101Click();
    void Button102Click();

    void CheckBoxD0Click();
    void CheckBoxD1Click();
    void CheckBoxD2Click();
    void CheckBoxD3Click();
    void CheckBoxD4Click();
    void CheckBoxD5Click();
    void CheckBoxD6Click();
    void CheckBoxD7Click();
    void CheckBoxD8Click();
    void CheckBoxD9Click();
    void SpeedButtonY7Click();

    void ButtonStartDSOClick();
    void ButtonStopDSOClick();
    void ScrollBarTrigLevelChange();
    void ScrollBarTrigPosChange();
    void ComboBoxTrigChanChange();
    void ComboBoxTrigModeChange();
    void ComboBoxTrigEdgeChange();
    void ComboBoxDSO_ModeChange();
    void ComboBoxCurrGainChange();
    void ComboBoxFreqClick();
    void ComboBoxSampleSizeChange();
    void Button22Click();
    void Button23Click();
    void Button29Click();
    void Button24Click();
    void Radio_CH1GainClick();
    void Radio_CH2GainClick();
    void Button20Click();

    void TimerTCPTimer();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button30Click();
    void Button31Click();
    void CH1_OffsetChange();
    void CH2_OffsetChange();

    void LabelT1Click();
    void LabelT2Click();
    void LabelY1Click();
    void LabelY2Click();
    void Chart1MouseMove(QMouseEvent* event);
    void Chart1MouseDown(QMouseEvent* event);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    enum class Cursor { T1, T2, Y1, Y2 };
    // Where the mouse pointer is on Chart1: time, and level on each channel's axis.
    struct PointerValues {
        double x = 0;
        double yCh1 = 0;
        double yCh2 = 0;
    };

    void FindControls();
    void ConnectHandlers();
    void FormCreate();
    void FormCloseQuery();
    void FormClose();
    void SetupCharts();
    void ChartStartPictures();
    void PublishLinkSettings();
    void UpdateLabelPort();
    void GpioCheckBoxClick(int line);
    void SetRadioIndex(QButtonGroup* group, int index);
    int MeasureMode() const;

    void PlotChannel(int channel);
    void SetLeftAxis(double lower, double upper);
    void ApplyLeftAxisAutomatic();
    void ReplotChart1();

    PointerValues PointerAt(const QPointF& globalPos) const;
    TClickLabel* CursorLabel(Cursor c) const;
    QCPGraph* CursorSeries(Cursor c) const;
    void ArmCursor(Cursor c);
    void DrawCursor(Cursor c, const PointerValues& p);

    std::unique_ptr<Ui::TForm1> ui;
    TLinkShared& link_;
    const QString iniPath_;
    vantrel::settings::AppIni ini_;
    TFormCalib* formCalib_ = nullptr;

    vantrel::SerialSettings serialSettings_;
    vantrel::SerialStatus serialStatus_;

    std::array<QLabel*, vantrel::reg::kMeterCount> meterLabels_{};
    std::array<QLabel*, vantrel::reg::kAdcValueCount> adcLabels_{};
    std::array<TShape*, vantrel::reg::kGpioLines> shapeX_{};
    std::array<TShape*, vantrel::reg::kGpioLines> shapeY_{};
    std::array<QCheckBox*, vantrel::reg::kGpioLines> gpioBoxes_{};
    std::array<QToolButton*, vantrel::reg::kGpioLines> speedButtons_{};
    vantrel::readings::AdcValues liveAdcValues_{};

    QButtonGroup* ch1Gain_ = nullptr;
    QButtonGroup* ch2Gain_ = nullptr;
    QTimer* TimerTCP = nullptr;

    QCPGraph* Series1 = nullptr;
    QCPGraph* Series2 = nullptr;
    std::array<QCPGraph*, 4> cursorSeries_{};  // Series3..Series6
    bool leftAxisAutomatic_ = false;
    float ChartHalfHeight = 10.0F;
    float ChartCentre = 0.0F;
    // Both channels and the start-up pictures go through these, allocated
    // once at the largest capture.
    QVector<double> PlotX;
    QVector<double> PlotY;

    vantrel::scope::CursorValues cursors_;
};
