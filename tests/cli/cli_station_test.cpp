// vantrel-cli station run against vantrel-sim units connected one after
// another over a pseudo-terminal, as a line connects them: each unit its
// own simulator with its own CPU id, one of them faulty and one pulled in
// the middle of its upgrade; and the example plan against one simulator
// reached over both interfaces. The Lua output comes to port 27230 (below
// the ephemeral range, so that no socket bound to port 0 in a parallel test
// holds it first); the simulators take any free port.
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "cli_process.h"

namespace vantrel::cli_test {
namespace {

constexpr int kLuaPort = 27230;

QString Source(const char* path) {
    return QStringLiteral(VANTREL_SOURCE_DIR "/") + QString::fromUtf8(path);
}

class CliStation : public ::testing::Test {
  protected:
    QString Tty() const { return dir.filePath(QStringLiteral("tty")); }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The model's table filed under `cpu` in tables/, as a line keeps each
    // unit's own.
    void UnitTable(const QString& cpu) {
        QFile model(Source("docs/station/tables/model.cal"));
        ASSERT_TRUE(model.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(model.readAll());
        QString groups;
        for (int i = 0; i < 24; i += 4) {
            groups += (i ? QStringLiteral(" ") : QString()) + cpu.mid(i, 4);
        }
        text.replace(
            QRegularExpression(QStringLiteral("^cpu-id .*$"), QRegularExpression::MultilineOption),
            QStringLiteral("cpu-id ") + groups);
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tables")));
        Write(QStringLiteral("tables/") + cpu + QStringLiteral(".cal"), text.toUtf8());
    }
    static QStringList SimArgs(const QString& tty, const QString& cpu, QStringList extra = {}) {
        // Each reports version 0104 once upgraded.
        return QStringList{QStringLiteral("--udp"),
                           Udp(0),
                           QStringLiteral("--serial-link"),
                           tty,
                           QStringLiteral("--cpu-id"),
                           cpu,
                           QStringLiteral("--flashed-version"),
                           QStringLiteral("0104")} +
               extra;
    }

    QTemporaryDir dir;
};

constexpr const char* kLinePlan = R"toml(
[[step]]
kind = "identify"
software_version = "0103"

[[step]]
kind = "upgrade"
image = "fw.bin"
software_version = "0104"

[[step]]
kind = "calibration"
restore_folder = "tables"

[[step]]
kind = "check"
name = "dc"
settle_ms = 50
  [[step.set]]
  output = "dc_volts"
  value = 2000
  [[step.reading]]
  meter = "ch1_voltage"
  min = 1.9
  max = 2.1
  unit = "V"
  [[step.gpio]]
  write = 0x2A5
)toml";

// Four units: the second reads 300 mV high on CH1, the third is pulled
// while its image goes out (each of its replies 5 ms late, so that takes
// a while), the fourth comes after it.
TEST_F(CliStation, UnitsOneAfterAnotherPassFailOrAreInterrupted) {
    const QString cpus[] = {
        QStringLiteral("A1000000000000000000000A"), QStringLiteral("B2000000000000000000000B"),
        QStringLiteral("C3000000000000000000000C"), QStringLiteral("D4000000000000000000000D")};
    for (const QString& cpu : cpus) {
        UnitTable(cpu);
    }
    QByteArray image(64 * 1024, '\0');
    for (qsizetype i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    Write(QStringLiteral("fw.bin"), image);
    const QString plan = Write(QStringLiteral("line.toml"), kLinePlan);

    const QStringList extra[] = {
        {},
        {QStringLiteral("--ch1-offset-mv"), QStringLiteral("300")},
        {QStringLiteral("--delay"), QStringLiteral("5")},
        {},
    };
    auto sim = std::make_unique<Sim>();
    ASSERT_TRUE(sim->Start(SimArgs(Tty(), cpus[0])));
    LiveCli cli({QStringLiteral("--serial"), Tty(), QStringLiteral("station"),
                 QStringLiteral("run"), plan, QStringLiteral("--units"), QStringLiteral("4"),
                 QStringLiteral("--station"), QStringLiteral("st-1")});
    for (int n = 2; n <= 4; ++n) {
        const QString prompt = QStringLiteral("connect unit %1 of 4\n").arg(n);
        if (n == 4) {
            // Unit 3 goes in the middle of its upgrade.
            ASSERT_TRUE(
                cli.WaitForOut(QStringLiteral("unit 3:\n"), QStringLiteral("进度："), 20000))
                << cli.Out().toStdString();
        } else {
            ASSERT_TRUE(cli.WaitForOut(QStringLiteral("unit 1:"), prompt, 20000))
                << cli.Out().toStdString();
        }
        sim->Stop();
        if (n == 4) {
            ASSERT_TRUE(cli.WaitForOut(QStringLiteral("unit 1:"), prompt, 20000))
                << cli.Out().toStdString();
        }
        sim = std::make_unique<Sim>();
        ASSERT_TRUE(sim->Start(SimArgs(Tty(), cpus[n - 1], extra[n - 1])));
    }
    EXPECT_EQ(cli.WaitForExit(30000), 1) << cli.Err().toStdString();
    const QString& out = cli.Out();

    static const QRegularExpression verdict(
        QStringLiteral("^unit ([1-4]): cpu ([0-9A-F]{24}) ([A-Z]+)"),
        QRegularExpression::MultilineOption);
    QStringList ids;
    QStringList verdicts;
    for (auto it = verdict.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        ids << m.captured(2);
        verdicts << m.captured(3);
    }
    EXPECT_EQ(ids, QStringList(std::begin(cpus), std::end(cpus))) << out.toStdString();
    EXPECT_EQ(verdicts, (QStringList{QStringLiteral("PASS"), QStringLiteral("FAIL"),
                                     QStringLiteral("INTERRUPTED"), QStringLiteral("PASS")}))
        << out.toStdString();
    // The faulty unit fails on its limit, with the value read; the pulled
    // one with the reason, its remaining steps not run.
    EXPECT_TRUE(out.contains(QRegularExpression(
        QStringLiteral("  4\\. dc: FAIL \\([0-9.]+ s\\): ch1_voltage 2\\.[2-4][0-9]* V in "
                       "\\[1\\.9, 2\\.1\\]\n"))))
        << out.toStdString();
    EXPECT_TRUE(out.contains(
        QStringLiteral("  2. upgrade: INTERRUPTED: 串口已断开: the unit went away during the "
                       "upgrade\n  3. calibration: INTERRUPTED: the unit went away\n")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(
        QStringLiteral("\nunits: 4, passed: 2, refused: 0, first-pass yield: 50\\.0 %, units "
                       "per hour: [0-9]+\\.[0-9]\n$"))))
        << out.toStdString();
}

// The documented example, with the simulator at a free port in place of
// 30010: everything passes when both interfaces reach the unit; with one
// of them missing, the step that needs the other fails and says so.
TEST_F(CliStation, TheExamplePlanPassesOverBothInterfacesAndNamesAMissingOne) {
    Sim sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0), QStringLiteral("--serial-link"), Tty(),
                           QStringLiteral("--lua-out-port"), QString::number(kLuaPort)}));
    const QString plan = Source("docs/station/example-plan.toml");
    const QString udp = Udp(sim.UdpPort());
    // The records in memory: each run starts afresh, and nothing is written
    // beside the plan in the source tree.
    const QStringList run{
        QStringLiteral("station"), QStringLiteral("run"),     plan,
        QStringLiteral("--db"),    QStringLiteral("memory:"), QStringLiteral("--lua-port"),
        QString::number(kLuaPort)};
    const CliRun both =
        RunCli(QStringList{QStringLiteral("--serial"), Tty(), QStringLiteral("--udp"), udp} + run);
    EXPECT_EQ(both.exitCode, 0) << both.out.toStdString() << both.err.toStdString();
    EXPECT_EQ(both.out.count(QStringLiteral(": PASS (")), 7) << both.out.toStdString();
    EXPECT_TRUE(
        both.out.contains(QStringLiteral("units: 1, passed: 1, refused: 0, first-pass "
                                         "yield: 100.0 %")))
        << both.out.toStdString();

    const struct {
        QStringList target;
        const char* failed;
    } missing[] = {
        {{QStringLiteral("--serial"), Tty()},
         "  7. Lua: FAIL (%1 s): running \"print(1 + 1)\": Lua output comes over the network: "
         "--udp HOST\n"},
        {{QStringLiteral("--udp"), udp},
         "  2. upgrade: FAIL (%1 s): the upgrade needs the USB interface: --serial PATH\n"},
    };
    for (const auto& m : missing) {
        const CliRun r = RunCli(m.target + run);
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        const QString line = QString::fromUtf8(m.failed).arg(QStringLiteral("0.00"));
        EXPECT_TRUE(r.out.contains(line)) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral(" FAIL\nunits: 1, passed: 0, ")))
            << r.out.toStdString();
    }
}

