/*
 * Creates the main window's pages, connects them to each other and to the link, and forwards its
 * slots to them. Start-up runs in a fixed order: controls, timer and status bar, pages, signal
 * wiring, then the settings file, whose values are loaded into the pages and published to the
 * link. A capture report starts a one-shot timer, and its timeout plots the waiting capture and
 * tells the file menu and the rate display. Closing asks for the serial port to be closed, gathers
 * the settings back from the pages, writes them and emits Closed.
 */
#include "Unitmain.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "Unitcalib.h"
#include "link_shared.h"
#include "log_box.h"
#include "pages/capture_rate_status.h"
#include "pages/connection_status.h"
#include "pages/file_menu.h"
#include "pages/language_menu.h"
#include "pages/live_panel.h"
#include "pages/lua_page.h"
#include "pages/meter_history_window.h"
#include "pages/outputs_page.h"
#include "pages/record_panel.h"
#include "pages/scan_page.h"
#include "pages/scope_page.h"
#include "pages/station_capture.h"
#include "pages/station_page.h"
#include "pages/system_page.h"
#include "pages/upgrade_page.h"
#include "registers/register_map.h"
#include "reports/fan_out_events.h"
#include "station/link_unit.h"
#include "ui_Unitmain.h"
#include "window_place.h"

namespace {

// The size of the area below the menu bar; FormCreate adds the bar's height to it.
constexpr int kMainWidth = 1097;
constexpr int kMainHeight = 624;

// Help pages of the menu "帮助", opened in the default browser.
const char* const kHelpPage = "https://vantrel.example/manual";
const char* const kSourcePage = "https://vantrel.example/source";

}  // namespace

// The order of the steps matters, as later pages take references to earlier ones: the record
// panel, the station capture and the file menu need *scope_, and the outputs page needs the Lua
// page's output box.
TForm1::TForm1(LinkShared& link, const QString& iniPath, QWidget* parent)
    : QMainWindow(parent), ui(new Ui::TForm1), link_(link), iniPath_(iniPath) {
    ui->setupUi(this);
    // Creates TimerTCP, pacer_, connection_ and captureRate_, which the callbacks and
    // ConnectHandlers below use.
    SetupWindow();
    const PageContext<Ui::TForm1> context{*ui, *this, link_};
    log_ = std::make_unique<LogBox>(*ui->Memo1);
    scope_ = std::make_unique<ScopePage>(context);
    live_ = std::make_unique<LivePanel>(context);
    record_ = std::make_unique<RecordPanel>(context, *scope_, *log_);
    lua_ = std::make_unique<LuaPage>(context);
    // The callback goes through system_, which is still null until make_unique returns, so it may
    // run only after the page's constructor is done.
    system_ = std::make_unique<SystemPage>(context, *log_, [this] { PublishLinkSettings(); });
    scan_ = std::make_unique<ScanPage>(context, *log_);
    outputs_ = std::make_unique<OutputsPage>(context, lua_->OutBox());
    upgrade_ = std::make_unique<UpgradePage>(context, *log_);
    stationCapture_ = std::make_unique<StationCapture>(context, *scope_);
    // The unit and the station page need each other, so both are built first and joined by setters
    // afterwards: the page gets the unit as its source, and the unit gets the page.
    stationUnit_ = std::make_unique<vantrel::station::LinkUnit>(link_.inbox);
    stationUnit_->SetCaptureTaker(stationCapture_.get());
    stationUnit_->SetUpgrade(&link_.upgrade);
    station_ = std::make_unique<StationPage>(context);
    station_->SetUnitSource(stationUnit_.get());
    station_->SetListenerOpener([this] { return lua_->Listen(); });
    // The page fills both roles, hence the same pointer twice.
    stationUnit_->SetWindowParts(station_.get(), station_.get());
    lua_->SetOutputSink(stationUnit_.get());
    // Ties a new capture to the timer; ScheduleDisplay needs TimerTCP, pacer_ and the running
    // clock_, all ready since SetupWindow.
    scope_->OnCaptureReady([this] { ScheduleDisplay(); });
    file_ = std::make_unique<FileMenu>(context, *scope_);
    history_ = std::make_unique<MeterHistoryWindow>(context);
    // The window listens to its own signal, so that the timer slot needs to know nothing of what
    // follows a plot. The call is direct: both lines have run when the emit returns.
    connect(this, &TForm1::CapturePlotted, this, [this] {
        file_->LiveCaptureShown();
        captureRate_->Shown();
    });
    // After the last page, since the wiring asks the pages for their controls, and before
    // FormCreate, so that a control changed while settings load already reaches its slot.
    ConnectHandlers();
    FormCreate();
}

