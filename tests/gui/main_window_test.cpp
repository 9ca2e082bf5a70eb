// The main window as a whole: its start-up from app.ini and its close, its
// layout, the link settings it publishes, the calibration window it shows
// and its log boxes.

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>

#include "log_box.h"
#include "support/program_fixture.h"

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void firstStartShowsDefaultsAndCloseWritesEveryKey();
    void interfaceOutsideItsRangeIsReadAsUsb();
    void textsTypedInTheWindowSurviveARestart();
    void windowLayout();
    void linkSettingsFollowTheControls();
    void calibrationWindowIsShownOnTop();
    void logLinesReachTheirBoxWhichKeepsItsLastLines();
};

// Covers the two halves of a first run: with no file the window falls back to built-in defaults,
// and close() then writes those defaults out. The file must still be absent after construction, so
// starting alone writes nothing.
void MainWindowTest::firstStartShowsDefaultsAndCloseWritesEveryKey() {
    WindowFixture p;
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
    // A missing key also reads back as an empty string, so contains() is needed to show that the
    // empty file name was really written.
    QVERIFY(ini.contains(QStringLiteral("Lua/FileName1")));
    QCOMPARE(ini.value(QStringLiteral("Lua/FileName1")).toString(), QString());
    QStringList keys = {QStringLiteral("Main/CommInterface"), QStringLiteral("Main/IPAddr"),
                        QStringLiteral("Main/UDPPort"), QStringLiteral("Main/SerialPortNo"),
                        QStringLiteral("Lua/FileName1")};
    // Defaults of the first eight slots, shared by the command and its note. Slots 9 to 16 have
    // none.
    const char* const defaults[] = {"test_gpio()",   "test_ledout()", "test_swd()",
                                    "test_analog()", "test_func5()",  "test_func6()",
                                    "test_func7()",  "test_func8()"};
    // Slot numbers in the keys start at 1 and the array at 0: n = 8 expects defaults[7],
    // "test_func8()", while n = 9 expects an empty text whose key must exist all the same.
    for (int n = 1; n <= 16; ++n) {
        const QString expected = n <= 8 ? QString::fromLatin1(defaults[n - 1]) : QString();
        for (const char* prefix : {"Lua/LuaCmd", "Lua/LuaNote"}) {
            const QString key = QLatin1String(prefix) + QString::number(n);
            QVERIFY2(ini.contains(key), qPrintable(key));
            QCOMPARE(ini.value(key).toString(), expected);
            keys << key;
        }
    }
    // Five single keys plus 16 slots with two keys each: 5 + 32 = 37. This guards the list built
    // here, not the file.
    QCOMPARE(keys.size(), 37);
    // The keys later features added, written with the rest, and nothing else.
    QCOMPARE(ini.value(QStringLiteral("Main/BroadcastAddr")).toString(),
             QStringLiteral("255.255.255.255"));
    QCOMPARE(ini.value(QStringLiteral("Lua/ListenPort")).toInt(), 777);
    QCOMPARE(ini.value(QStringLiteral("Main/NoAnswerLimit")).toInt(), 5);
    keys << QStringLiteral("Main/BroadcastAddr") << QStringLiteral("Main/SerialPortPath")
         << QStringLiteral("Lua/ListenPort") << QStringLiteral("Main/NoAnswerLimit")
         << QStringLiteral("Main/Ch1Measurements") << QStringLiteral("Main/Ch2Measurements")
         << QStringLiteral("Main/SaveFolder") << QStringLiteral("Main/HistoryMeters")
         << QStringLiteral("Main/Language");
    // Both lists are sorted because allKeys() does not follow the order in which this test
    // collects the names. Comparing them whole fails on a missing key as well as on an extra one,
    // so a setting newly written at close has to be added to the list above.
    QStringList written = ini.allKeys();
    written.sort();
    keys.sort();
    QCOMPARE(written, keys);
}

