// vantrel-cli upgrade against vantrel-sim over a pseudo-terminal: the image
// that arrives, batch mode with units plugged in one after another, the
// exit status of refused files and failed units, and a port that goes away
// or a signal while the upgrade runs.
#include <signal.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "cli_process.h"

namespace vantrel::cli_test {
namespace {

// A simulator whose console lines the test reads as they come.
class ConsoleSim {
  public:
    ConsoleSim(const QString& tty, const QStringList& extra) {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QStringLiteral(VANTREL_SIM_PATH),
                       QStringList{QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0"),
                                   QStringLiteral("--serial-link"), tty} +
                           extra);
    }
    ~ConsoleSim() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(1000);
        }
    }
    // Waits (at most 10 s) for a console line starting with `prefix`; its rest.
    std::optional<QString> Line(const QString& prefix) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            console_ += QString::fromUtf8(process_.readAllStandardOutput());
            for (const QString& line : console_.split(QLatin1Char('\n'))) {
                if (line.startsWith(prefix)) {
                    return line.mid(prefix.size());
                }
            }
            process_.waitForReadyRead(100);
        }
        return std::nullopt;
    }
    QString Console() {
        console_ += QString::fromUtf8(process_.readAllStandardOutput());
        return console_;
    }
    void Signal(int signal) { ::kill(static_cast<pid_t>(process_.processId()), signal); }

  private:
    QProcess process_;
    QString console_;
};

class CliUpgrade : public ::testing::Test {
  protected:
    QString Tty() const { return dir.filePath(QStringLiteral("tty")); }
    // A file of `size` bytes no two runs confuse; returns its path.
    QString Firmware(qint64 size, const char* name = "fw.bin") {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(size, '\0');
        for (qint64 i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>((i * 131 + i / 509) & 0xFF);
        }
        f.write(bytes);
        sha256 = QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        return path;
    }
    CliRun Upgrade(const QStringList& args,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        return RunCli(
            QStringList{QStringLiteral("--serial"), Tty(), QStringLiteral("upgrade")} + args, env);
    }
    static int Count(const QString& out, const char* line) {
        return static_cast<int>(out.split(QLatin1Char('\n')).count(QString::fromUtf8(line)));
    }

    QTemporaryDir dir;
    QString sha256;
};

