#include "Unitmain.h"

#include <cmath>
#include <span>

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <qcustomplot.h>

#include "Unitcalib.h"
#include "Unitthread.h"
#include "chart_zoom.h"
#include "click_label.h"
#include "link/sequencer.h"
#include "link/text_codec.h"
#include "registers/register_map.h"
#include "scope/capture_settings.h"
#include "scope/chart_height.h"
#include "scope/plot.h"
#include "serial_dialog.h"
#include "settings/serial_port.h"
#include "shape.h"
#include "ui_Unitmain.h"

namespace reg = vantrel::reg;
namespace scope = vantrel::scope;
namespace settings = vantrel::settings;

namespace {

const QColor kCh1Colour(1, 234, 248);
const QColor kCh2Colour(254, 252, 5);
const QColor kChartBackground(66, 55, 49);
const QColor kGridColour(155, 155, 155);
const QColor kBottomAxisColour(220, 220, 220);
const QColor kGpioOn(255, 0, 0);
const QColor kGpioOff(128, 128, 128);

constexpr int kMainWidth = 1097;
constexpr int kMainHeight = 624;
constexpr int kDemoPoints = 1024;
constexpr int kLogicPoints = 4096;
constexpr int kLogicTraces = 14;
constexpr double kBottomStart = -100;
constexpr double kBottomEnd = 1200;
// The mode change queues two range writes; the queue holds one task, so the
// second waits this long for the link to take the first.
constexpr qint64 kRangeHandOverMs = 10;

// Cursor lines reach far beyond any axis the user shows.
constexpr double kTimeCursorLow = -100;
constexpr double kTimeCursorHigh = 100;
constexpr double kLevelCursorLeft = -100000;
constexpr double kLevelCursorRight = 100000;

// Help pages of the menu "帮助", opened in the default browser.
const char* const kHelpPage = "https://vantrel.example/manual";
const char* const kSourcePage = "https://vantrel.example/source";

int Tag(const QObject* o) {
    return o->property("Tag").toInt();
}
void SetTag(QObject* o, int tag) {
    o->setProperty("Tag", tag);
}

void StyleAxis(QCPAxis* axis, const QColor& colour) {
    axis->setBasePen(QPen(colour));
    axis->setTickPen(QPen(colour));
    axis->setSubTickPen(QPen(colour));
    axis->setTickLabelColor(colour);
    axis->setLabelColor(colour);
    const QPen grid(kGridColour, 0, Qt::DotLine);
    axis->grid()->setPen(grid);
    axis->grid()->setZeroLinePen(grid);
}

void StyleChart(QCustomPlot* chart) {
    // The values under the pointer are shown without a button pressed.
    chart->setMouseTracking(true);
    chart->setBackground(kChartBackground);
    chart->axisRect()->setBackground(kChartBackground);
    chart->setNotAntialiasedElements(QCP::aeAll);
    StyleAxis(chart->xAxis, kBottomAxisColour);
    StyleAxis(chart->yAxis, kCh1Colour);
    chart->legend->setVisible(false);
}

}  // namespace

TForm1::TForm1(TLinkShared& link, const QString& iniPath, QWidget* parent)
    : QMainWindow(parent), ui(new Ui::TForm1), link_(link), iniPath_(iniPath) {
    ui->setupUi(this);
    PlotX.reserve(reg::kWaveBufferSamples);
    PlotY.reserve(reg::kWaveBufferSamples);
    FindControls();
    SetupCharts();
    ConnectHandlers();
    FormCreate();
    TimerTCP->start();
}

TForm1::~TForm1() = default;