// Members go in reverse order of declaration, so the file menu and the record panel are gone
// before the scope page they refer to, and the form goes last. formCalib_ is a plain pointer and
// is not deleted here.
TForm1::~TForm1() = default;

// May be called once the constructor is done, as each receiver is dereferenced. The capture rate
// display isn't among them: it is driven by CapturePlotted and by CheckBoxAutoReadWave.
void TForm1::RegisterPages(vantrel::FanOutEvents& reports) {
    // Before the scope page, which gives each capture back once shown.
    reports.Add(*stationCapture_);
    reports.Add(*scope_);
    reports.Add(*live_);
    reports.Add(*record_);
    reports.Add(*lua_);
    reports.Add(*system_);
    reports.Add(*scan_);
    reports.Add(*outputs_);
    reports.Add(*upgrade_);
    reports.Add(*connection_);
    reports.Add(*file_);
    reports.Add(*history_);
    reports.Add(*stationUnit_);
    // The unit takes part twice, once itself and once through a separate receiver for upgrade
    // reports.
    reports.Add(stationUnit_->UpgradeReports());
}

const vantrel::readings::AdcValues& TForm1::LiveAdcValues() const {
    // Passes on the live panel's reference without a copy, so a caller that needs a fixed reading
    // has to copy it.
    return live_->LiveAdcValues();
}

void TForm1::SetLocalClock(std::function<QDateTime()> now) {
    outputs_->SetLocalClock(std::move(now));
}

// ---- Start-up and close -----------------------------------------------------

void TForm1::SetupWindow() {
    // Nothing polls for captures: the link's report starts the timer, which
    // plots at the screen's next frame, and nothing runs without captures.
    TimerTCP = new QTimer(this);
    TimerTCP->setObjectName(QStringLiteral("TimerTCP"));
    // A single-shot timer is already inactive when its timeout runs, so a capture that arrives
    // during the plot can start it again.
    TimerTCP->setSingleShot(true);
    // The default coarse timer may be off by up to 5 percent; a precise one aims at whole
    // milliseconds.
    TimerTCP->setTimerType(Qt::PreciseTimer);
    const QScreen* screen = this->screen();
    // The refresh rate is read once, here; 0.0 is passed when the window has no screen.
    pacer_ = std::make_unique<vantrel::scope::FramePacer>(screen != nullptr ? screen->refreshRate()
                                                                            : 0.0);
    // The one time base for both WaitMs and Shown. It is monotonic where the system allows it, so
    // setting the PC's clock doesn't disturb the pacing.
    clock_.start();

    auto* connection = new QLabel(this);
    connection->setObjectName(QStringLiteral("LabelConnection"));
    // 500 pixels wide, or what is left of a narrower window, so that the
    // status bar never holds the window wider than its screen.
    connection->setMaximumWidth(500);
    connection->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The status objects work on labels owned by the window. Members are destroyed before child
    // widgets, so the labels outlive them.
    connection_ = std::make_unique<ConnectionStatus>(*connection);
    auto* rate = new QLabel(this);
    rate->setObjectName(QStringLiteral("LabelCaptureRate"));
    captureRate_ = std::make_unique<CaptureRateStatus>(*rate);
    auto* version = new QLabel(tr("版本：V0.3 ,  2020-03-15"), this);
    version->setMinimumWidth(100);
    // The stretch of 1 gives this label the spare width, up to its maximum; the other two have
    // stretch 0 and keep to their own size.
    ui->StatusBar1->addWidget(connection, 1);
    ui->StatusBar1->addWidget(rate);
    ui->StatusBar1->addWidget(version);

    // Paired with tools by index, so both arrays need the same length and order: icons[1], the
    // save icon, goes to ToolButton2, which saves.
    const QStyle::StandardPixmap icons[] = {QStyle::SP_DialogOpenButton,
                                            QStyle::SP_DialogSaveButton, QStyle::SP_BrowserReload,
                                            QStyle::SP_MessageBoxInformation};
    QAction* const tools[] = {ui->ToolButton1, ui->ToolButton2, ui->ToolButton3, ui->ToolButton4};
    for (std::size_t i = 0; i < std::size(tools); ++i) {
        tools[i]->setIcon(style()->standardIcon(icons[i]));
    }
}