// Tries one value above the range and one below it. The fallback to index 2 must show in the combo
// box, reach the link settings and replace the bad number in the file at close.
void MainWindowTest::interfaceOutsideItsRangeIsReadAsUsb() {
    for (const int stored : {7, -1}) {
        WindowFixture p([stored](QSettings& ini) {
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
        // The stored port survives the close untouched, although the edit showed 30010. A port
        // found in the file is neither shown nor overwritten by the edit's text.
        QCOMPARE(ini.value(QStringLiteral("Main/UDPPort")).toInt(), 1234);
    }
}

// Runs the window twice on one file. The inner scope destroys the first window and its link before
// the file is edited and the second window reads it.
void MainWindowTest::textsTypedInTheWindowSurviveARestart() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.ini"));
    {
        LinkShared link;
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
        // replace() does nothing when it finds no match, so the line is checked first. The
        // newlines on both sides make the pattern match the whole line, and only when its value is
        // empty.
        QVERIFY(text.contains("\nFileName1=\n"));
        text.replace("\nFileName1=\n", QStringLiteral("\nFileName1=/gone/测试.lua\n").toUtf8());
        // readAll() left the position at the end of the file. Without the cut to zero length, the
        // new text would follow the old one instead of replacing it.
        QVERIFY(file.resize(0));
        QCOMPARE(file.write(text), text.size());
    }
    LinkShared link;
    TForm1 form(link, path);
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("EditLuaNote3"))->text(),
             QStringLiteral("测试GPIO功能"));
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("EditLua12"))->text(),
             QStringLiteral("a(1,2)"));
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("RichEditFileName"))->text(),
             QStringLiteral("/gone/测试.lua"));
    QCOMPARE(form.findChild<QComboBox*>(QStringLiteral("ComboBoxCommPort"))->currentIndex(), 1);
    // The restored address must reach the link as well as the edit, without anyone touching a
    // control in the second run.
    QCOMPARE(link.inbox.Settings().ipAddress, QStringLiteral("10.1.2.3"));
}

// Pins the captions and initial states that the window shows when it starts without a settings
// file.
void MainWindowTest::windowLayout() {
    WindowFixture p;
    QCOMPARE(p.form->windowTitle(), QStringLiteral("Vantrel多功能开发工具"));
    auto* pages = p.Get<QTabWidget>("PageControl1");
    QCOMPARE(pages->count(), 5);
    QCOMPARE(pages->currentIndex(), 0);
    const QStringList titles = {QStringLiteral("示波器"), QStringLiteral("逻辑分析仪"),
                                QStringLiteral("Lua小程序"), QStringLiteral("系统设置"),
                                QStringLiteral("生产")};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(pages->tabText(i), titles[i]);
    }
    QStringList panels;
    // The labels are collected and searched by text, so the test depends neither on their order
    // nor on how many the status bar has.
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
    // The configured port is in the settings from the start, so a batch
    // upgrade re-opens it without a press on "打开串口".
    WindowFixture p([](QSettings& ini) {
        ini.setValue(QStringLiteral("Main/SerialPortPath"), QStringLiteral("/dev/ttyVantrel7"));
    });
    QCOMPARE(p.link.inbox.Settings().serial.portName, QStringLiteral("/dev/ttyVantrel7"));
    QCOMPARE(p.link.inbox.Settings().serial.baudRate, 2000000);
    p.Get<QComboBox>("ComboBoxCommPort")->setCurrentIndex(0);
    p.Get<QLineEdit>("EditVantrelIPAddr")->setText(QStringLiteral("127.0.0.9"));
    p.Get<QLineEdit>("EditScanPort")->setText(QStringLiteral("31234"));
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(true);
    p.Get<QComboBox>("ComboBoxSampleSize")->setCurrentIndex(3);
    p.Get<QCheckBox>("CheckBoxAutoUpgrade")->setChecked(true);
    // Read once after all the changes and without any wait, so the window must have published each
    // one by the time its setter returned.
    const vantrel::LinkSettings s = p.link.inbox.Settings();
    QCOMPARE(s.commInterface, 0);
    QCOMPARE(s.ipAddress, QStringLiteral("127.0.0.9"));
    QCOMPARE(s.portText, QStringLiteral("31234"));
    QVERIFY(s.autoRefresh);
    QCOMPARE(s.depthIndex, 3);
    QVERIFY(s.batchUpgrade);
    // No control was changed for this one. It is the default, which must stay in place while the
    // other settings are published.
    QCOMPARE(s.broadcastAddress, QStringLiteral("255.255.255.255"));
}

