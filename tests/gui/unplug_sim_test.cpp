// The whole program capturing over the simulator's pseudo-terminal while its
// cable is pulled for 2 s: LabelPort and the status bar say "串口已断开"
// meanwhile, no capture is shown, and captures come again soon after the
// port is back without anyone touching a control. The program's CPU while
// the port is away is measured (the program is this process).
#include <sys/resource.h>

#include <cstdio>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "support/program_fixture.h"
#include "support/simulator.h"

namespace {

// Each simulator takes a free port of its own.
constexpr char kAnyPort[] = "127.0.0.1:0";

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

}  // namespace

class UnplugSimTest : public QObject {
    Q_OBJECT

  private slots:
    void capturesRideThroughAPulledCable();
    void instrumentThatStopsAnsweringOverTheNetwork();
};

void UnplugSimTest::capturesRideThroughAPulledCable() {
    QTemporaryDir dir;
    const QString tty = dir.filePath(QStringLiteral("ttyVantrel"));
    Simulator sim({QStringLiteral("--udp"), QLatin1String(kAnyPort),
                   QStringLiteral("--serial-link"), tty, QStringLiteral("--unplug-ms"),
                   QStringLiteral("2000")});
    QVERIFY(sim.Ready("serial"));
    const QString ini = WriteSerialIni(dir, tty);
    WholeProgram p(ini);
    auto* port = p.Get<QLabel>("LabelPort");
    auto* line = p.Get<QLabel>("LabelConnection");
    QTest::mouseClick(p.Get<QPushButton>("Button101"), Qt::LeftButton);
    const QString open = QStringLiteral("当前串口已打开:") + tty +
                         QStringLiteral(" 波特率: 2000000   奇偶校验: 无校验");
    QTRY_COMPARE_WITH_TIMEOUT(port->text(), open, 5000);
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(p.plotted >= 3, 10000);

    // Captures drawn while LabelPort says the port is gone: one handed over
    // just before the cable went at most.
    const QString lostText = QStringLiteral("串口已断开");
    int plottedWhileLost = 0;
    const QMetaObject::Connection watch =
        QObject::connect(p.form1.get(), &TForm1::CapturePlotted, p.form1.get(),
                         [&] { plottedWhileLost += port->text() == lostText ? 1 : 0; });
    sim.Signal(SIGUSR1);
    QTRY_VERIFY_WITH_TIMEOUT(sim.SawLine("serial unplugged"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(port->text(), lostText, 5000);
    QCOMPARE(line->text(), QStringLiteral("联机状态：串口已断开"));
    QElapsedTimer away;
    away.start();
    const double cpuGone = CpuSeconds();
    QTRY_VERIFY_WITH_TIMEOUT(sim.SawLine("serial plugged"), 10000);
    const double cpuShare =
        (CpuSeconds() - cpuGone) / (static_cast<double>(away.elapsed()) / 1000.0);
    QObject::disconnect(watch);
    QVERIFY2(plottedWhileLost <= 1, qPrintable(QString::number(plottedWhileLost)));

    const int beforeReturn = p.plotted;
    QElapsedTimer back;
    back.start();
    QTRY_VERIFY_WITH_TIMEOUT(p.plotted > beforeReturn, 10000);
    const qint64 resumedMs = back.elapsed();
    std::printf(
        "program_cpu_while_unplugged_percent: %.1f\nprogram_resumed_after_return_ms: %lld\n",
        100.0 * cpuShare, static_cast<long long>(resumedMs));
    // Generous bounds for a loaded machine; the figures above are what counts.
    QVERIFY2(cpuShare < 0.5, qPrintable(QString::number(cpuShare)));
    QVERIFY2(resumedMs < 3000, qPrintable(QString::number(resumedMs)));
    QCOMPARE(port->text(), open);
    QCOMPARE(line->text(), QStringLiteral("联机状态："));
    QTRY_VERIFY_WITH_TIMEOUT(p.plotted > beforeReturn + 3, 5000);
    p.form1->close();
}

// The simulator frozen (SIGSTOP) while captures run over UDP: after the
// limit's time-outs in a row the status bar says so, with the seconds since
// the last answer; once it runs again the line clears and captures go on.
void UnplugSimTest::instrumentThatStopsAnsweringOverTheNetwork() {
    Simulator sim({QStringLiteral("--udp"), QLatin1String(kAnyPort)});
    QVERIFY(sim.Ready("udp"));
    const int udpPort = sim.UdpPort();
    QVERIFY(udpPort > 0);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("app.ini"));
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("Main/CommInterface"), 0);
        s.setValue(QStringLiteral("Main/IPAddr"), QStringLiteral("127.0.0.1"));
        s.setValue(QStringLiteral("Main/NoAnswerLimit"), 3);
    }
    WholeProgram p(ini, [udpPort](TForm1& form) {
        form.findChild<QLineEdit*>(QStringLiteral("EditScanPort"))
            ->setText(QString::number(udpPort));
    });
    auto* line = p.Get<QLabel>("LabelConnection");
    p.Get<QCheckBox>("CheckBoxAutoReadWave")->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(p.plotted >= 3, 10000);
    QCOMPARE(line->text(), QStringLiteral("联机状态："));

    sim.Signal(SIGSTOP);
    const QString silent = QStringLiteral("联机状态：仪器无应答（连续");
    QTRY_VERIFY_WITH_TIMEOUT(line->text().startsWith(silent), 10000);
    QVERIFY2(line->text().contains(QStringLiteral("次超时，距上次应答")), qPrintable(line->text()));
    const int shown = p.plotted;

    sim.Signal(SIGCONT);
    QTRY_COMPARE_WITH_TIMEOUT(line->text(), QStringLiteral("联机状态："), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(p.plotted > shown + 3, 10000);
    p.form1->close();
}

QTEST_MAIN(UnplugSimTest)
#include "unplug_sim_test.moc"