void TForm1::FindControls() {
    const char* const meters[] = {"LabelCH1_Volt",  "LabelCH2_Volt",  "LabelLoad_Volt",
                                  "LabelLoad_Curr", "LabelTVCC_Volt", "LabelTVCC_Curr",
                                  "LabelNTC_Res",   "LabelNTC_Temp"};
    const char* const adcs[] = {"LabelCH1_Adc",       "LabelCH2_Adc",       "LabelLoad_Volt_Adc",
                                "LabelLoad_Curr_Adc", "LabelTVCC_Volt_Adc", "LabelTVCC_Curr_Adc",
                                "LabelNTC_Adc"};
    for (std::size_t i = 0; i < meterLabels_.size(); ++i) {
        meterLabels_[i] = findChild<QLabel*>(QLatin1String(meters[i]));
    }
    for (std::size_t i = 0; i < adcLabels_.size(); ++i) {
        adcLabels_[i] = findChild<QLabel*>(QLatin1String(adcs[i]));
    }
    for (int n = 0; n < reg::kGpioLines; ++n) {
        const auto i = static_cast<std::size_t>(n);
        shapeX_[i] = findChild<TShape*>(QStringLiteral("ShapeX%1").arg(n));
        shapeY_[i] = findChild<TShape*>(QStringLiteral("ShapeY%1").arg(n));
        gpioBoxes_[i] = findChild<QCheckBox*>(QStringLiteral("CheckBoxD%1").arg(n));
        speedButtons_[i] = findChild<QToolButton*>(QStringLiteral("SpeedButtonY%1").arg(n));
    }

    ch1Gain_ = new QButtonGroup(this);
    ch2Gain_ = new QButtonGroup(this);
    ch1Gain_->setObjectName(QStringLiteral("Radio_CH1GainItems"));
    ch2Gain_->setObjectName(QStringLiteral("Radio_CH2GainItems"));
    for (int i = 0; i < scope::kRangeCount; ++i) {
        ch1Gain_->addButton(findChild<QRadioButton*>(QStringLiteral("Radio_CH1Gain_%1").arg(i)), i);
        ch2Gain_->addButton(findChild<QRadioButton*>(QStringLiteral("Radio_CH2Gain_%1").arg(i)), i);
    }

    TimerTCP = new QTimer(this);
    TimerTCP->setObjectName(QStringLiteral("TimerTCP"));
    TimerTCP->setInterval(10);

    auto* connection = new QLabel(QStringLiteral("联机状态："), this);
    connection->setFixedWidth(500);
    auto* version = new QLabel(QStringLiteral("版本：V0.3 ,  2020-03-15"), this);
    version->setMinimumWidth(100);
    ui->StatusBar1->addWidget(connection);
    ui->StatusBar1->addWidget(version);

    const QStyle::StandardPixmap icons[] = {QStyle::SP_DialogOpenButton,
                                            QStyle::SP_DialogSaveButton, QStyle::SP_BrowserReload,
                                            QStyle::SP_MessageBoxInformation};
    QAction* const tools[] = {ui->ToolButton1, ui->ToolButton2, ui->ToolButton3, ui->ToolButton4};
    for (std::size_t i = 0; i < std::size(tools); ++i) {
        tools[i]->setIcon(style()->standardIcon(icons[i]));
    }
}

