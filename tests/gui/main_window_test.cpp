// The main window driven by its controls' names, with the link's inbox as
// the instrument's stand-in: what the window queues and sends is read back
// from it, captures are handed over as the link would hand them.

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <qcustomplot.h>

#include "Unitcalib.h"
#include "Unitmain.h"
#include "Unitthread.h"
#include "link/modbus_frame.h"
#include "readings/live_readings.h"
#include "registers/register_map.h"
#include "scope/capture_settings.h"
#include "shape.h"

namespace reg = vantrel::reg;

namespace {

// A window over a settings file in its own folder.
struct Program {
    explicit Program(const std::function<void(QSettings&)>& prepare = {}) {
        if (prepare) {
            QSettings ini(IniPath(), QSettings::IniFormat);
            prepare(ini);
        }
        form = std::make_unique<TForm1>(link, IniPath());
        form->show();
        QCoreApplication::processEvents();
        DrainTasks();
    }
    QString IniPath() const { return dir.filePath(QStringLiteral("app.ini")); }

    template <typename T>
    T* Get(const char* name) const {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (w == nullptr) {
            qFatal("no control %s", name);
        }
        return w;
    }
    QCustomPlot* Chart1() const { return Get<QCustomPlot>("Chart1"); }

    void DrainTasks() {
        vantrel::QueuedTask task;
        std::vector<std::uint8_t> file;
        link.inbox.TakeTask(task, file);
        vantrel::AtOnceFrame f;
        while (link.inbox.TakeAtOnce(f)) {
        }
    }
    // The queued task, if one waits: (register, value) of a write.
    std::optional<vantrel::QueuedTask> Task() {
        vantrel::QueuedTask task;
        std::vector<std::uint8_t> file;
        if (!link.inbox.TakeTask(task, file)) {
            return std::nullopt;
        }
        return task;
    }
    std::vector<vantrel::AtOnceFrame> Frames() {
        std::vector<vantrel::AtOnceFrame> out;
        vantrel::AtOnceFrame f;
        while (link.inbox.TakeAtOnce(f)) {
            out.push_back(f);
        }
        return out;
    }