void MainWindowTest::calibrationWindowIsShownOnTop() {
    WindowFixture p;
    // Declared after p because it is built on p's link and form, and is therefore destroyed before
    // them.
    TFormCalib calib(p.link, *p.form);
    p.form->SetCalibForm(&calib);
    QVERIFY(!calib.isVisible());
    QTest::mouseClick(p.Get<QPushButton>("Button20"), Qt::LeftButton);
    QVERIFY(calib.isVisible());
    QVERIFY(calib.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(calib.windowTitle(), QStringLiteral("模拟量校准"));
    // Connects the calibration window's log to the reports; the line reported next is expected in
    // its box as soon as Report() returns.
    calib.RegisterPages(p.reports);
    p.reports.Report(
        vantrel::report::LogLine{vantrel::LogTarget::Calib, QStringLiteral("执行异常 0x2")});
    // The box starts out with the text "Memo1", so the reported line must be added below it and
    // not replace it.
    QVERIFY(calib.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))
                ->toPlainText()
                .endsWith(QStringLiteral("Memo1\n执行异常 0x2")));
    calib.close();  // closing only hides it
    QVERIFY(!calib.isVisible());
}

void MainWindowTest::logLinesReachTheirBoxWhichKeepsItsLastLines() {
    WindowFixture p;
    TFormCalib calib(p.link, *p.form);
    calib.RegisterPages(p.reports);
    auto* memo1 = p.Get<QPlainTextEdit>("Memo1");
    auto* luaOut = p.Get<QPlainTextEdit>("MemoLuaOut");
    // Two boxes are named "Memo1", one in each window. This one has to be looked up in calib, as
    // p.Get gives the main window's.
    auto* calibLog = calib.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    QPlainTextEdit* const boxes[] = {memo1, luaOut, calibLog};
    using vantrel::LogTarget;
    namespace report = vantrel::report;
    // Pairs each way of reporting a line with the box it belongs to. There are four ways but three
    // boxes, since serial lines share the Lua output box.
    const struct {
        std::function<void(const QString&)> report;
        QPlainTextEdit* box;
    } cases[] = {
        {[&](const QString& t) {
             p.reports.Report(report::LogLine{LogTarget::Main, t});
         },
         memo1},
        {[&](const QString& t) {
             p.reports.Report(report::LogLine{LogTarget::LuaOut, t});
         },
         luaOut},
        {[&](const QString& t) { p.reports.Report(report::SerialLine{t}); }, luaOut},
        {[&](const QString& t) {
             p.reports.Report(report::LogLine{LogTarget::Calib, t});
         },
         calibLog},
    };
    // Each report reaches its own box and no other.
    for (const auto& c : cases) {
        // Taken anew for each case, because the boxes keep the lines of the cases before it.
        QStringList before;
        for (const QPlainTextEdit* b : boxes) {
            before << b->toPlainText();
        }
        c.report(QStringLiteral("执行UserCmd异常"));
        for (std::size_t i = 0; i < std::size(boxes); ++i) {
            if (boxes[i] == c.box) {
                QCOMPARE(boxes[i]->document()->lastBlock().text(),
                         QStringLiteral("执行UserCmd异常"));
            } else {
                QCOMPARE(boxes[i]->toPlainText(), before[static_cast<qsizetype>(i)]);
            }
        }
    }
    // A flood of lines leaves the last kLogLineLimit in each box.
    for (const auto& c : cases) {
        for (int i = 0; i < kLogLineLimit + 2; ++i) {
            c.report(QStringLiteral("line %1").arg(i));
        }
        const QTextDocument* doc = c.box->document();
        QCOMPARE(doc->blockCount(), kLogLineLimit);
        QCOMPARE(doc->firstBlock().text(), QStringLiteral("line 2"));
        QCOMPARE(doc->lastBlock().text(), QStringLiteral("line %1").arg(kLogLineLimit + 1));
    }
}

// Supplies main() with the QApplication that the widgets need and runs the private slots as tests.
// The moc include after it is required because a class with Q_OBJECT is defined in this source
// file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
