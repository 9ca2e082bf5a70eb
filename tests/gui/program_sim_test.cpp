// The whole program (main, calibration and thread windows) against the
// virtual instrument: over loopback UDP and over a pseudo-terminal, with
// automatic refresh on, as a user runs it.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <qcustomplot.h>

#include "registers/register_map.h"
#include "shape.h"
#include "support/fake_host_lookup.h"
#include "support/program_fixture.h"
#include "support/simulator.h"

namespace {

namespace reg = vantrel::reg;

// A simulator's arguments: any free loopback port, and `more`.
QStringList SimArgs(const QStringList& more = {}) {
    return QStringList{QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0")} + more;
}

// The 06H writes in a simulator's --log file ("<ms> <transport> <frame bytes>"),
// as register and value.
std::vector<std::pair<int, int>> LoggedWrites(const QString& path) {
    std::vector<std::pair<int, int>> writes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return writes;
    }
    while (!file.atEnd()) {
        const QList<QByteArray> parts = file.readLine().simplified().split(' ');
        if (parts.size() < 8 || parts[3] != "06") {
            continue;
        }
        const auto byte = [&](int i) { return parts[2 + i].toInt(nullptr, 16); };
        writes.emplace_back(byte(2) << 8 | byte(3), byte(4) << 8 | byte(5));
    }
    return writes;
}

// Where `reg` was written in `writes`, -1 if never.
int IndexOf(const std::vector<std::pair<int, int>>& writes, int reg) {
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (writes[i].first == reg) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The settings file of a program on the network interface.
QString NetworkIni(const QTemporaryDir& dir, const QString& address) {
    const QString ini = dir.filePath(QStringLiteral("app.ini"));
    QSettings s(ini, QSettings::IniFormat);
    s.setValue(QStringLiteral("Main/CommInterface"), 0);
    s.setValue(QStringLiteral("Main/IPAddr"), address);
    return ini;
}

// Sets the UDP port before the link starts, so start-up's writes go there.
std::function<void(TForm1&)> UdpPort(int port) {
    return [port](TForm1& form) {
        form.findChild<QLineEdit*>(QStringLiteral("EditScanPort"))->setText(QString::number(port));
    };
}

}  // namespace

class ProgramSimTest : public QObject {
    Q_OBJECT