    QTemporaryDir dir;
    TLinkShared link;
    std::unique_ptr<TForm1> form;
};

// The words of a 10H frame sent at once.
std::vector<std::uint16_t> WriteWords(const vantrel::AtOnceFrame& f, std::uint16_t expectedReg) {
    const std::uint8_t* b = f.bytes.data();
    if (b[1] != reg::kFnWriteMultiple || vantrel::frame::ReadU16BE(b + 2) != expectedReg ||
        !vantrel::frame::CrcValid(b, f.length)) {
        return {};
    }
    const std::uint16_t count = vantrel::frame::ReadU16BE(b + 4);
    std::vector<std::uint16_t> words;
    for (std::uint16_t i = 0; i < count; ++i) {
        words.push_back(vantrel::frame::ReadU16BE(b + 7 + 2 * i));
    }
    return words;
}

void ExpectRange(const QCPRange& r, double lower, double upper) {
    QVERIFY2(std::abs(r.lower - lower) < 1e-6 && std::abs(r.upper - upper) < 1e-6,
             qPrintable(QStringLiteral("%1..%2, expected %3..%4")
                            .arg(r.lower)
                            .arg(r.upper)
                            .arg(lower)
                            .arg(upper)));
}

// A 0x0008 reply: the two GPIO words and eight meter floats.
std::vector<std::uint8_t> GpioMeterFrame(std::uint16_t x, std::uint16_t y, float ch1Volt) {
    std::vector<std::uint8_t> f(3 + 2 * reg::kGpioMeterCount + 2);
    f[0] = reg::kSlaveAddress;
    f[1] = reg::kFnReadHolding;
    f[2] = 2 * reg::kGpioMeterCount;
    vantrel::frame::WriteU16BE(x, f.data() + 3);
    vantrel::frame::WriteU16BE(y, f.data() + 7);
    vantrel::frame::WriteFloatBE(ch1Volt, f.data() + 11);
    for (int i = 1; i < 8; ++i) {
        vantrel::frame::WriteFloatBE(static_cast<float>(i), f.data() + 11 + 4 * i);
    }
    vantrel::frame::AppendCrc(f.data(), f.size() - 2);
    return f;
}

// Makes one pixel one unit on the time axis and on both level axes, so that
// a mouse position names an exact cursor value.
void PixelExactAxes(QCustomPlot* chart) {
    for (int pass = 0; pass < 2; ++pass) {
        const QRect r = chart->axisRect()->rect();
        chart->xAxis->setRange(0, r.width());
        chart->yAxis->setRange(0, r.height());
        chart->yAxis2->setRange(0, r.height());
        chart->replot();
    }
}

QPoint At(QCustomPlot* chart, double x, double y) {
    const QRect r = chart->axisRect()->rect();
    return {r.left() + static_cast<int>(x), r.bottom() - static_cast<int>(y)};
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void firstStartShowsDefaultsAndCloseWritesEveryKey();
    void interfaceOutsideItsRangeIsReadAsUsb();
    void textsTypedInTheWindowSurviveARestart();
    void windowLayout();
    void linkSettingsFollowTheControls();
    void startActionSendsTheSixteenWords();
    void triggerBarsAndStopAction();
    void couplingIsQueuedAndEveryStartSetsDc();
    void rangeChangeQueuesAndRescales();
    void highSideCurrentModeAndBack();
    void currentRangeIsQueued();
    void startUpPictures();
    void captureIsPlottedWithItsTimeAxis();
    void heightOffsetAndClearButtons();
    void chartZoomsAndPansHorizontally();
    void gpioCirclesAndMeters();
    void gpioCommands();
    void liveAdcValues();
    void serialStatusLabel();
    void timeCursors();
    void levelCursorsFollowTheMode();
    void calibrationWindowIsShownOnTop();
};

void MainWindowTest::firstStartShowsDefaultsAndCloseWritesEveryKey() {
    Program p;
    QVERIFY(!QFile::exists(p.IniPath()));
    QCOMPARE(p.Get<QComboBox>("ComboBoxCommPort")->currentIndex(), 2);
    QCOMPARE(p.Get<QComboBox>("ComboBoxCommPort")->currentText(), QStringLiteral("2-USB"));
    QCOMPARE(p.Get<QLineEdit>("EditVantrelIPAddr")->text(), QStringLiteral("192.168.1.211"));
    QCOMPARE(p.Get<QLineEdit>("EditScanPort")->text(), QStringLiteral("30010"));
    QCOMPARE(p.Get<QLineEdit>("RichEditFileName")->text(), QString());
    QCOMPARE(p.Get<QLineEdit>("EditLua1")->text(), QStringLiteral("test_gpio()"));
    QCOMPARE(p.Get<QLineEdit>("EditLuaNote1")->text(), QStringLiteral("test_gpio()"));
    QCOMPARE(p.Get<QLineEdit>("EditLua8")->text(), QStringLiteral("test_func8()"));
    QCOMPARE(p.Get<QLineEdit>("EditLuaNote8")->text(), QStringLiteral("test_func8()"));
    QCOMPARE(p.Get<QLineEdit>("EditLua9")->text(), QString());
    QCOMPARE(p.Get<QLineEdit>("EditLuaNote16")->text(), QString());

    p.form->close();
    QVERIFY(QFile::exists(p.IniPath()));
    const QSettings ini(p.IniPath(), QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("Main/CommInterface")).toInt(), 2);
    QCOMPARE(ini.value(QStringLiteral("Main/IPAddr")).toString(), QStringLiteral("192.168.1.211"));
    QCOMPARE(ini.value(QStringLiteral("Main/UDPPort")).toInt(), 30010);
    QCOMPARE(ini.value(QStringLiteral("Main/SerialPortNo")).toInt(), 1);
    QVERIFY(ini.contains(QStringLiteral("Lua/FileName1")));
    QCOMPARE(ini.value(QStringLiteral("Lua/FileName1")).toString(), QString());
    QStringList keys = {QStringLiteral("Main/CommInterface"), QStringLiteral("Main/IPAddr"),
                        QStringLiteral("Main/UDPPort"), QStringLiteral("Main/SerialPortNo"),
                        QStringLiteral("Lua/FileName1")};
    const char* const defaults[] = {"test_gpio()",   "test_ledout()", "test_swd()",
                                    "test_analog()", "test_func5()",  "test_func6()",
                                    "test_func7()",  "test_func8()"};
    for (int n = 1; n <= 16; ++n) {
        const QString expected = n <= 8 ? QString::fromLatin1(defaults[n - 1]) : QString();
        for (const char* prefix : {"Lua/LuaCmd", "Lua/LuaNote"}) {
            const QString key = QLatin1String(prefix) + QString::number(n);
            QVERIFY2(ini.contains(key), qPrintable(key));
            QCOMPARE(ini.value(key).toString(), expected);
            keys << key;
        }
    }
    QCOMPARE(keys.size(), 37);
    // The keys later features added, written with the rest, and nothing else.
    QCOMPARE(ini.value(QStringLiteral("Main/BroadcastAddr")).toString(),
             QStringLiteral("255.255.255.255"));
    QCOMPARE(ini.value(QStringLiteral("Lua/ListenPort")).toInt(), 777);
    keys << QStringLiteral("Main/BroadcastAddr") << QStringLiteral("Main/SerialPortPath")
         << QStringLiteral("Lua/ListenPort");
    QStringList written = ini.allKeys();
    written.sort();
    keys.sort();
    QCOMPARE(written, keys);
}

void MainWindowTest::interfaceOutsideItsRangeIsReadAsUsb() {
    for (const int stored : {7, -1}) {
        Program p([stored](QSettings& ini) {
            ini.setValue(QStringLiteral("Main/CommInterface"), stored);
            ini.setValue(QStringLiteral("Main/UDPPort"), 1234);
        });
        QCOMPARE(p.Get<QComboBox>("ComboBoxCommPort")->currentIndex(), 2);
        QCOMPARE(p.link.inbox.Settings().commInterface, 2);
        // The port in use is the edit's, whatever the file holds.
        QCOMPARE(p.Get<QLineEdit>("EditScanPort")->text(), QStringLiteral("30010"));
        p.form->close();
        const QSettings ini(p.IniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Main/CommInterface")).toInt(), 2);
        QCOMPARE(ini.value(QStringLiteral("Main/UDPPort")).toInt(), 1234);
    }
}

void MainWindowTest::textsTypedInTheWindowSurviveARestart() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.ini"));
    {
        TLinkShared link;
        TForm1 form(link, path);
        form.findChild<QLineEdit*>(QStringLiteral("EditLuaNote3"))
            ->setText(QStringLiteral("测试GPIO功能"));
        form.findChild<QLineEdit*>(QStringLiteral("EditLua12"))->setText(QStringLiteral("a(1,2)"));
        form.findChild<QLineEdit*>(QStringLiteral("EditVantrelIPAddr"))
            ->setText(QStringLiteral("10.1.2.3"));
        form.findChild<QComboBox*>(QStringLiteral("ComboBoxCommPort"))->setCurrentIndex(1);
        form.close();
    }
    {
        // Edited by hand between the runs, as users do.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray text = file.readAll();
        QVERIFY(text.contains("\nFileName1=\n"));
        text.replace("\nFileName1=\n", QStringLiteral("\nFileName1=/gone/测试.lua\n").toUtf8());
        QVERIFY(file.resize(0));
        QCOMPARE(file.write(text), text.size());
    }
    TLinkShared link;
    TForm1 form(link, path);
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("EditLuaNote3"))->text(),
             QStringLiteral("测试GPIO功能"));
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("EditLua12"))->text(),
             QStringLiteral("a(1,2)"));
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("RichEditFileName"))->text(),
             QStringLiteral("/gone/测试.lua"));
    QCOMPARE(form.findChild<QComboBox*>(QStringLiteral("ComboBoxCommPort"))->currentIndex(), 1);
    QCOMPARE(link.inbox.Settings().ipAddress, QStringLiteral("10.1.2.3"));
}