// Reads the settings once and hands them to the pages. Each Load here has its Store in
// SaveSettings; a page given only one of the two would lose its values or never show them.
void TForm1::FormCreate() {
    ini_ = vantrel::settings::ReadAppIni(iniPath_);
    lua_->Load(ini_);
    system_->Load(ini_);
    // After system_->Load, so that the first snapshot is taken with the stored settings in place.
    PublishLinkSettings();
    outputs_->InitWaveLists();
    scope_->Start();
    scope_->Views().Load(ini_);
    file_->Load(ini_);
    history_->Load(ini_);
    // Comes after the loads because a change of language saves at once, and SaveSettings gathers
    // from all pages, not just the language.
    language_ = std::make_unique<LanguageMenu>(*this, ini_.language, [this](const QString& s) {
        ini_.language = s;
        SaveSettings();
    });

    // The client area is the one below the menu bar.
    OpenWindowAt(*this, QSize(kMainWidth, kMainHeight + menuBar()->sizeHint().height()));
}

// Accepts every close. Closed is emitted last, so its receivers can rely on the settings having
// been handed to WriteAppIni.
void TForm1::closeEvent(QCloseEvent* event) {
    FormCloseQuery();
    FormClose();
    event->accept();
    emit Closed();
}

void TForm1::FormCloseQuery() {
    // No result is checked, so the window goes on closing whatever comes of the request.
    link_.inbox.RequestSerialClose();
}

void TForm1::FormClose() {
    SaveSettings();
}

// The pages write into ini_ and the whole of it then goes to the file, so fields that no page
// stores keep the value read at start or, like the language, set since.
void TForm1::SaveSettings() {
    system_->Store(ini_);
    lua_->Store(ini_);
    scope_->Views().Store(ini_);
    file_->Store(ini_);
    history_->Store(ini_);
    vantrel::settings::WriteAppIni(iniPath_, ini_);
}

// Builds a new snapshot from both pages each time, never a partial update. Both have to fill it
// before Publish, or the link would get default values for the rest.
void TForm1::PublishLinkSettings() {
    vantrel::LinkSettings s;
    system_->FillLinkSettings(s);
    scope_->FillLinkSettings(s);
    link_.inbox.Publish(s);
}

// ---- Slots: each forwards to the page that owns the control -----------------

void TForm1::N2Click() {
    file_->Open();
}
void TForm1::N3Click() {
    file_->Save();
}
void TForm1::ToolButton1Click() {
    // The tool bar buttons make the same calls as the menu entries N2 and N3.
    file_->Open();
}
void TForm1::ToolButton2Click() {
    file_->Save();
}
void TForm1::ActionMeterHistoryClick() {
    history_->Show();
}
void TForm1::N9Click() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHelpPage)));
}
void TForm1::N10Click() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kSourcePage)));
}

void TForm1::EditVantrelIPAddrChange() {
    system_->AddressChanged();
}

void TForm1::Button92Click() {
    system_->ChooseSerialPort();
}
void TForm1::Button101Click() {
    system_->OpenSerialPort();
}
void TForm1::Button102Click() {
    system_->CloseSerialPort();
}

void TForm1::Button1Click() {
    scan_->WriteNetworkParams();
}
void TForm1::Button2Click() {
    scan_->StartScan();
}
void TForm1::Button3Click() {
    scan_->ClearDevices();
}
void TForm1::ListBox1Click() {
    scan_->ShowSelected();
}
void TForm1::Button105Click() {
    upgrade_->OpenFile();
}
void TForm1::Button104Click() {
    upgrade_->EnterBoot();
}
void TForm1::Button103Click() {
    upgrade_->StartDownload();
}
void TForm1::ButtonStopUpgradeClick() {
    upgrade_->StopUpgrade();
}
void TForm1::Button106Click() {
    upgrade_->ResetCpu();
}
void TForm1::Button107Click() {
    upgrade_->ClearLog();
}
void TForm1::ButtonOpenPlanClick() {
    station_->OpenPlan();
}
void TForm1::ButtonOpenDbClick() {
    station_->OpenDatabase();
}
void TForm1::ButtonStartClick() {
    station_->Start();
}
void TForm1::ButtonStopClick() {
    station_->Stop();
}
void TForm1::EditStationSerialReturn() {
    station_->SerialEntered();
}
void TForm1::SetStationUnits(vantrel::station::UnitSource* source) {
    // Replaces the source set in the constructor. stationUnit_ itself stays alive and goes on
    // receiving reports.
    station_->SetUnitSource(source);
}