// The same unit plugged in again after it passed is refused, unless the
// line retests it.
TEST_F(CliStation, AUnitThatPassedIsRefusedUnlessRetested) {
    const QString plan = Write(QStringLiteral("gpio.toml"), R"toml(
[[step]]
kind = "check"
  [[step.gpio]]
  write = 0x3C3
)toml");
    for (const bool retest : {false, true}) {
        Sim sim;
        ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0), QStringLiteral("--serial-link"),
                               Tty(), QStringLiteral("--unplug-ms"), QStringLiteral("300")}));
        QStringList args{QStringLiteral("--serial"), Tty(), QStringLiteral("station"),
                         QStringLiteral("run"),      plan,  QStringLiteral("--units"),
                         QStringLiteral("2")};
        if (retest) {
            args << QStringLiteral("--retest");
        }
        LiveCli cli(args);
        ASSERT_TRUE(cli.WaitForOut(QString(), QStringLiteral("connect unit 2 of 2\n"), 10000))
            << cli.Out().toStdString();
        // The cable pulled, the same unit plugged in again.
        ::kill(static_cast<pid_t>(sim.Pid()), SIGUSR1);
        EXPECT_EQ(cli.WaitForExit(10000), retest ? 0 : 1) << cli.Out().toStdString();
        const QRegularExpressionMatch cpu =
            QRegularExpression(QStringLiteral("unit 1: cpu ([0-9A-F]{24}) PASS\n"))
                .match(cli.Out());
        ASSERT_TRUE(cpu.hasMatch()) << cli.Out().toStdString();
        const QString second =
            retest ? QStringLiteral(
                         "unit 2: cpu %1 PASS\nunits: 2, passed: 2, refused: 0, "
                         "first-pass yield: 100.0 %")
                   : QStringLiteral(
                         "unit 2: cpu %1 REFUSED: cpu %1 has passed already (--retest "
                         "runs it again)\nunits: 1, passed: 1, refused: 1, ");
        EXPECT_TRUE(cli.Out().contains(second.arg(cpu.captured(1)))) << cli.Out().toStdString();
    }
}