void MainWindowTest::windowLayout() {
    Program p;
    QCOMPARE(p.form->windowTitle(), QStringLiteral("Vantrel多功能开发工具"));
    auto* pages = p.Get<QTabWidget>("PageControl1");
    QCOMPARE(pages->count(), 4);
    QCOMPARE(pages->currentIndex(), 0);
    const QStringList titles = {QStringLiteral("示波器"), QStringLiteral("逻辑分析仪"),
                                QStringLiteral("Lua小程序"), QStringLiteral("系统设置")};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(pages->tabText(i), titles[i]);
    }
    QStringList panels;
    for (const QLabel* l : p.form->statusBar()->findChildren<QLabel*>()) {
        panels << l->text();
    }
    QVERIFY(panels.contains(QStringLiteral("联机状态：")));
    QVERIFY(panels.contains(QStringLiteral("版本：V0.3 ,  2020-03-15")));
    QCOMPARE(p.Get<QAction>("N9")->text(), QStringLiteral("操作说明"));
    QCOMPARE(p.Get<QAction>("N10")->text(), QStringLiteral("开源网址"));
    QCOMPARE(p.Get<QLabel>("LabelPort")->text(), QStringLiteral("------"));
    QVERIFY(p.Get<QCheckBox>("CheckBoxEnCH1")->isChecked());
    QVERIFY(!p.Get<QCheckBox>("CheckBoxEnCH2")->isEnabled());
    QCOMPARE(p.Get<QComboBox>("ComboBoxFreq")->currentText(), QStringLiteral("1M"));
    QCOMPARE(p.Get<QComboBox>("ComboBoxFreq")->count(), 17);
    QCOMPARE(p.Get<QComboBox>("ComboBoxSampleSize")->currentText(), QStringLiteral("1K"));
    // The start-up selects the widest range of both channels.
    QVERIFY(p.Get<QRadioButton>("Radio_CH1Gain_0")->isChecked());
    QVERIFY(p.Get<QRadioButton>("Radio_CH2Gain_0")->isChecked());
}

void MainWindowTest::linkSettingsFollowTheControls() {
    Program p;
    p.Get<QComboBox>("ComboBoxCommPort")->setCurrentIndex(0);
    p.Get<QLineEdit>("EditVantrelIPAddr")->setText(QStringLiteral("127.0.0.9"));
    p.Get<QLineEdit>("EditScanPort")->setText(QStringLiteral("31234"));
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(true);
    p.Get<QComboBox>("ComboBoxSampleSize")->setCurrentIndex(3);
    p.Get<QCheckBox>("CheckBoxAutoUpgrade")->setChecked(true);
    const vantrel::LinkSettings s = p.link.inbox.Settings();
    QCOMPARE(s.commInterface, 0);
    QCOMPARE(s.ipAddress, QStringLiteral("127.0.0.9"));
    QCOMPARE(s.portText, QStringLiteral("31234"));
    QVERIFY(s.autoRefresh);
    QCOMPARE(s.depthIndex, 3);
    QVERIFY(s.batchUpgrade);
    QCOMPARE(s.broadcastAddress, QStringLiteral("255.255.255.255"));
}

void MainWindowTest::startActionSendsTheSixteenWords() {
    Program p;
    QTest::mouseClick(p.Get<QRadioButton>("Radio_CH1Gain_3"), Qt::LeftButton);
    QTest::mouseClick(p.Get<QRadioButton>("Radio_CH2Gain_5"), Qt::LeftButton);
    p.Get<QComboBox>("ComboBoxFreq")->setCurrentIndex(13);
    p.Get<QComboBox>("ComboBoxSampleSize")->setCurrentIndex(4);
    p.Get<QScrollBar>("ScrollBarTrigLevel")->setValue(1000);
    p.Get<QScrollBar>("ScrollBarTrigPos")->setValue(20);
    p.Get<QComboBox>("ComboBoxTrigMode")->setCurrentIndex(1);
    p.Get<QComboBox>("ComboBoxTrigChan")->setCurrentIndex(1);
    p.Get<QComboBox>("ComboBoxTrigEdge")->setCurrentIndex(0);
    p.DrainTasks();

    QTest::mouseClick(p.Get<QPushButton>("ButtonStartDSO"), Qt::LeftButton);
    const std::vector<vantrel::AtOnceFrame> frames = p.Frames();
    QCOMPARE(frames.size(), std::size_t{1});
    const std::vector<std::uint16_t> expected = {0, 1,    1,  3, 5, 0, 0, 13,
                                                 4, 1000, 20, 1, 1, 0, 3, 1};
    QCOMPARE(WriteWords(frames[0], reg::kCaptureSettingsBlock), expected);
    // Sent at once, not through the queue.
    QVERIFY(!p.link.inbox.TaskPending());
}