void TForm1::ConnectHandlers() {
    connect(ui->N9, &QAction::triggered, this, &TForm1::N9Click);
    connect(ui->N10, &QAction::triggered, this, &TForm1::N10Click);

    connect(ui->Button92, &QPushButton::clicked, this, &TForm1::Button92Click);
    connect(ui->Button101, &QPushButton::clicked, this, &TForm1::Button101Click);
    connect(ui->Button102, &QPushButton::clicked, this, &TForm1::Button102Click);

    using Handler = void (TForm1::*)();
    const Handler gpio[] = {&TForm1::CheckBoxD0Click, &TForm1::CheckBoxD1Click,
                            &TForm1::CheckBoxD2Click, &TForm1::CheckBoxD3Click,
                            &TForm1::CheckBoxD4Click, &TForm1::CheckBoxD5Click,
                            &TForm1::CheckBoxD6Click, &TForm1::CheckBoxD7Click,
                            &TForm1::CheckBoxD8Click, &TForm1::CheckBoxD9Click};
    for (std::size_t n = 0; n < gpioBoxes_.size(); ++n) {
        connect(gpioBoxes_[n], &QCheckBox::clicked, this, gpio[n]);
        connect(speedButtons_[n], &QToolButton::clicked, this, &TForm1::SpeedButtonY7Click);
    }

    connect(ui->ButtonStartDSO, &QPushButton::clicked, this, &TForm1::ButtonStartDSOClick);
    connect(ui->ButtonStopDSO, &QPushButton::clicked, this, &TForm1::ButtonStopDSOClick);
    connect(ui->ScrollBarTrigLevel, &QScrollBar::valueChanged, this,
            &TForm1::ScrollBarTrigLevelChange);
    connect(ui->ScrollBarTrigPos, &QScrollBar::valueChanged, this, &TForm1::ScrollBarTrigPosChange);
    connect(ui->ComboBoxTrigChan, &QComboBox::currentIndexChanged, this,
            &TForm1::ComboBoxTrigChanChange);
    connect(ui->ComboBoxTrigMode, &QComboBox::currentIndexChanged, this,
            &TForm1::ComboBoxTrigModeChange);
    connect(ui->ComboBoxTrigEdge, &QComboBox::currentIndexChanged, this,
            &TForm1::ComboBoxTrigEdgeChange);
    connect(ui->ComboBoxDSO_Mode, &QComboBox::currentIndexChanged, this,
            &TForm1::ComboBoxDSO_ModeChange);
    connect(ui->ComboBoxCurrGain, &QComboBox::currentIndexChanged, this,
            &TForm1::ComboBoxCurrGainChange);
    connect(ui->ComboBoxFreq, &QComboBox::activated, this, &TForm1::ComboBoxFreqClick);
    connect(ui->ComboBoxSampleSize, &QComboBox::currentIndexChanged, this,
            &TForm1::ComboBoxSampleSizeChange);
    connect(ui->Button22, &QPushButton::clicked, this, &TForm1::Button22Click);
    connect(ui->Button23, &QPushButton::clicked, this, &TForm1::Button23Click);
    connect(ui->Button29, &QPushButton::clicked, this, &TForm1::Button29Click);
    connect(ui->Button24, &QPushButton::clicked, this, &TForm1::Button24Click);
    connect(ch1Gain_, &QButtonGroup::idClicked, this, &TForm1::Radio_CH1GainClick);
    connect(ch2Gain_, &QButtonGroup::idClicked, this, &TForm1::Radio_CH2GainClick);
    connect(ui->Button20, &QPushButton::clicked, this, &TForm1::Button20Click);

    connect(TimerTCP, &QTimer::timeout, this, &TForm1::TimerTCPTimer);
    connect(ui->Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(ui->Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(ui->Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(ui->Button30, &QPushButton::clicked, this, &TForm1::Button30Click);
    connect(ui->Button31, &QPushButton::clicked, this, &TForm1::Button31Click);
    connect(ui->CH1_Offset, &QScrollBar::valueChanged, this, &TForm1::CH1_OffsetChange);
    connect(ui->CH2_Offset, &QScrollBar::valueChanged, this, &TForm1::CH2_OffsetChange);

    connect(ui->LabelT1, &TClickLabel::clicked, this, &TForm1::LabelT1Click);
    connect(ui->LabelT2, &TClickLabel::clicked, this, &TForm1::LabelT2Click);
    connect(ui->LabelY1, &TClickLabel::clicked, this, &TForm1::LabelY1Click);
    connect(ui->LabelY2, &TClickLabel::clicked, this, &TForm1::LabelY2Click);
    for (QCustomPlot* chart : {ui->Chart1, ui->Chart2}) {
        connect(chart, &QCustomPlot::mouseMove, this, &TForm1::Chart1MouseMove);
        connect(chart, &QCustomPlot::mousePress, this, &TForm1::Chart1MouseDown);
    }

    // The communication thread never reads a control: it gets a snapshot of
    // the ones it needs whenever one of them changes.
    connect(ui->ComboBoxCommPort, &QComboBox::currentIndexChanged, this,
            &TForm1::PublishLinkSettings);
    connect(ui->EditVantrelIPAddr, &QLineEdit::textChanged, this, &TForm1::PublishLinkSettings);
    connect(ui->EditScanPort, &QLineEdit::textChanged, this, &TForm1::PublishLinkSettings);
    connect(ui->CheckBoxAutoReadWave, &QCheckBox::toggled, this, &TForm1::PublishLinkSettings);
    connect(ui->ComboBoxSampleSize, &QComboBox::currentIndexChanged, this,
            &TForm1::PublishLinkSettings);
    connect(ui->CheckBoxAutoUpgrade, &QCheckBox::toggled, this, &TForm1::PublishLinkSettings);
}

// ---- Start-up and close -----------------------------------------------------

void TForm1::FormCreate() {
    ini_ = settings::ReadAppIni(iniPath_);
    const settings::INI_PARAM_T& p = ini_.param;
    ui->RichEditFileName->setText(ini_.luaFileName);
    for (int n = 1; n <= settings::kLuaSlots; ++n) {
        findChild<QLineEdit*>(QStringLiteral("EditLua%1").arg(n))->setText(ini_.luaCmd[n - 1]);
        findChild<QLineEdit*>(QStringLiteral("EditLuaNote%1").arg(n))->setText(ini_.luaNote[n - 1]);
    }

    ui->EditVantrelIPAddr->setText(vantrel::FromInstrumentText(
        p.IPAddr.constData(), static_cast<std::size_t>(p.IPAddr.size())));
    ui->ComboBoxCommPort->setCurrentIndex(p.CommInterface);
    serialSettings_.portName = settings::SerialPortName(p.SerialPortNo, ini_.serialPortPath);
    PublishLinkSettings();

    ChartCentre = scope::kInitialCentre;
    ChartHalfHeight = scope::kInitialHalfHeight;
    ChartStartPictures();
    SetRadioIndex(ch1Gain_, 0);
    SetRadioIndex(ch2Gain_, 0);

    resize(kMainWidth, kMainHeight + menuBar()->sizeHint().height());
    if (const QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormCloseQuery();
    FormClose();
    event->accept();
    emit Closed();
}

void TForm1::FormCloseQuery() {
    link_.inbox.RequestSerialClose();
}

void TForm1::FormClose() {
    settings::INI_PARAM_T& p = ini_.param;
    p.CommInterface = ui->ComboBoxCommPort->currentIndex();
    p.IPAddr = vantrel::ToInstrumentText(ui->EditVantrelIPAddr->text());
    ini_.luaFileName = ui->RichEditFileName->text();
    for (int n = 1; n <= settings::kLuaSlots; ++n) {
        ini_.luaCmd[n - 1] = findChild<QLineEdit*>(QStringLiteral("EditLua%1").arg(n))->text();
        ini_.luaNote[n - 1] = findChild<QLineEdit*>(QStringLiteral("EditLuaNote%1").arg(n))->text();
    }
    settings::WriteAppIni(iniPath_, ini_);
}

void TForm1::PublishLinkSettings() {
    vantrel::LinkSettings s;
    s.commInterface = ui->ComboBoxCommPort->currentIndex();
    s.ipAddress = ui->EditVantrelIPAddr->text();
    s.portText = ui->EditScanPort->text();
    s.broadcastAddress = ini_.broadcastAddr;
    s.autoRefresh = ui->CheckBoxAutoReadWave->isChecked();
    s.depthIndex = ui->ComboBoxSampleSize->currentIndex();
    s.batchUpgrade = ui->CheckBoxAutoUpgrade->isChecked();
    link_.inbox.Publish(s);
}

void TForm1::N9Click() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHelpPage)));
}