// The serial number comes from standard input, as a barcode scanner types
// it; a unit without one is not run.
TEST_F(CliStation, TheSerialNumberIsReadFromStandardInput) {
    Sim sim;
    ASSERT_TRUE(
        sim.Start({QStringLiteral("--udp"), Udp(0), QStringLiteral("--serial-link"), Tty()}));
    const QString plan = Write(QStringLiteral("serial.toml"), R"toml(
[[step]]
kind = "identify"
ask_serial = true
)toml");
    const struct {
        QByteArray typed;
        const char* says;
        int exitCode;
    } cases[] = {
        {"SN-0042\r\n", "serial number:   1. identify: PASS", 0},
        {"",
         "serial number: unit 1: cpu %1 FAIL: asking for the serial number: no serial number "
         "on standard input\n",
         1},
    };
    for (const auto& c : cases) {
        QProcess cli;
        cli.start(QStringLiteral(VANTREL_CLI_PATH),
                  {QStringLiteral("--serial"), Tty(), QStringLiteral("station"),
                   QStringLiteral("run"), plan, QStringLiteral("--db"),
                   QStringLiteral("memory:")});  // each case a unit never seen
        ASSERT_TRUE(cli.waitForStarted(5000));
        cli.write(c.typed);
        cli.closeWriteChannel();
        ASSERT_TRUE(cli.waitForFinished(10000));
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        EXPECT_EQ(cli.exitCode(), c.exitCode) << out.toStdString();
        const QRegularExpressionMatch cpu =
            QRegularExpression(QStringLiteral("cpu ([0-9A-F]{24})")).match(out);
        ASSERT_TRUE(cpu.hasMatch()) << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.says).arg(cpu.captured(1))))
            << out.toStdString();
    }
}

// SIGINT during a step lets it finish; the rest are recorded interrupted
// and the line stops.
TEST_F(CliStation, ASignalEndsTheRunAfterTheCurrentStep) {
    Sim sim;
    ASSERT_TRUE(
        sim.Start({QStringLiteral("--udp"), Udp(0), QStringLiteral("--serial-link"), Tty()}));
    const QString plan = Write(QStringLiteral("slow.toml"), R"toml(
[[step]]
kind = "check"
name = "first"
  [[step.gpio]]
  write = 4

[[step]]
kind = "check"
name = "slow"
settle_ms = 1500
  [[step.gpio]]
  write = 1

[[step]]
kind = "check"
name = "after"
  [[step.gpio]]
  write = 2
)toml");
    LiveCli cli({QStringLiteral("--serial"), Tty(), QStringLiteral("station"),
                 QStringLiteral("run"), plan, QStringLiteral("--units"), QStringLiteral("3")});
    ASSERT_TRUE(cli.WaitForOut(QString(), QStringLiteral("  1. first: PASS"), 10000));
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.WaitForExit(10000), 1);
    EXPECT_TRUE(cli.Out().contains(QRegularExpression(QStringLiteral(
        "  2\\. slow: PASS \\(1\\.[0-9]+ s\\)\n  3\\. after: INTERRUPTED: stopped before this "
        "step\nunit 1: cpu [0-9A-F]{24} INTERRUPTED\nunits: 1, passed: 0, "))))
        << cli.Out().toStdString();
    EXPECT_EQ(cli.Err(), QStringLiteral("station run stopped by SIGINT\n"));
}

}  // namespace
}  // namespace vantrel::cli_test

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