  private slots:
    void liveCapturesAndReadingsOverUdp();
    void serialPortButtonsAndCapturesOverUsb();
    void serialOpenFailureIsShown();
    void queuedWritesAllReachTheInstrument();
    void hostNameInTheAddressBox();
};

void ProgramSimTest::liveCapturesAndReadingsOverUdp() {
    Simulator sim(SimArgs());
    const int port = sim.UdpPort();
    QVERIFY(port > 0);
    QTemporaryDir dir;
    const QString ini = WriteNetworkIni(dir);
    {
        WholeProgram p(ini);
        p.Get<QLineEdit>("EditScanPort")->setText(QString::number(port));
        QCOMPARE(p.Get<QLabel>("LabelCH1_Volt")->text(), QStringLiteral("100"));
        p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(p.plotted >= 3, 10000);

        QCustomPlot* chart = p.Get<QCustomPlot>("Chart1");
        QCOMPARE(chart->graph(0)->dataCount(), 1024);
        QCOMPARE(chart->graph(1)->dataCount(), 1024);
        QCOMPARE(chart->graph(0)->data()->at(10)->key, 10.0);  // "1M": 1 µs a sample
        // The live blocks follow every capture.
        QTRY_VERIFY_WITH_TIMEOUT(p.Get<QLabel>("LabelCH1_Adc")->text() != QStringLiteral("100"),
                                 5000);
        QVERIFY(p.Get<QLabel>("LabelTVCC_Volt")->text().endsWith(QLatin1Char('V')));
        const QColor x0 = p.form1->findChild<TShape*>(QStringLiteral("ShapeX0"))->BrushColor();
        QVERIFY(x0 == QColor(255, 0, 0) || x0 == QColor(128, 128, 128));
        bool anyAdc = false;
        for (const float v : p.form1->LiveAdcValues()) {
            anyAdc = anyAdc || v != 0.0F;
        }
        QVERIFY(anyAdc);

        // A deeper capture: the fetch and the plot both follow the depth list.
        const int before = p.plotted;
        p.Get<QComboBox>("ComboBoxSampleSize")->setCurrentIndex(4);
        QTRY_VERIFY_WITH_TIMEOUT(p.plotted >= before + 3, 10000);
        QCOMPARE(chart->graph(0)->dataCount(), 16384);

        // Nothing went wrong on the link.
        QVERIFY(!p.Get<QPlainTextEdit>("Memo1")->toPlainText().contains(QStringLiteral("异常")));
        p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(false);
        p.form1->close();
    }
    QSettings s(ini, QSettings::IniFormat);
    QCOMPARE(s.value(QStringLiteral("Main/CommInterface")).toInt(), 0);
    QCOMPARE(s.value(QStringLiteral("Main/IPAddr")).toString(), QStringLiteral("127.0.0.1"));
}

void ProgramSimTest::serialPortButtonsAndCapturesOverUsb() {
    QTemporaryDir dir;
    const QString tty = dir.filePath(QStringLiteral("ttyVantrel"));
    Simulator sim(SimArgs({QStringLiteral("--serial-link"), tty}));
    QVERIFY(sim.Ready("serial"));
    const QString ini = WriteSerialIni(dir, tty);
    WholeProgram p(ini);
    QCOMPARE(p.Get<QLabel>("LabelPort")->text(), QStringLiteral("------"));
    // The sequencer does not run while the port is closed.
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(true);
    QTest::qWait(300);
    QCOMPARE(p.plotted, 0);

    QTest::mouseClick(p.Get<QPushButton>("Button101"), Qt::LeftButton);
    const QString open = QStringLiteral("当前串口已打开:") + tty +
                         QStringLiteral(" 波特率: 2000000   奇偶校验: 无校验");
    QTRY_COMPARE_WITH_TIMEOUT(p.Get<QLabel>("LabelPort")->text(), open, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(p.plotted >= 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(p.Get<QLabel>("LabelCH1_Volt")->text() != QStringLiteral("100"), 5000);

    QTest::mouseClick(p.Get<QPushButton>("Button102"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        p.Get<QLabel>("LabelPort")->text().startsWith(QStringLiteral("当前串口已关闭:") + tty),
        5000);
    p.form1->close();
    // A typed path is kept as such; the port number stays as it was.
    QSettings s(ini, QSettings::IniFormat);
    QCOMPARE(s.value(QStringLiteral("Main/SerialPortPath")).toString(), tty);
    QCOMPARE(s.value(QStringLiteral("Main/SerialPortNo")).toInt(), 1);
}

void ProgramSimTest::serialOpenFailureIsShown() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("app.ini"));
    const QString missing = dir.filePath(QStringLiteral("no-such-tty"));
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("Main/SerialPortPath"), missing);
    }
    WholeProgram p(ini);
    QTest::mouseClick(p.Get<QPushButton>("Button101"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        p.form1->findChild<QMessageBox*>(QStringLiteral("SerialErrorBox")) != nullptr, 5000);
    auto* box = p.form1->findChild<QMessageBox*>(QStringLiteral("SerialErrorBox"));
    QVERIFY(!box->text().isEmpty());
    QCOMPARE(p.Get<QLabel>("LabelPort")->text(),
             QStringLiteral("当前串口已关闭:") + missing +
                 QStringLiteral(" 波特率: 2000000   奇偶校验: 无校验"));
    box->close();
}

void ProgramSimTest::queuedWritesAllReachTheInstrument() {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("requests.log"));
    Simulator sim(
        SimArgs({QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("--log"), log}));
    const int port = sim.UdpPort();
    QVERIFY(port > 0);
    WholeProgram p(NetworkIni(dir, QStringLiteral("127.0.0.1")), UdpPort(port));
    // Start-up queues the CH1 range and then the CH2 range: both arrive, in order.
    QTRY_VERIFY_WITH_TIMEOUT(IndexOf(LoggedWrites(log), reg::kCh2Range) >= 0, 5000);
    auto writes = LoggedWrites(log);
    QVERIFY(IndexOf(writes, reg::kCh1Range) >= 0);
    QVERIFY(IndexOf(writes, reg::kCh1Range) < IndexOf(writes, reg::kCh2Range));