void MainWindowTest::triggerBarsAndStopAction() {
    Program p;
    p.Get<QScrollBar>("ScrollBarTrigLevel")->setValue(65535);
    QCOMPARE(p.Get<QLabel>("LabelTrigLevel")->text(), QStringLiteral("65535"));
    std::vector<vantrel::AtOnceFrame> frames = p.Frames();
    QCOMPARE(frames.size(), std::size_t{1});
    QCOMPARE(WriteWords(frames[0], reg::kCaptureSettingsBlock).at(9), std::uint16_t{0xFFFF});

    p.Get<QScrollBar>("ScrollBarTrigPos")->setValue(100);
    QCOMPARE(p.Get<QLabel>("LabelTrigPos")->text(), QStringLiteral("100"));
    frames = p.Frames();
    QCOMPARE(frames.size(), std::size_t{1});
    QCOMPARE(WriteWords(frames[0], reg::kCaptureSettingsBlock).at(10), std::uint16_t{100});

    QTest::mouseClick(p.Get<QPushButton>("ButtonStopDSO"), Qt::LeftButton);
    frames = p.Frames();
    QCOMPARE(frames.size(), std::size_t{1});
    std::uint8_t expected[8];
    QCOMPARE(vantrel::frame::BuildWriteRegister(expected, reg::kRunFlag, 0), std::size_t{8});
    QCOMPARE(frames[0].length, std::uint16_t{8});
    QVERIFY(std::equal(expected, expected + 8, frames[0].bytes.begin()));
}

void MainWindowTest::couplingIsQueuedAndEveryStartSetsDc() {
    Program p;
    const struct {
        const char* button;
        std::uint16_t reg;
        std::uint16_t value;
    } cases[] = {{"Button22", reg::kCh1Coupling, 0},
                 {"Button23", reg::kCh1Coupling, 1},
                 {"Button29", reg::kCh2Coupling, 0},
                 {"Button24", reg::kCh2Coupling, 1}};
    for (const auto& c : cases) {
        QTest::mouseClick(p.Get<QPushButton>(c.button), Qt::LeftButton);
        const auto task = p.Task();
        QVERIFY(task.has_value());
        QCOMPARE(task->QueuedTaskCode, vantrel::kTaskWriteSingle);
        QCOMPARE(task->QueuedRegister, c.reg);
        QCOMPARE(task->QueuedValue, c.value);
    }
    QTest::mouseClick(p.Get<QPushButton>("Button22"), Qt::LeftButton);
    p.Get<QScrollBar>("ScrollBarTrigLevel")->setValue(100);
    QCOMPARE(p.Task()->QueuedValue, std::uint16_t{0});
    const std::vector<std::uint16_t> words =
        WriteWords(p.Frames().at(0), reg::kCaptureSettingsBlock);
    QCOMPARE(words.at(1), std::uint16_t{1});
    QCOMPARE(words.at(2), std::uint16_t{1});
}

void MainWindowTest::rangeChangeQueuesAndRescales() {
    Program p;
    QCustomPlot* chart = p.Chart1();
    ExpectRange(chart->yAxis->range(), -14, 14);
    ExpectRange(chart->yAxis2->range(), -14, 14);

    QTest::mouseClick(p.Get<QRadioButton>("Radio_CH1Gain_3"), Qt::LeftButton);
    auto task = p.Task();
    QVERIFY(task.has_value());
    QCOMPARE(task->QueuedRegister, reg::kCh1Range);
    QCOMPARE(task->QueuedValue, std::uint16_t{3});
    ExpectRange(chart->yAxis->range(), -1.6, 1.6);

    QTest::mouseClick(p.Get<QRadioButton>("Radio_CH2Gain_1"), Qt::LeftButton);
    task = p.Task();
    QCOMPARE(task->QueuedRegister, reg::kCh2Range);
    QCOMPARE(task->QueuedValue, std::uint16_t{1});
    ExpectRange(chart->yAxis2->range(), -6.4, 6.4);

    p.Get<QScrollBar>("CH1_Offset")->setValue(60);
    QTest::mouseClick(p.Get<QRadioButton>("Radio_CH1Gain_0"), Qt::LeftButton);
    ExpectRange(chart->yAxis->range(), -11.2, 16.8);
}

