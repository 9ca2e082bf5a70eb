// The main window: oscilloscope with meters and GPIO, logic-analyser view,
// Lua page and system settings. The window holds its controls, its start-up
// (which reads app.ini) and its close (which writes it back), and wires each
// control to its slot; the slots forward to the page that owns the control.
#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>

#include "readings/live_readings.h"
#include "scope/frame_pacer.h"
#include "settings/app_ini.h"

class CaptureRateStatus;
class ConnectionStatus;
class FileMenu;
class LanguageMenu;
class LivePanel;
class LuaPage;
class MeterHistoryWindow;
class OutputsPage;
class QMouseEvent;
class QTimer;
class RecordPanel;
class ScanPage;
class ScopePage;
class SystemPage;
class TFormCalib;
class LogBox;
class StationCapture;
class StationPage;
class UpgradePage;
struct LinkShared;

namespace Ui {
class TForm1;
}
namespace vantrel {
class FanOutEvents;
namespace station {
class LinkUnit;
class UnitSource;
}  // namespace station
}  // namespace vantrel

class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    // `iniPath` is the settings file read now and written at close.
    TForm1(LinkShared& link, const QString& iniPath, QWidget* parent = nullptr);
    ~TForm1() override;

    // The calibration window, created after this one, shown by "模拟量校准".
    void SetCalibForm(TFormCalib* form) { formCalib_ = form; }
    // Adds the pages, which take the link's reports they show.
    void RegisterPages(vantrel::FanOutEvents& reports);

    // The raw ADC readings of the last 0x0040 block (0 before the first): the
    // x value of an input calibration point.
    const vantrel::readings::AdcValues& LiveAdcValues() const;
    // Where "同步时钟" takes the time from (the PC's clock unless replaced).
    void SetLocalClock(std::function<QDateTime()> now);
    // Where the page "生产" gets the units it tests: the unit connected to
    // the window's own link unless replaced; none: it shows the records only.
    void SetStationUnits(vantrel::station::UnitSource* source);

  signals:
    // The window has closed and its settings are written.
    void Closed();
    // A capture of the instrument is on the chart (drawn at the next paint).
    void CapturePlotted();

  public slots:
    void N2Click();
    void N3Click();
    void ToolButton1Click();
    void ToolButton2Click();
    void ActionMeterHistoryClick();
    void N9Click();
    void N10Click();

    void EditVantrelIPAddrChange();
    void Button92Click();
    void Button101Click();
    void Button102Click();

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void ListBox1Click();
    void Button105Click();
    void Button104Click();
    void Button103Click();
    void ButtonStopUpgradeClick();
    void Button106Click();
    void Button107Click();
    void ButtonOpenPlanClick();
    void ButtonOpenDbClick();
    void ButtonStartClick();
    void ButtonStopClick();
    void EditStationSerialReturn();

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
    void ButtonRecordClick();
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

    void Button32Click();
    void Button34Click();
    void MemoLuaEnter();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();
    void Button13Click();
    void Button25Click();
    void Button26Click();
    void Button28Click();
    void Button33Click();
    void Button35Click();
    void Button36Click();
    void Button38Click();
    void Button39Click();
    void Button40Click();
    void Button41Click();
    void Button37Click();
    void Button27Click();
    void CheckBoxUDP777Click();
    void IdUDPServer1UDPRead();
    void ButtonSqrStartClick();
    void ButtonSqrStopClick();
    void ComboBoxWaveTypeChange();
    void ComboBoxWaveTypeExit();
    void ButtonDacVoltClick();
    void ButtonDACOutClick();
    void ButtonDacCurrClick();
    void ButtonDacCurrOutClick();
    void ComboBoxTVCCSelect();
    void ButtonSetClockClick();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void SetupWindow();
    void ConnectHandlers();
    void FormCreate();
    void FormCloseQuery();
    void FormClose();
    // Writes what the pages keep in app.ini into the file now.
    void SaveSettings();
    // The communication thread never reads a control: it gets a snapshot of
    // the ones it needs whenever one of them changes.
    void PublishLinkSettings();
    // A capture waits in the hand-over: TimerTCP plots it at the next frame
    // of the screen.
    void ScheduleDisplay();

    std::unique_ptr<Ui::TForm1> ui;
    LinkShared& link_;
    const QString iniPath_;
    vantrel::settings::AppIni ini_;
    TFormCalib* formCalib_ = nullptr;
    QTimer* TimerTCP = nullptr;  // single shot, started by ScheduleDisplay
    QElapsedTimer clock_;
    std::unique_ptr<vantrel::scope::FramePacer> pacer_;

    std::unique_ptr<LogBox> log_;  // Memo1
    std::unique_ptr<ScopePage> scope_;
    std::unique_ptr<LivePanel> live_;
    std::unique_ptr<RecordPanel> record_;
    std::unique_ptr<LuaPage> lua_;
    std::unique_ptr<SystemPage> system_;
    std::unique_ptr<ScanPage> scan_;
    std::unique_ptr<OutputsPage> outputs_;
    std::unique_ptr<UpgradePage> upgrade_;
    // Before the page, which runs its plan on them until the page is gone.
    std::unique_ptr<StationCapture> stationCapture_;
    std::unique_ptr<vantrel::station::LinkUnit> stationUnit_;
    std::unique_ptr<StationPage> station_;
    std::unique_ptr<ConnectionStatus> connection_;    // the status bar's first line
    std::unique_ptr<CaptureRateStatus> captureRate_;  // captures per second beside it
    std::unique_ptr<MeterHistoryWindow> history_;     // "查看→仪表历史"
    std::unique_ptr<FileMenu> file_;                  // "文件" and the tool bar's open and save
    std::unique_ptr<LanguageMenu> language_;          // "语言"
};