void TForm1::CheckBoxD0Click() {
    // The number is the line's index, and has to match the slot's place in the gpio array of
    // ConnectHandlers.
    live_->GpioBoxClicked(0);
}
void TForm1::CheckBoxD1Click() {
    live_->GpioBoxClicked(1);
}
void TForm1::CheckBoxD2Click() {
    live_->GpioBoxClicked(2);
}
void TForm1::CheckBoxD3Click() {
    live_->GpioBoxClicked(3);
}
void TForm1::CheckBoxD4Click() {
    live_->GpioBoxClicked(4);
}
void TForm1::CheckBoxD5Click() {
    live_->GpioBoxClicked(5);
}
void TForm1::CheckBoxD6Click() {
    live_->GpioBoxClicked(6);
}
void TForm1::CheckBoxD7Click() {
    live_->GpioBoxClicked(7);
}
void TForm1::CheckBoxD8Click() {
    live_->GpioBoxClicked(8);
}
void TForm1::CheckBoxD9Click() {
    live_->GpioBoxClicked(9);
}
void TForm1::SpeedButtonY7Click() {
    // All speed buttons share this slot, so sender() tells which one was clicked. It is null when
    // the slot is called directly and not by a signal.
    live_->SpeedButtonClicked(sender());
}

void TForm1::ButtonStartDSOClick() {
    // The start button and the trigger boxes for channel, mode and edge all make this same call.
    scope_->SendCaptureSettings();
}
void TForm1::ButtonStopDSOClick() {
    scope_->StopCapture();
}
void TForm1::ScrollBarTrigLevelChange() {
    scope_->TriggerLevelChanged();
}
void TForm1::ScrollBarTrigPosChange() {
    scope_->TriggerPositionChanged();
}
void TForm1::ComboBoxTrigChanChange() {
    scope_->SendCaptureSettings();
}
void TForm1::ComboBoxTrigModeChange() {
    scope_->SendCaptureSettings();
}
void TForm1::ComboBoxTrigEdgeChange() {
    scope_->SendCaptureSettings();
}
void TForm1::ComboBoxDSO_ModeChange() {
    scope_->MeasureModeChanged();
}
void TForm1::ComboBoxCurrGainChange() {
    scope_->CurrentRangeChanged();
}
void TForm1::ComboBoxFreqClick() {
    scope_->SampleRateChosen();
}
void TForm1::ComboBoxSampleSizeChange() {
    scope_->SampleDepthChanged();
}
void TForm1::Button22Click() {
    scope_->SetCoupling(1, false);
}
void TForm1::Button23Click() {
    scope_->SetCoupling(1, true);
}
void TForm1::Button29Click() {
    scope_->SetCoupling(2, false);
}
void TForm1::Button24Click() {
    scope_->SetCoupling(2, true);
}
void TForm1::Radio_CH1GainClick() {
    scope_->Ch1RangeChosen();
}
void TForm1::Radio_CH2GainClick() {
    scope_->Ch2RangeChosen();
}
void TForm1::Button20Click() {
    // Null until SetCalibForm is called, as the calibration window is created after this one;
    // until then a click does nothing.
    if (formCalib_ != nullptr) {
        formCalib_->ShowOver(*this);
    }
}

void TForm1::ScheduleDisplay() {
    // A running timer is left alone, since start() would begin the wait anew: with a wait of 16 ms
    // and a capture every 5 ms, the timeout would never come.
    if (!TimerTCP->isActive()) {
        // The clock counts nanoseconds and the pacer is given microseconds: 16,700,000 becomes
        // 16,700. The wait it returns is in milliseconds.
        TimerTCP->start(pacer_->WaitMs(clock_.nsecsElapsed() / 1000));
    }
}

void TForm1::TimerTCPTimer() {
    // While the file menu holds the chart, nothing is plotted and the timer isn't started again
    // here; the next capture report does that.
    if (file_->HoldsChart()) {
        return;
    }
    // Before the plot, because the scope page gives the capture back once it is shown.
    record_->CaptureWaiting();
    // Only a real plot counts: without one, neither the pacer nor the receivers of CapturePlotted
    // are told.
    if (scope_->PlotWaitingCapture()) {
        // Same clock and unit as in ScheduleDisplay, or the next wait would be wrong.
        pacer_->Shown(clock_.nsecsElapsed() / 1000);
        emit CapturePlotted();
    }
}
void TForm1::Button5Click() {
    scope_->FitHeight();
}
void TForm1::Button6Click() {
    scope_->ResetHeight();
}
void TForm1::Button7Click() {
    scope_->ClearTraces();
}
void TForm1::ButtonRecordClick() {
    record_->ButtonClicked();
}
void TForm1::Button30Click() {
    scope_->HeightUp();
}
void TForm1::Button31Click() {
    scope_->HeightDown();
}
void TForm1::CH1_OffsetChange() {
    scope_->Ch1OffsetChanged();
}
void TForm1::CH2_OffsetChange() {
    scope_->Ch2OffsetChanged();
}