void MainWindowTest::highSideCurrentModeAndBack() {
    Program p;
    QCustomPlot* chart = p.Chart1();
    QTest::mouseClick(p.Get<QRadioButton>("Radio_CH1Gain_2"), Qt::LeftButton);
    QTest::mouseClick(p.Get<QRadioButton>("Radio_CH2Gain_4"), Qt::LeftButton);
    p.Get<QComboBox>("ComboBoxCurrGain")->setCurrentIndex(1);
    p.DrainTasks();

    p.Get<QComboBox>("ComboBoxDSO_Mode")->setCurrentIndex(1);
    ExpectRange(chart->yAxis->range(), -10, 1500);
    QCOMPARE(chart->yAxis->label(), QStringLiteral("(mA)"));
    ExpectRange(chart->yAxis2->range(), -2, 36);
    QVERIFY(!p.Get<QGroupBox>("Radio_CH1Gain")->isEnabled());
    QVERIFY(!p.Get<QGroupBox>("Radio_CH2Gain")->isEnabled());
    QVERIFY(!p.Task().has_value());
    std::vector<vantrel::AtOnceFrame> frames = p.Frames();
    QCOMPARE(frames.size(), std::size_t{1});
    QCOMPARE(WriteWords(frames[0], reg::kCaptureSettingsBlock).at(0), std::uint16_t{1});

    // The link takes queued tasks as they come, as the sequencer's idle step does.
    std::atomic<bool> stop{false};
    std::mutex m;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> taken;
    std::thread consumer([&] {
        vantrel::QueuedTask task;
        std::vector<std::uint8_t> file;
        while (!stop.load()) {
            if (p.link.inbox.TakeTask(task, file)) {
                std::lock_guard lock(m);
                taken.emplace_back(task.QueuedRegister, task.QueuedValue);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    const auto takenCount = [&] {
        std::lock_guard lock(m);
        return taken.size();
    };
    p.Get<QComboBox>("ComboBoxDSO_Mode")->setCurrentIndex(0);
    QTRY_VERIFY_WITH_TIMEOUT(takenCount() >= 2, 2000);
    stop = true;
    consumer.join();
    QCOMPARE(taken.size(), std::size_t{2});
    QCOMPARE(taken[0], std::make_pair(reg::kCh1Range, std::uint16_t{2}));
    QCOMPARE(taken[1], std::make_pair(reg::kCh2Range, std::uint16_t{4}));
    QVERIFY(p.Get<QGroupBox>("Radio_CH1Gain")->isEnabled());
    QVERIFY(p.Get<QGroupBox>("Radio_CH2Gain")->isEnabled());
    QCOMPARE(chart->yAxis->label(), QStringLiteral("(V)"));
    ExpectRange(chart->yAxis->range(), -3.2, 3.2);
    ExpectRange(chart->yAxis2->range(), -0.8, 0.8);
    frames = p.Frames();
    QCOMPARE(frames.size(), std::size_t{1});
    QCOMPARE(WriteWords(frames[0], reg::kCaptureSettingsBlock).at(0), std::uint16_t{0});
}

void MainWindowTest::currentRangeIsQueued() {
    Program p;
    p.Get<QComboBox>("ComboBoxCurrGain")->setCurrentIndex(1);
    auto task = p.Task();
    QCOMPARE(task->QueuedRegister, reg::kCurrentRange);
    QCOMPARE(task->QueuedValue, std::uint16_t{1});
    ExpectRange(p.Chart1()->yAxis->range(), -14, 14);  // voltage mode: axis untouched

    p.Get<QComboBox>("ComboBoxDSO_Mode")->setCurrentIndex(1);
    p.Get<QComboBox>("ComboBoxCurrGain")->setCurrentIndex(0);
    task = p.Task();
    QCOMPARE(task->QueuedValue, std::uint16_t{0});
    ExpectRange(p.Chart1()->yAxis->range(), -10, 150);

    // The rate is queued when an item is chosen, the depth when it changes.
    auto* freq = p.Get<QComboBox>("ComboBoxFreq");
    freq->setCurrentIndex(15);
    emit freq->activated(15);
    task = p.Task();
    QCOMPARE(task->QueuedRegister, reg::kSampleRate);
    QCOMPARE(task->QueuedValue, std::uint16_t{15});
    p.Get<QComboBox>("ComboBoxSampleSize")->setCurrentIndex(2);
    task = p.Task();
    QCOMPARE(task->QueuedRegister, reg::kSampleDepth);
    QCOMPARE(task->QueuedValue, std::uint16_t{2});
}

void MainWindowTest::startUpPictures() {
    Program p;
    QCustomPlot* chart = p.Chart1();
    QCPGraph* ch1 = chart->graph(0);
    QCPGraph* ch2 = chart->graph(1);
    QCOMPARE(ch1->name(), QStringLiteral("WaveCH1"));
    QCOMPARE(ch2->valueAxis(), chart->yAxis2);
    QCOMPARE(ch1->dataCount(), 1024);
    QCOMPARE(ch2->dataCount(), 1024);
    QCOMPARE(ch1->data()->at(64)->key, 64.0);
    QVERIFY(std::abs(ch1->data()->at(64)->value - 5) < 1e-4);
    QVERIFY(std::abs(ch1->data()->at(192)->value + 5) < 1e-4);
    QCOMPARE(ch2->data()->at(49)->value, -5.0);
    QCOMPARE(ch2->data()->at(50)->value, 5.0);
    QCOMPARE(ch2->data()->at(150)->value, 5.0);
    ExpectRange(chart->xAxis->range(), -100, 1200);
    QCOMPARE(chart->xAxis->label(), QStringLiteral("(us)"));
    QCOMPARE(chart->graphCount(), 6);
    for (int i = 2; i < 6; ++i) {
        QVERIFY(!chart->graph(i)->visible());
    }

    auto* logic = p.Get<QCustomPlot>("Chart2");
    QCOMPARE(logic->graphCount(), 14);
    for (int k = 0; k < 14; ++k) {
        QCPGraph* g = logic->graph(k);
        QCOMPARE(g->name(), QStringLiteral("D%1").arg(k));
        QCOMPARE(g->dataCount(), 4096);
        const int period = k + 2;
        for (const int i : {0, 1, period / 2, period, period + period / 2, 4095}) {
            const double lane = 13 - k;
            const double expected = i % period == period / 2 ? lane + 0.2 : lane + 0.8;
            QCOMPARE(g->data()->at(i)->value, expected);
        }
    }
    QVERIFY(logic->yAxis->rangeReversed());
    ExpectRange(logic->yAxis->range(), 0, 13.8);
    ExpectRange(logic->xAxis->range(), -100, 1200);
}

void MainWindowTest::captureIsPlottedWithItsTimeAxis() {
    Program p;
    p.Get<QComboBox>("ComboBoxFreq")->setCurrentIndex(13);  // "2M"
    std::vector<float> ch1(reg::kWaveBufferSamples), ch2(reg::kWaveBufferSamples);
    for (int i = 0; i < 1024; ++i) {
        ch1[static_cast<std::size_t>(i)] = -2.5F + 2.0F * static_cast<float>(i) / 1023.0F;
        ch2[static_cast<std::size_t>(i)] = static_cast<float>(i);
    }
    p.link.capture.Publish(ch1, ch2, 1024);
    int plotted = 0;
    connect(p.form.get(), &TForm1::CapturePlotted, [&plotted] { ++plotted; });
    // The display timer takes it within its 10 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!p.link.capture.WaveReady(), 1000);
    QCOMPARE(plotted, 1);

    const QCPGraph* s1 = p.Chart1()->graph(0);
    const QCPGraph* s2 = p.Chart1()->graph(1);
    QCOMPARE(s1->dataCount(), 1024);
    QCOMPARE(s2->dataCount(), 1024);
    QCOMPARE(s1->data()->at(1)->key, 0.5);
    QCOMPARE(s1->data()->at(1023)->key, 511.5);
    QCOMPARE(s1->data()->at(1023)->value, static_cast<double>(ch1[1023]));
    QCOMPARE(s2->data()->at(700)->value, 700.0);
    QCOMPARE(p.Get<QLabel>("LabelMin1")->text(), QStringLiteral("-2.500"));
    QCOMPARE(p.Get<QLabel>("LabelMax1")->text(), QStringLiteral("-0.500"));
    QCOMPARE(p.Get<QLabel>("LabelMin2")->text(), QStringLiteral("0.000"));
    QCOMPARE(p.Get<QLabel>("LabelMax2")->text(), QStringLiteral("1023.000"));

    // The next capture at "100": 10000 µs a sample, the depth chosen now.
    p.Get<QComboBox>("ComboBoxFreq")->setCurrentIndex(0);
    p.Get<QComboBox>("ComboBoxSampleSize")->setCurrentIndex(1);
    p.link.capture.Publish(ch1, ch2, 2048);
    QTRY_VERIFY_WITH_TIMEOUT(!p.link.capture.WaveReady(), 1000);
    QCOMPARE(s1->dataCount(), 2048);
    QCOMPARE(s1->data()->at(3)->key, 30000.0);
    QCOMPARE(p.Get<QLabel>("LabelMax1")->text(), QStringLiteral("0.000"));  // samples past 1023
    QCOMPARE(plotted, 2);
}

void MainWindowTest::heightOffsetAndClearButtons() {
    Program p;
    QCustomPlot* chart = p.Chart1();
    QTest::mouseClick(p.Get<QPushButton>("Button30"), Qt::LeftButton);  // 高度+
    ExpectRange(chart->yAxis->range(), -9, 9);
    QTest::mouseClick(p.Get<QPushButton>("Button6"), Qt::LeftButton);  // 原始大小
    ExpectRange(chart->yAxis->range(), -10, 10);
    QTest::mouseClick(p.Get<QPushButton>("Button31"), Qt::LeftButton);  // 高度-
    ExpectRange(chart->yAxis->range(), -11, 11);
    QTest::mouseClick(p.Get<QPushButton>("Button6"), Qt::LeftButton);
    for (int i = 0; i < 25; ++i) {
        QTest::mouseClick(p.Get<QPushButton>("Button30"), Qt::LeftButton);
    }
    QVERIFY(std::abs(chart->yAxis->range().upper - 0.199999928) < 1e-7);

    QTest::mouseClick(p.Get<QPushButton>("Button6"), Qt::LeftButton);
    p.Get<QScrollBar>("CH1_Offset")->setValue(25);
    ExpectRange(chart->yAxis->range(), -15, 5);
    p.Get<QScrollBar>("CH2_Offset")->setValue(75);
    ExpectRange(chart->yAxis2->range(), -7, 21);  // span 28 of "±13.8V", up by a quarter

    // "高度自适应" fits the CH1 axis to the trace.
    QTest::mouseClick(p.Get<QPushButton>("Button5"), Qt::LeftButton);
    QVERIFY(chart->yAxis->range().lower > -5.01 && chart->yAxis->range().lower < -4.99);
    QVERIFY(chart->yAxis->range().upper < 5.01 && chart->yAxis->range().upper > 4.99);

    QTest::mouseClick(p.Get<QPushButton>("Button7"), Qt::LeftButton);  // 清屏
    QCOMPARE(chart->graph(0)->dataCount(), 0);
    QCOMPARE(chart->graph(1)->dataCount(), 0);
    std::vector<float> samples(reg::kWaveBufferSamples, 1.0F);
    p.link.capture.Publish(samples, samples, 1024);
    QTRY_COMPARE_WITH_TIMEOUT(chart->graph(0)->dataCount(), 1024, 1000);
}

void MainWindowTest::chartZoomsAndPansHorizontally() {
    Program p;
    QCustomPlot* chart = p.Chart1();
    chart->replot();
    const QCPRange home = chart->xAxis->range();
    const QCPRange level = chart->yAxis->range();
    const QRect r = chart->axisRect()->rect();
    const QPoint a(r.left() + 100, r.center().y());
    const QPoint b(r.left() + 300, r.center().y() + 40);
    const double x0 = chart->xAxis->pixelToCoord(a.x());
    const double x1 = chart->xAxis->pixelToCoord(b.x());

    // Right button, left to right: zoom into the stretch.
    QTest::mousePress(chart, Qt::RightButton, {}, a);
    QTest::mouseMove(chart, b);
    QTest::mouseRelease(chart, Qt::RightButton, {}, b);
    ExpectRange(chart->xAxis->range(), x0, x1);
    ExpectRange(chart->yAxis->range(), level.lower, level.upper);

    // Left button: pan along the time axis only.
    chart->replot();
    const double perPixel = chart->xAxis->range().size() / r.width();
    QTest::mousePress(chart, Qt::LeftButton, {}, b);
    QTest::mouseMove(chart, b - QPoint(50, 30));
    QTest::mouseRelease(chart, Qt::LeftButton, {}, b - QPoint(50, 30));
    ExpectRange(chart->xAxis->range(), x0 + 50 * perPixel, x1 + 50 * perPixel);
    ExpectRange(chart->yAxis->range(), level.lower, level.upper);

    // Right button, right to left: back to the span before the zoom.
    QTest::mousePress(chart, Qt::RightButton, {}, b);
    QTest::mouseMove(chart, a);
    QTest::mouseRelease(chart, Qt::RightButton, {}, a);
    ExpectRange(chart->xAxis->range(), home.lower, home.upper);
}

void MainWindowTest::gpioCirclesAndMeters() {
    Program p;
    const QColor red(255, 0, 0), gray(128, 128, 128);
    for (const std::uint16_t high : {std::uint16_t{0}, std::uint16_t{0xFC00}}) {
        const auto frame = GpioMeterFrame(high | 0x0201, 0x0004, 1.5F);
        const auto block = vantrel::readings::DecodeGpioMeterBlock(frame.data(), frame.size());
        QVERIFY(block.has_value());
        p.form->ShowGpioMeterBlock(*block);
        for (int n = 0; n < 10; ++n) {
            const QColor x =
                p.form->findChild<TShape*>(QStringLiteral("ShapeX%1").arg(n))->BrushColor();
            const QColor y =
                p.form->findChild<TShape*>(QStringLiteral("ShapeY%1").arg(n))->BrushColor();
            QCOMPARE(x, (n == 0 || n == 9) ? red : gray);
            QCOMPARE(y, n == 2 ? red : gray);
        }
    }
    QCOMPARE(p.Get<QLabel>("LabelCH1_Volt")->text(), QStringLiteral("   1.500V"));
    QCOMPARE(p.Get<QLabel>("LabelCH2_Volt")->text(), QStringLiteral("   1.000V"));
    QCOMPARE(p.Get<QLabel>("LabelLoad_Curr")->text(), QStringLiteral("    3.00mA"));
    QCOMPARE(p.Get<QLabel>("LabelNTC_Res")->text(), QStringLiteral("   6.000KΩ"));
    QCOMPARE(p.Get<QLabel>("LabelNTC_Temp")->text(), QStringLiteral("    7.00℃"));
}

void MainWindowTest::gpioCommands() {
    Program p;
    auto* d9 = p.Get<QCheckBox>("CheckBoxD9");
    QTest::mouseClick(d9, Qt::LeftButton);
    auto task = p.Task();
    QCOMPARE(task->QueuedTaskCode, vantrel::kTaskWriteSingle);
    QCOMPARE(task->QueuedRegister, std::uint16_t{0x0149});
    QCOMPARE(task->QueuedValue, std::uint16_t{1});
    QTest::mouseClick(d9, Qt::LeftButton);
    QCOMPARE(p.Task()->QueuedValue, std::uint16_t{0});

    auto* y3 = p.Get<QToolButton>("SpeedButtonY3");
    for (const std::uint16_t state : {std::uint16_t{1}, std::uint16_t{0}}) {
        QTest::mouseClick(y3, Qt::LeftButton);
        task = p.Task();
        QCOMPARE(task->QueuedTaskCode, vantrel::kTaskWriteCoils);
        QCOMPARE(task->QueuedRegister, std::uint16_t{3});
        QCOMPARE(task->QueuedCount, std::uint16_t{1});
        QCOMPARE(task->QueuedWords[0], state);
        QCOMPARE(y3->property("Tag").toInt(), int{state});
    }

    // Two clicks before the link takes the first: only the second goes.
    QTest::mouseClick(p.Get<QCheckBox>("CheckBoxD0"), Qt::LeftButton);
    QTest::mouseClick(p.Get<QToolButton>("SpeedButtonY0"), Qt::LeftButton);
    task = p.Task();
    QCOMPARE(task->QueuedTaskCode, vantrel::kTaskWriteCoils);
    QVERIFY(!p.Task().has_value());
}

void MainWindowTest::liveAdcValues() {
    Program p;
    QCOMPARE(p.form->LiveAdcValues()[0], 0.0F);
    const vantrel::readings::AdcValues values = {1.0F, 2.0F, 3.0F, 4.0F, 5.0F, 6.0F, 32767.5F};
    p.form->ShowAdcBlock(values);
    QCOMPARE(p.form->LiveAdcValues(), values);
    QCOMPARE(p.Get<QLabel>("LabelCH1_Adc")->text(), QStringLiteral("     1.0"));
    QCOMPARE(p.Get<QLabel>("LabelNTC_Adc")->text(), QStringLiteral(" 32767.5"));
}

void MainWindowTest::serialStatusLabel() {
    Program p([](QSettings& ini) { ini.setValue(QStringLiteral("Main/SerialPortNo"), 3); });
    vantrel::SerialStatus open;
    open.open = true;
    open.portName = QStringLiteral("/dev/ttyACM2");
    open.baudRate = 2000000;
    open.parity = 0;
    p.form->ShowSerialState(open);
    QCOMPARE(p.Get<QLabel>("LabelPort")->text(),
             QStringLiteral("当前串口已打开:/dev/ttyACM2 波特率: 2000000   奇偶校验: 无校验"));

    vantrel::SerialStatus failed;
    failed.error = QStringLiteral("No such file or directory");
    p.form->ShowSerialState(failed);
    QCOMPARE(p.Get<QLabel>("LabelPort")->text(),
             QStringLiteral("当前串口已关闭:/dev/ttyACM2 波特率: 2000000   奇偶校验: 无校验"));
    auto* box = p.form->findChild<QMessageBox*>(QStringLiteral("SerialErrorBox"));
    QVERIFY(box != nullptr);
    QCOMPARE(box->text(), failed.error);
    box->close();

    // The port number goes back to the file unchanged.
    p.form->close();
    QCOMPARE(QSettings(p.IniPath(), QSettings::IniFormat)
                 .value(QStringLiteral("Main/SerialPortNo"))
                 .toInt(),
             3);
}

void MainWindowTest::timeCursors() {
    Program p;
    QCustomPlot* chart = p.Chart1();
    PixelExactAxes(chart);
    auto* t1 = p.Get<QLabel>("LabelT1");
    auto* t2 = p.Get<QLabel>("LabelT2");

    // Nothing fixed yet: both at 0.
    QTest::mouseClick(chart, Qt::LeftButton, {}, At(chart, 40, 40));
    QCOMPARE(p.Get<QLabel>("LabelT2T1Diff")->text(), QStringLiteral("0us"));
    QCOMPARE(p.Get<QLabel>("LabelT2T1Freq")->text(), QStringLiteral("0.000Hz"));

    QTest::mouseClick(t1, Qt::LeftButton);
    QCOMPARE(t1->property("Tag").toInt(), 1);
    QTest::mouseMove(chart, At(chart, 100, 50));
    QCOMPARE(chart->graph(2)->data()->at(0)->key, 100.0);  // the T1 line follows the mouse
    QCOMPARE(chart->graph(2)->data()->at(1)->value, 100.0);
    QCOMPARE(p.Get<QLabel>("LabelNow1")->text(), QStringLiteral("50.000"));
    QTest::mouseClick(chart, Qt::LeftButton, {}, At(chart, 100, 50));
    QCOMPARE(t1->property("Tag").toInt(), 0);

    QTest::mouseClick(t2, Qt::LeftButton);
    // A right click refreshes the labels but fixes nothing.
    QTest::mouseClick(chart, Qt::RightButton, {}, At(chart, 200, 50));
    QCOMPARE(t2->property("Tag").toInt(), 1);
    QCOMPARE(p.Get<QLabel>("LabelT2T1Diff")->text(), QStringLiteral("-100us"));
    QTest::mouseClick(chart, Qt::LeftButton, {}, At(chart, 350, 50));
    QCOMPARE(p.Get<QLabel>("LabelT2T1Diff")->text(), QStringLiteral("250us"));
    QCOMPARE(p.Get<QLabel>("LabelT2T1Freq")->text(), QStringLiteral("4000.000Hz"));

    // Both armed, one click fixes both at the same place.
    QTest::mouseClick(t1, Qt::LeftButton);
    QTest::mouseClick(t2, Qt::LeftButton);
    QTest::mouseClick(chart, Qt::LeftButton, {}, At(chart, 120, 50));
    QCOMPARE(p.Get<QLabel>("LabelT2T1Diff")->text(), QStringLiteral("0us"));
    QCOMPARE(p.Get<QLabel>("LabelT2T1Freq")->text(), QStringLiteral("0.000Hz"));
}

void MainWindowTest::levelCursorsFollowTheMode() {
    Program p;
    QCustomPlot* chart = p.Chart1();
    p.Get<QComboBox>("ComboBoxDSO_Mode")->setCurrentIndex(1);
    PixelExactAxes(chart);
    QTest::mouseClick(p.Get<QLabel>("LabelY1"), Qt::LeftButton);
    QTest::mouseClick(chart, Qt::LeftButton, {}, At(chart, 30, 120));
    QTest::mouseClick(p.Get<QLabel>("LabelY2"), Qt::LeftButton);
    QTest::mouseMove(chart, At(chart, 30, 20));
    QCOMPARE(chart->graph(5)->data()->at(0)->value, 20.0);
    QTest::mouseClick(chart, Qt::LeftButton, {}, At(chart, 30, 20));
    QCOMPARE(p.Get<QLabel>("LabelCh1Diff")->text(), QStringLiteral("100.000mA"));
    QCOMPARE(p.Get<QLabel>("LabelCh2Diff")->text(), QStringLiteral("100.000V"));

    p.Get<QComboBox>("ComboBoxDSO_Mode")->setCurrentIndex(0);
    QTest::mouseClick(chart, Qt::RightButton, {}, At(chart, 30, 20));
    QCOMPARE(p.Get<QLabel>("LabelCh1Diff")->text(), QStringLiteral("100.000V"));

    // The multi-channel mode leaves the level labels as they were.
    p.Get<QComboBox>("ComboBoxDSO_Mode")->setCurrentIndex(2);
    PixelExactAxes(chart);
    QTest::mouseClick(p.Get<QLabel>("LabelY1"), Qt::LeftButton);
    QTest::mouseClick(chart, Qt::LeftButton, {}, At(chart, 30, 70));
    QCOMPARE(p.Get<QLabel>("LabelCh1Diff")->text(), QStringLiteral("100.000V"));
}

void MainWindowTest::calibrationWindowIsShownOnTop() {
    Program p;
    TFormCalib calib;
    p.form->SetCalibForm(&calib);
    QVERIFY(!calib.isVisible());
    QTest::mouseClick(p.Get<QPushButton>("Button20"), Qt::LeftButton);
    QVERIFY(calib.isVisible());
    QVERIFY(calib.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(calib.windowTitle(), QStringLiteral("模拟量校准"));
    calib.AddLogLine(QStringLiteral("执行异常 0x2"));
    QVERIFY(calib.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))
                ->toPlainText()
                .endsWith(QStringLiteral("Memo1\n执行异常 0x2")));
    calib.close();  // closing only hides it
    QVERIFY(!calib.isVisible());
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