void TForm1::N10Click() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kSourcePage)));
}

void TForm1::AddLogLine(const QString& text) {
    ui->Memo1->appendPlainText(text);
}

void TForm1::AddLuaOutLine(const QString& text) {
    ui->MemoLuaOut->appendPlainText(text);
}

// ---- Serial port ------------------------------------------------------------

void TForm1::Button92Click() {
    TSerialDialog dialog(serialSettings_, this);
    vantrel::SerialSettings chosen;
    if (dialog.exec() == QDialog::Accepted && dialog.Settings(chosen)) {
        serialSettings_ = chosen;
        if (const auto number = settings::SerialPortNumber(chosen.portName)) {
            ini_.param.SerialPortNo = *number;
            ini_.serialPortPath.clear();
        } else {
            ini_.serialPortPath = chosen.portName;
        }
        // An open port takes the new settings at once.
        if (serialStatus_.open) {
            link_.inbox.RequestSerialOpen(serialSettings_);
        }
    }
    UpdateLabelPort();
}

void TForm1::Button101Click() {
    link_.inbox.RequestSerialOpen(serialSettings_);
}

void TForm1::Button102Click() {
    link_.inbox.RequestSerialClose();
}

void TForm1::ShowSerialState(const vantrel::SerialStatus& status) {
    serialStatus_ = status;
    UpdateLabelPort();
    if (!status.error.isEmpty()) {
        // Not exec(): the communication thread waits until this report returns.
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), status.error,
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("SerialErrorBox"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
}

void TForm1::UpdateLabelPort() {
    if (serialStatus_.open) {
        ui->LabelPort->setText(settings::SerialStatusText(
            true, serialStatus_.portName, serialStatus_.baudRate, serialStatus_.parity));
    } else {
        ui->LabelPort->setText(settings::SerialStatusText(
            false, serialSettings_.portName, serialSettings_.baudRate, serialSettings_.parity));
    }
}

// ---- Live readings and GPIO -------------------------------------------------

void TForm1::ShowGpioMeterBlock(const vantrel::readings::GpioMeterBlock& block) {
    for (int n = reg::kGpioLines - 1; n >= 0; --n) {
        const auto i = static_cast<std::size_t>(n);
        shapeX_[i]->SetBrushColor(vantrel::readings::GpioBit(block.gpioX, n) ? kGpioOn : kGpioOff);
    }
    for (int n = reg::kGpioLines - 1; n >= 0; --n) {
        const auto i = static_cast<std::size_t>(n);
        shapeY_[i]->SetBrushColor(vantrel::readings::GpioBit(block.gpioY, n) ? kGpioOn : kGpioOff);
    }
    for (std::size_t i = 0; i < meterLabels_.size(); ++i) {
        meterLabels_[i]->setText(
            vantrel::readings::FormatMeter(static_cast<int>(i), block.meters[i]));
    }
}

void TForm1::ShowAdcBlock(const vantrel::readings::AdcValues& values) {
    liveAdcValues_ = values;
    for (std::size_t i = 0; i < adcLabels_.size(); ++i) {
        adcLabels_[i]->setText(vantrel::readings::FormatAdc(values[i]));
    }
}

void TForm1::GpioCheckBoxClick(int line) {
    const bool checked = gpioBoxes_[static_cast<std::size_t>(line)]->isChecked();
    link_.inbox.QueueWriteRegister(static_cast<std::uint16_t>(reg::kGpioOutput + line),
                                   checked ? 1 : 0);
}

void TForm1::CheckBoxD0Click() {
    GpioCheckBoxClick(0);
}
void TForm1::CheckBoxD1Click() {
    GpioCheckBoxClick(1);
}
void TForm1::CheckBoxD2Click() {
    GpioCheckBoxClick(2);
}
void TForm1::CheckBoxD3Click() {
    GpioCheckBoxClick(3);
}
void TForm1::CheckBoxD4Click() {
    GpioCheckBoxClick(4);
}
void TForm1::CheckBoxD5Click() {
    GpioCheckBoxClick(5);
}
void TForm1::CheckBoxD6Click() {
    GpioCheckBoxClick(6);
}
void TForm1::CheckBoxD7Click() {
    GpioCheckBoxClick(7);
}
void TForm1::CheckBoxD8Click() {
    GpioCheckBoxClick(8);
}
void TForm1::CheckBoxD9Click() {
    GpioCheckBoxClick(9);
}

void TForm1::SpeedButtonY7Click() {
    QObject* button = sender();
    const int line = button->objectName().mid(12).toInt();
    int v = 0;
    if (Tag(button) == 0) {
        SetTag(button, 1);
        v = 1;
    } else {
        SetTag(button, 0);
    }
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(v)};
    link_.inbox.QueueWriteCoils(static_cast<std::uint16_t>(line), 1, bytes);
}