void TForm1::LabelT1Click() {
    scope_->ArmCursor(vantrel::scope::Cursor::T1);
}
void TForm1::LabelT2Click() {
    scope_->ArmCursor(vantrel::scope::Cursor::T2);
}
void TForm1::LabelY1Click() {
    scope_->ArmCursor(vantrel::scope::Cursor::Y1);
}
void TForm1::LabelY2Click() {
    scope_->ArmCursor(vantrel::scope::Cursor::Y2);
}
void TForm1::Chart1MouseMove(QMouseEvent* event) {
    scope_->PointerMoved(*event);
}
void TForm1::Chart1MouseDown(QMouseEvent* event) {
    scope_->ChartPressed(*event);
}

void TForm1::Button32Click() {
    lua_->ChooseFile();
}
void TForm1::Button34Click() {
    lua_->Download();
}
void TForm1::MemoLuaEnter() {
    lua_->MemoEntered();
}
void TForm1::Button8Click() {
    // Slots count from 1, and the button numbers don't follow them: Button13 runs slot 6, Button25
    // slot 7 and Button28 slot 9. The order has to match luaSlots in ConnectHandlers.
    lua_->RunSlot(1);
}
void TForm1::Button9Click() {
    lua_->RunSlot(2);
}
void TForm1::Button10Click() {
    lua_->RunSlot(3);
}
void TForm1::Button11Click() {
    lua_->RunSlot(4);
}
void TForm1::Button12Click() {
    lua_->RunSlot(5);
}
void TForm1::Button13Click() {
    lua_->RunSlot(6);
}
void TForm1::Button25Click() {
    lua_->RunSlot(7);
}
void TForm1::Button26Click() {
    lua_->RunSlot(8);
}
void TForm1::Button28Click() {
    lua_->RunSlot(9);
}
void TForm1::Button33Click() {
    lua_->RunSlot(10);
}
void TForm1::Button35Click() {
    lua_->RunSlot(11);
}
void TForm1::Button36Click() {
    lua_->RunSlot(12);
}
void TForm1::Button38Click() {
    lua_->RunSlot(13);
}
void TForm1::Button39Click() {
    lua_->RunSlot(14);
}
void TForm1::Button40Click() {
    lua_->RunSlot(15);
}
void TForm1::Button41Click() {
    lua_->RunSlot(16);
}
void TForm1::Button37Click() {
    lua_->RunScratch();
}
void TForm1::Button27Click() {
    lua_->ClearOutput();
}
void TForm1::CheckBoxUDP777Click() {
    lua_->ListenerClicked();
}
void TForm1::IdUDPServer1UDPRead() {
    // QUdpSocket doesn't signal readyRead again for a new datagram while the earlier one is left
    // unread, so the reading has to happen here.
    lua_->ReadDatagrams();
}
void TForm1::ButtonSqrStartClick() {
    outputs_->StartWaveOutput();
}
void TForm1::ButtonSqrStopClick() {
    outputs_->StopWaveOutput();
}
void TForm1::ComboBoxWaveTypeChange() {
    outputs_->WaveBoxChanged();
}
void TForm1::ComboBoxWaveTypeExit() {
    outputs_->WaveBoxDone();
}
void TForm1::ButtonDacVoltClick() {
    // As with the speed buttons, sender() picks the button out of the group; the current buttons
    // below do the same.
    outputs_->DcVoltButtonClicked(sender());
}
void TForm1::ButtonDACOutClick() {
    outputs_->DcVoltOut();
}
void TForm1::ButtonDacCurrClick() {
    outputs_->DcCurrButtonClicked(sender());
}
void TForm1::ButtonDacCurrOutClick() {
    outputs_->DcCurrOut();
}
void TForm1::ComboBoxTVCCSelect() {
    outputs_->TvccSelected();
}
void TForm1::ButtonSetClockClick() {
    outputs_->SetClock();
}