TEST_F(CliUpgrade, AnImageArrivesIntactSectorBySectorAndRecordByRecord) {
    const QString fw = Firmware(300000);
    ConsoleSim sim(Tty(), {});
    ASSERT_TRUE(sim.Line(QStringLiteral("ready serial")));
    const CliRun r = Upgrade({fw});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_EQ(sim.Line(QStringLiteral("firmware 300000 bytes sha256 ")), sha256);
    // Three sectors, then the records; not a terminal: one line per percent.
    for (const char* line : {" --擦除扇区成功, 0", " --擦除扇区成功, 1", " --擦除扇区成功, 2",
                             "进度：50%", "进度：100%", "4.程序传输完成", "5.升级成功，已复位"}) {
        EXPECT_EQ(Count(r.out, line), 1) << line;
    }
    EXPECT_EQ(Count(r.out, " --擦除扇区成功, 3"), 0);
    EXPECT_TRUE(r.out.startsWith(QString::fromUtf8("程序文件名:fw.bin\n1.传送文件信息\n")))
        << r.out.toStdString();
    static const QRegularExpression result(
        QStringLiteral("^unit 1: cpu [0-9A-F]{24}, 300000 bytes, [0-9]+\\.[0-9] s, ok$"),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(result.match(r.out).hasMatch()) << r.out.toStdString();
}

// The steps are the core's texts: English where the locale for messages is
// not Chinese, LC_ALL deciding over LANG.
TEST_F(CliUpgrade, UnderAnEnglishLocaleTheStepsAreEnglish) {
    const QString fw = Firmware(300000);
    ConsoleSim sim(Tty(), {});
    ASSERT_TRUE(sim.Line(QStringLiteral("ready serial")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LANGUAGE"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
    const CliRun r = Upgrade({fw}, env);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(
        r.out.startsWith(QStringLiteral("Firmware file: fw.bin\n"
                                        "1. Sending the file information\n"
                                        " -- file information sent\n"
                                        "2. Erasing the flash\n"
                                        " --sector erased, 0\n"
                                        " --sector erased, 1\n"
                                        " --sector erased, 2\n"
                                        "3. Sending the firmware...\n")))
        << r.out.toStdString();
    for (const char* line : {"Progress: 50%", "Progress: 100%", "4. Firmware sent",
                             "5. Upgrade complete, device reset"}) {
        EXPECT_EQ(Count(r.out, line), 1) << line << " in\n" << r.out.toStdString();
    }
    static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    EXPECT_FALSE(r.out.contains(chinese)) << r.out.toStdString();
}

TEST_F(CliUpgrade, BatchUpgradesUnitsAsTheyArePluggedInWithoutAReset) {
    const QString fw = Firmware(1024);
    ConsoleSim sim(Tty(), {QStringLiteral("--replug-ms"), QStringLiteral("300")});
    ASSERT_TRUE(sim.Line(QStringLiteral("ready serial")));
    const CliRun r = Upgrade({fw, QStringLiteral("--batch"), QStringLiteral("2")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_EQ(Count(r.out, "4.程序传输完成"), 2);
    EXPECT_EQ(Count(r.out, "6.等待USB线移除"), 1);  // the last unit is not waited for
    EXPECT_EQ(Count(r.out, "7.等待USB线插上"), 1);
    EXPECT_EQ(Count(r.out, "5.升级成功，已复位"), 0);
    // One result line per unit, the second naming the unit the simulator
    // plugged in after the first was pulled.
    static const QRegularExpression result(
        QStringLiteral("^unit ([12]): cpu ([0-9A-F]{24}), 1024 bytes, [0-9.]+ s, ok$"),
        QRegularExpression::MultilineOption);
    QStringList ids;
    for (auto it = result.globalMatch(r.out); it.hasNext();) {
        ids << it.next().captured(2);
    }
    ASSERT_EQ(ids.size(), 2) << r.out.toStdString();
    const auto plugged = sim.Line(QStringLiteral("plugged cpu "));
    ASSERT_TRUE(plugged);
    EXPECT_EQ(ids[1], plugged->trimmed().toUpper());
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(sim.Console().count(QStringLiteral("firmware 1024 bytes sha256 ") + sha256), 2);
}

TEST_F(CliUpgrade, RefusedFilesAndFailedUnitsAreExitOne) {
    ConsoleSim sim(Tty(), {QStringLiteral("--drop"), QStringLiteral("1")});
    ASSERT_TRUE(sim.Line(QStringLiteral("ready serial")));
    const QString tooLarge = Firmware(2097153, "large.bin");
    const QString empty = Firmware(0, "empty.bin");
    const QString fw = Firmware(1024);

    CliRun r = Upgrade({tooLarge});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QString::fromUtf8("文件过大"))) << r.err.toStdString();
    r = Upgrade({empty});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("is empty"))) << r.err.toStdString();
    r = Upgrade({fw, QStringLiteral("--batch"), QStringLiteral("0")});
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    // Nobody answers the file information.
    r = Upgrade({fw});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Count(r.out, "设备无应答"), 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(", 1024 bytes, "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.trimmed().endsWith(QStringLiteral(" s, failed"))) << r.out.toStdString();
}

// The port goes away while records go out (each reply 5 ms late, so the
// transfer lasts seconds) and stays away: the upgrade waits --timeout for
// it, then ends with the reason. Its progress lines came as they happened.
TEST_F(CliUpgrade, APortThatStaysAwayEndsTheUpgradeAfterTheTimeout) {
    const QString fw = Firmware(300000);
    ConsoleSim sim(Tty(), {QStringLiteral("--delay"), QStringLiteral("5"),
                           QStringLiteral("--unplug-ms"), QStringLiteral("30000")});
    ASSERT_TRUE(sim.Line(QStringLiteral("ready serial")));
    LiveCli cli({QStringLiteral("--serial"), Tty(), QStringLiteral("--timeout"),
                 QStringLiteral("1000"), QStringLiteral("upgrade"), fw});
    ASSERT_TRUE(cli.WaitForOut(QString(), QStringLiteral("进度：1%\n"), 10000))
        << cli.Out().toStdString();
    sim.Signal(SIGUSR1);
    ASSERT_TRUE(sim.Line(QStringLiteral("serial unplugged")));
    QElapsedTimer gone;
    gone.start();
    EXPECT_EQ(cli.WaitForExit(10000), 1) << cli.Err().toStdString();
    EXPECT_LT(gone.elapsed(), 5000);
    EXPECT_FALSE(cli.Out().contains(QStringLiteral("5.升级成功"))) << "finished before the unplug";
    EXPECT_EQ(cli.Err(), QStringLiteral("串口已断开\n%1 went away during the upgrade and was not "
                                        "back after 1000 ms: upgrade given up\n")
                             .arg(Tty()));
}

// Back within the time-out, the upgrade goes on and the image arrives whole.
TEST_F(CliUpgrade, APortBackInTimeLetsTheUpgradeFinish) {
    const QString fw = Firmware(300000);
    ConsoleSim sim(Tty(), {QStringLiteral("--delay"), QStringLiteral("5"),
                           QStringLiteral("--unplug-ms"), QStringLiteral("500")});
    ASSERT_TRUE(sim.Line(QStringLiteral("ready serial")));
    LiveCli cli({QStringLiteral("--serial"), Tty(), QStringLiteral("upgrade"), fw});
    ASSERT_TRUE(cli.WaitForOut(QString(), QStringLiteral("进度：1%\n"), 10000))
        << cli.Out().toStdString();
    sim.Signal(SIGUSR1);
    EXPECT_EQ(cli.WaitForExit(20000), 0) << cli.Err().toStdString();
    EXPECT_TRUE(sim.Line(QStringLiteral("serial plugged")));
    EXPECT_EQ(Count(cli.Out(), "5.升级成功，已复位"), 1) << cli.Out().toStdString();
    EXPECT_EQ(sim.Line(QStringLiteral("firmware 300000 bytes sha256 ")), sha256);
}

// A batch waits for the next unit for as long as it takes; a signal ends it
// with the units done so far.
TEST_F(CliUpgrade, ASignalEndsABatchWithTheUnitsDone) {
    const QString fw = Firmware(1024);
    for (const int signal : {SIGTERM, SIGINT}) {
        // Nobody pulls the cable: the batch waits at "6.等待USB线移除".
        ConsoleSim sim(Tty(), {});
        ASSERT_TRUE(sim.Line(QStringLiteral("ready serial")));
        LiveCli cli({QStringLiteral("--serial"), Tty(), QStringLiteral("upgrade"), fw,
                     QStringLiteral("--batch"), QStringLiteral("3")});
        ASSERT_TRUE(cli.WaitForOut(QString(), QStringLiteral("6.等待USB线移除\n"), 10000))
            << cli.Out().toStdString();
        cli.Signal(signal);
        EXPECT_EQ(cli.WaitForExit(10000), 1) << signal;
        EXPECT_TRUE(cli.Out().contains(QStringLiteral(", 1024 bytes, ")) &&
                    cli.Out().endsWith(QStringLiteral(" s, ok\n6.等待USB线移除\n"
                                                      "units done: 1 of 3 (1 ok, 0 failed)\n")))
            << cli.Out().toStdString();
        EXPECT_EQ(cli.Err(), QStringLiteral("upgrade stopped by %1 before unit 2 was done\n")
                                 .arg(signal == SIGTERM ? QStringLiteral("SIGTERM")
                                                        : QStringLiteral("SIGINT")));
    }
}

}  // namespace
}  // namespace vantrel::cli_test

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