// ---- Capture settings -------------------------------------------------------

int TForm1::MeasureMode() const {
    return ui->ComboBoxDSO_Mode->currentIndex();
}

void TForm1::ButtonStartDSOClick() {
    scope::CaptureSettings s;
    s.mode = MeasureMode();
    s.ch1Range = ch1Gain_->checkedId();
    s.ch2Range = ch2Gain_->checkedId();
    s.rateIndex = ui->ComboBoxFreq->currentIndex();
    s.depthIndex = ui->ComboBoxSampleSize->currentIndex();
    s.triggerLevel = ui->ScrollBarTrigLevel->value();
    s.triggerPosition = ui->ScrollBarTrigPos->value();
    s.triggerMode = ui->ComboBoxTrigMode->currentIndex();
    s.triggerChannel = ui->ComboBoxTrigChan->currentIndex();
    s.triggerEdge = ui->ComboBoxTrigEdge->currentIndex();
    s.ch1Enabled = ui->CheckBoxEnCH1->isChecked();
    s.ch2Enabled = ui->CheckBoxEnCH2->isChecked();
    const scope::CaptureSettingsWords words = scope::BuildCaptureSettingsBlock(s);
    link_.inbox.SendWriteRegisters(reg::kCaptureSettingsBlock, words);
}

void TForm1::ButtonStopDSOClick() {
    link_.inbox.SendWriteRegister(reg::kRunFlag, 0);
}

void TForm1::ScrollBarTrigLevelChange() {
    ui->LabelTrigLevel->setText(QString::number(ui->ScrollBarTrigLevel->value()));
    ButtonStartDSOClick();
}

void TForm1::ScrollBarTrigPosChange() {
    ui->LabelTrigPos->setText(QString::number(ui->ScrollBarTrigPos->value()));
    ButtonStartDSOClick();
}