    // Eight GPIO clicks in a row while slow replies hold the link up.
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(LoggedWrites(log).size() > writes.size(), 5000);
    for (int line = 0; line < 8; ++line) {
        QTest::mouseClick(p.Get<QCheckBox>(qPrintable(QStringLiteral("CheckBoxD%1").arg(line))),
                          Qt::LeftButton);
    }
    const int last = reg::kGpioOutput + 7;
    QTRY_VERIFY_WITH_TIMEOUT(IndexOf(LoggedWrites(log), last) >= 0, 10000);
    writes = LoggedWrites(log);
    std::vector<std::pair<int, int>> gpio;
    for (const auto& w : writes) {
        if (w.first >= reg::kGpioOutput && w.first <= last) {
            gpio.push_back(w);
        }
    }
    std::vector<std::pair<int, int>> expected;
    for (int line = 0; line < 8; ++line) {
        expected.emplace_back(reg::kGpioOutput + line, 1);
    }
    QCOMPARE(gpio, expected);
    QVERIFY(!p.Get<QPlainTextEdit>("Memo1")->toPlainText().contains(QStringLiteral("异常")));
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(false);
}

void ProgramSimTest::hostNameInTheAddressBox() {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("requests.log"));
    Simulator sim(SimArgs({QStringLiteral("--log"), log}));
    const int port = sim.UdpPort();
    QVERIFY(port > 0);
    FakeHostLookup resolver;
    resolver.answers[QStringLiteral("localhost")] = QStringLiteral("127.0.0.1");
    WholeProgram p(NetworkIni(dir, QStringLiteral("localhost")), UdpPort(port), &resolver);
    auto* box = p.Get<QLineEdit>("EditVantrelIPAddr");
    QCOMPARE(box->text(), QStringLiteral("localhost"));
    const QHostAddress loopback(QStringLiteral("127.0.0.1"));
    QTRY_COMPARE_WITH_TIMEOUT(p.link.inbox.Settings().resolvedAddress, loopback, 5000);
    // What start-up queued went out once the name was known.
    QTRY_VERIFY_WITH_TIMEOUT(IndexOf(LoggedWrites(log), reg::kCh2Range) >= 0, 5000);
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(p.plotted >= 2, 10000);
    // Requests waited for the lookup instead of failing.
    QVERIFY(!p.Get<QPlainTextEdit>("Memo1")->toPlainText().contains(QStringLiteral("异常")));

    // A literal is the address at once; a name's address only for that name.
    box->setText(QStringLiteral("127.0.0.7"));
    QCOMPARE(p.link.inbox.Settings().resolvedAddress, QHostAddress(QStringLiteral("127.0.0.7")));
    box->setText(QStringLiteral("localhost"));
    QVERIFY(p.link.inbox.Settings().resolvedAddress.isNull());
    QVERIFY(p.link.inbox.Settings().addressLookupPending);
    box->setText(QStringLiteral("127.0.0.5"));
    // The answer for the aborted "localhost" still arrives, and must change nothing.
    QVERIFY(!resolver.aborted.empty());
    QCoreApplication::processEvents();
    QCOMPARE(p.link.inbox.Settings().resolvedAddress, QHostAddress(QStringLiteral("127.0.0.5")));
    QCOMPARE(p.link.inbox.Settings().ipAddress, QStringLiteral("127.0.0.5"));

    box->setText(QStringLiteral("localhost"));
    QTRY_COMPARE_WITH_TIMEOUT(p.link.inbox.Settings().resolvedAddress, loopback, 5000);
    const int before = p.plotted;
    QTRY_VERIFY_WITH_TIMEOUT(p.plotted >= before + 2, 10000);
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(false);
}

QTEST_MAIN(ProgramSimTest)
#include "program_sim_test.moc"