void TForm1::ComboBoxTrigChanChange() {
    ButtonStartDSOClick();
}
void TForm1::ComboBoxTrigModeChange() {
    ButtonStartDSOClick();
}
void TForm1::ComboBoxTrigEdgeChange() {
    ButtonStartDSOClick();
}

void TForm1::ComboBoxDSO_ModeChange() {
    if (MeasureMode() == scope::kModeHighSideCurrent) {
        ui->Radio_CH1Gain->setEnabled(false);
        ui->Radio_CH2Gain->setEnabled(false);
        const scope::AxisRange left = scope::CurrentModeAxis(ui->ComboBoxCurrGain->currentIndex());
        SetLeftAxis(left.lower, left.upper);
        ui->Chart1->yAxis->setLabel(QStringLiteral("(mA)"));
        ui->Chart1->yAxis2->setRange(scope::kCurrentModeCh2Axis.lower,
                                     scope::kCurrentModeCh2Axis.upper);
    } else {
        ui->Radio_CH1Gain->setEnabled(true);
        ui->Radio_CH2Gain->setEnabled(true);
        ui->Chart1->yAxis->setLabel(QStringLiteral("(V)"));
        Radio_CH1GainClick();
        // Give the link the chance to take the first range write before the
        // second replaces it in the one-slot queue; never longer than 10 ms.
        QElapsedTimer pause;
        pause.start();
        while (link_.inbox.TaskPending() && pause.elapsed() < kRangeHandOverMs) {
            QThread::usleep(200);
        }
        Radio_CH2GainClick();
    }
    ReplotChart1();
    ButtonStartDSOClick();
}

void TForm1::ComboBoxCurrGainChange() {
    const int item = ui->ComboBoxCurrGain->currentIndex();
    link_.inbox.QueueWriteRegister(reg::kCurrentRange, scope::CurrentRangeValue(item));
    if (MeasureMode() == scope::kModeHighSideCurrent) {
        const scope::AxisRange left = scope::CurrentModeAxis(item);
        SetLeftAxis(left.lower, left.upper);
    }
}

void TForm1::ComboBoxFreqClick() {
    link_.inbox.QueueWriteRegister(reg::kSampleRate,
                                   static_cast<std::uint16_t>(ui->ComboBoxFreq->currentIndex()));
}

void TForm1::ComboBoxSampleSizeChange() {
    link_.inbox.QueueWriteRegister(
        reg::kSampleDepth, static_cast<std::uint16_t>(ui->ComboBoxSampleSize->currentIndex()));
}

void TForm1::Button22Click() {
    link_.inbox.QueueWriteRegister(reg::kCh1Coupling, 0);
}
void TForm1::Button23Click() {
    link_.inbox.QueueWriteRegister(reg::kCh1Coupling, 1);
}
void TForm1::Button29Click() {
    link_.inbox.QueueWriteRegister(reg::kCh2Coupling, 0);
}
void TForm1::Button24Click() {
    link_.inbox.QueueWriteRegister(reg::kCh2Coupling, 1);
}

void TForm1::SetRadioIndex(QButtonGroup* group, int index) {
    group->button(index)->setChecked(true);
    if (group == ch1Gain_) {
        Radio_CH1GainClick();
    } else {
        Radio_CH2GainClick();
    }
}

void TForm1::Radio_CH1GainClick() {
    int item = ch1Gain_->checkedId();
    if (item < 0 || item >= scope::kRangeCount) {
        item = 0;
        ch1Gain_->button(0)->setChecked(true);
    }
    link_.inbox.QueueWriteRegister(reg::kCh1Range, static_cast<std::uint16_t>(item));
    const scope::AxisRange axis = scope::RangeAxis(item, ui->CH1_Offset->value());
    SetLeftAxis(axis.lower, axis.upper);
}

void TForm1::Radio_CH2GainClick() {
    int item = ch2Gain_->checkedId();
    if (item < 0 || item >= scope::kRangeCount) {
        item = 0;
        ch2Gain_->button(0)->setChecked(true);
    }
    link_.inbox.QueueWriteRegister(reg::kCh2Range, static_cast<std::uint16_t>(item));
    const scope::AxisRange axis = scope::RangeAxis(item, ui->CH2_Offset->value());
    ui->Chart1->yAxis2->setRange(axis.lower, axis.upper);
    ReplotChart1();
}

void TForm1::Button20Click() {
    if (formCalib_ != nullptr) {
        formCalib_->ShowOver(*this);
    }
}

// ---- Charts -----------------------------------------------------------------

void TForm1::SetupCharts() {
    QCustomPlot* chart = ui->Chart1;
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
    new TChartZoom(chart);

    QCustomPlot* logic = ui->Chart2;
    StyleChart(logic);
    logic->yAxis->setRangeReversed(true);
    for (int k = 0; k < kLogicTraces; ++k) {
        QCPGraph* trace = logic->addGraph();
        trace->setName(QStringLiteral("D%1").arg(k));
        trace->setPen(QPen(QColor::fromHsv((k * 360 / kLogicTraces) % 360, 200, 255)));
    }
    new TChartZoom(logic);
}

void TForm1::ChartStartPictures() {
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
    ui->Chart1->xAxis->setRange(kBottomStart, kBottomEnd);

    QCustomPlot* logic = ui->Chart2;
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

void TForm1::ReplotChart1() {
    ui->Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TForm1::SetLeftAxis(double lower, double upper) {
    leftAxisAutomatic_ = false;
    ui->Chart1->yAxis->setRange(lower, upper);
    ReplotChart1();
}

void TForm1::ApplyLeftAxisAutomatic() {
    if (leftAxisAutomatic_ && !Series1->data()->isEmpty()) {
        Series1->rescaleValueAxis(false, false);
    }
}

void TForm1::TimerTCPTimer() {
    const bool ch1 = ui->CheckBoxEnCH1->isChecked();
    const bool ch2 = ui->CheckBoxEnCH2->isChecked();
    if (Series1->visible() != ch1) {
        Series1->setVisible(ch1);
    }
    if (Series2->visible() != ch2) {
        Series2->setVisible(ch2);
    }
    // The capture may be read only while WaveReady is set; clearing it lets
    // the link fetch the next one into the same buffers.
    vantrel::CaptureHandOver& capture = link_.capture;
    if (!capture.WaveReady() || (!ch1 && !ch2)) {
        return;
    }
    if (ch1) {
        PlotChannel(1);
    }
    if (ch2) {
        PlotChannel(2);
    }
    capture.ClearWaveReady();
    emit CapturePlotted();
}

void TForm1::PlotChannel(int channel) {
    const int n = vantrel::SampleDepth(ui->ComboBoxSampleSize->currentIndex());
    const int rate = scope::SampleRate(ui->ComboBoxFreq->currentIndex());
    const std::vector<float>& buffer = channel == 1 ? link_.capture.Ch1() : link_.capture.Ch2();
    const std::span<const float> samples(buffer.data(), static_cast<std::size_t>(n));

    const scope::SampleExtremes extremes = scope::FindExtremes(samples);
    QLabel* minLabel = channel == 1 ? ui->LabelMin1 : ui->LabelMin2;
    QLabel* maxLabel = channel == 1 ? ui->LabelMax1 : ui->LabelMax2;
    minLabel->setText(scope::FormatLevel(extremes.min));
    maxLabel->setText(scope::FormatLevel(extremes.max));

    PlotX.resize(n);
    PlotY.resize(n);
    scope::ToPlotPoints(samples, rate, PlotX.data(), PlotY.data());
    QCPGraph* series = channel == 1 ? Series1 : Series2;
    series->setData(PlotX, PlotY, true);
    if (channel == 1) {
        ApplyLeftAxisAutomatic();
    }
    ReplotChart1();
}

void TForm1::Button5Click() {
    leftAxisAutomatic_ = true;
    ApplyLeftAxisAutomatic();
    ReplotChart1();
}

void TForm1::Button6Click() {
    ChartCentre = scope::kInitialCentre;
    ChartHalfHeight = scope::kInitialHalfHeight;
    SetLeftAxis(-10, 10);
}

void TForm1::Button7Click() {
    Series1->data()->clear();
    Series2->data()->clear();
    ReplotChart1();
}

void TForm1::Button30Click() {
    ChartHalfHeight = scope::HeightZoomIn(ChartHalfHeight);
    SetLeftAxis(ChartCentre - ChartHalfHeight, ChartCentre + ChartHalfHeight);
}

void TForm1::Button31Click() {
    ChartHalfHeight = scope::HeightZoomOut(ChartHalfHeight);
    SetLeftAxis(ChartCentre - ChartHalfHeight, ChartCentre + ChartHalfHeight);
}

void TForm1::CH1_OffsetChange() {
    const scope::AxisRange axis =
        scope::OffsetPlacement(ui->Chart1->yAxis->range().size(), ui->CH1_Offset->value());
    SetLeftAxis(axis.lower, axis.upper);
}

void TForm1::CH2_OffsetChange() {
    const scope::AxisRange axis =
        scope::OffsetPlacement(ui->Chart1->yAxis2->range().size(), ui->CH2_Offset->value());
    ui->Chart1->yAxis2->setRange(axis.lower, axis.upper);
    ReplotChart1();
}

// ---- Cursors ----------------------------------------------------------------

TForm1::PointerValues TForm1::PointerAt(const QPointF& globalPos) const {
    const QCustomPlot* chart = ui->Chart1;
    const QPointF local = chart->mapFromGlobal(globalPos);
    return {chart->xAxis->pixelToCoord(local.x()), chart->yAxis->pixelToCoord(local.y()),
            chart->yAxis2->pixelToCoord(local.y())};
}

TClickLabel* TForm1::CursorLabel(Cursor c) const {
    switch (c) {
        case Cursor::T1:
            return ui->LabelT1;
        case Cursor::T2:
            return ui->LabelT2;
        case Cursor::Y1:
            return ui->LabelY1;
        case Cursor::Y2:
            break;
    }
    return ui->LabelY2;
}

QCPGraph* TForm1::CursorSeries(Cursor c) const {
    return cursorSeries_[static_cast<std::size_t>(c)];
}

void TForm1::DrawCursor(Cursor c, const PointerValues& p) {
    if (c == Cursor::T1 || c == Cursor::T2) {
        CursorSeries(c)->setData({p.x, p.x}, {kTimeCursorLow, kTimeCursorHigh}, true);
    } else {
        CursorSeries(c)->setData({kLevelCursorLeft, kLevelCursorRight}, {p.yCh1, p.yCh1}, true);
    }
}

void TForm1::ArmCursor(Cursor c) {
    DrawCursor(c, PointerAt(QCursor::pos()));
    SetTag(CursorLabel(c), 1);
}

void TForm1::LabelT1Click() {
    ArmCursor(Cursor::T1);
}
void TForm1::LabelT2Click() {
    ArmCursor(Cursor::T2);
}
void TForm1::LabelY1Click() {
    ArmCursor(Cursor::Y1);
}
void TForm1::LabelY2Click() {
    ArmCursor(Cursor::Y2);
}

void TForm1::Chart1MouseMove(QMouseEvent* event) {
    const PointerValues p = PointerAt(event->globalPosition());
    ui->LabelNow1->setText(scope::FormatLevel(p.yCh1));
    ui->LabelNow2->setText(scope::FormatLevel(p.yCh2));
    for (const Cursor c : {Cursor::T1, Cursor::T2, Cursor::Y1, Cursor::Y2}) {
        if (Tag(CursorLabel(c)) == 1) {
            DrawCursor(c, p);
        }
    }
}

void TForm1::Chart1MouseDown(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const PointerValues p = PointerAt(event->globalPosition());
        for (const Cursor c : {Cursor::T1, Cursor::T2, Cursor::Y1, Cursor::Y2}) {
            TClickLabel* label = CursorLabel(c);
            if (Tag(label) != 1) {
                continue;
            }
            switch (c) {
                case Cursor::T1:
                    cursors_.T1Time = static_cast<float>(p.x);
                    break;
                case Cursor::T2:
                    cursors_.T2Time = static_cast<float>(p.x);
                    break;
                case Cursor::Y1:
                    cursors_.Y1LevelCH1 = static_cast<float>(p.yCh1);
                    cursors_.Y1LevelCH2 = static_cast<float>(p.yCh2);
                    break;
                case Cursor::Y2:
                    cursors_.Y2LevelCH1 = static_cast<float>(p.yCh1);
                    cursors_.Y2LevelCH2 = static_cast<float>(p.yCh2);
                    break;
            }
            SetTag(label, 0);
        }
    }
    const scope::CursorReadings r = scope::ReadCursors(cursors_, MeasureMode());
    if (r.ch1Diff) {
        ui->LabelCh1Diff->setText(*r.ch1Diff);
    }
    if (r.ch2Diff) {
        ui->LabelCh2Diff->setText(*r.ch2Diff);
    }
    ui->LabelT2T1Diff->setText(r.timeDiff);
    ui->LabelT2T1Freq->setText(r.frequency);
}
