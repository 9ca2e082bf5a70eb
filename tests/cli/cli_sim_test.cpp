// vantrel-cli as a user runs it: a subprocess against a vantrel-sim
// subprocess, over loopback UDP and over the simulator's pseudo-terminal.
// The simulators take any free port and report it. The few ports that must be
// known beforehand (Lua listeners, ports nothing listens on) are this file's
// own, 27000-27199: below the ephemeral range (32768-60999 here), so that no
// socket bound to port 0 in a parallel test can hold them first.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "cli_process.h"

namespace {

using namespace vantrel::cli_test;

// ---- registers, coils, meters -------------------------------------------

void CheckRegisterCommands(const QString& where, const QString& target) {
    // Puts the --udp or --serial pair before the command, so the same checks run over either link.
    // Each call is a process of its own: a value that one writes and the next reads back must have
    // been kept by the simulator.
    const auto cli = [&](const QStringList& command) {
        return RunCli(With(where, target, command));
    };

    CliRun r = cli({QStringLiteral("write"), QStringLiteral("0x0140"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("ok\n"));
    // Several values go out as one 10H write; decimal and hex mix.
    r = cli({QStringLiteral("write"), QStringLiteral("322"), QStringLiteral("0x1"),
             QStringLiteral("0")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // 322 is 0x0142, so the two writes have set 0x0140, 0x0142 and 0x0143. 0x0141 was not written
    // and must still read 0, which shows that neither write spilled into its neighbour.
    r = cli({QStringLiteral("read"), QStringLiteral("0x0140"), QStringLiteral("4")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out,
              QStringLiteral("0x0140 0x0001\n0x0141 0x0000\n0x0142 0x0001\n0x0143 0x0000\n"));
    // A negative value is sent as its 16-bit two's complement.
    r = cli({QStringLiteral("write"), QStringLiteral("0x0081"), QStringLiteral("-1200")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = cli({QStringLiteral("read"), QStringLiteral("0x0081"), QStringLiteral("1")});
    // 65536 - 1200 = 64336, which is 0xFB50. The read prints the raw word and does not turn it
    // back into a negative number.
    EXPECT_EQ(r.out, QStringLiteral("0x0081 0xFB50\n"));

    // Coils switch the Y row, register writes the X row of the GPIO lines.
    r = cli({QStringLiteral("coils"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
             QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("ok\n"));
    ASSERT_EQ(
        cli({QStringLiteral("write"), QStringLiteral("0x0149"), QStringLiteral("1")}).exitCode, 0);

    r = cli({QStringLiteral("meters")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.Lines();
    // Eight meters, then the X row and the Y row of the GPIO lines. The size is asserted because
    // the checks below index up to lines[9].
    ASSERT_EQ(lines.size(), 10) << r.out.toStdString();
    // The number of decimals and the unit are part of the check: three for volts and kilohms, two
    // for milliamperes and degrees. The sign is optional, as a reading may fall below zero.
    const QRegularExpression meter(
        QStringLiteral("^ch1_voltage +-?\\d+\\.\\d{3}V +adc +-?\\d+\\.\\d$"));
    EXPECT_TRUE(meter.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^load_current +-?\\d+\\.\\d{2}mA +adc"))
                    .match(lines[3])
                    .hasMatch())
        << lines[3].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ntc_resistance +-?\\d+\\.\\d{3}KΩ +adc"))
                    .match(lines[6])
                    .hasMatch())
        << lines[6].toStdString();
    // The pattern ends right after the unit: the temperature is the one meter without an adc
    // column, and a line that had one would fail here.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ntc_temperature +-?\\d+\\.\\d{2}℃$"))
                    .match(lines[7])
                    .hasMatch())
        << lines[7].toStdString();
    EXPECT_TRUE(lines[8].endsWith(QStringLiteral(" 1000000101"))) << lines[8].toStdString();
    EXPECT_TRUE(lines[9].endsWith(QStringLiteral(" 0000000101"))) << lines[9].toStdString();

    r = cli({QStringLiteral("meters"), QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Output that is not valid JSON turns into an empty object here and an empty array below, so
    // the size check on the meters reports it.
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonArray meters = json.value(QStringLiteral("meters")).toArray();
    ASSERT_EQ(meters.size(), 8);
    for (int i = 0; i < meters.size(); ++i) {
        const QJsonObject m = meters[i].toObject();
        // The same split as in the text output: indexes 0 to 6 carry a raw adc value, and index 7,
        // the temperature, must not have the key at all.
        EXPECT_EQ(m.contains(QStringLiteral("adc")), i < 7) << i;
        // The value must be a JSON number; a string such as "1.234V" fails, and so does a missing
        // key.
        EXPECT_TRUE(m.value(QStringLiteral("value")).isDouble()) << i;
    }
    EXPECT_EQ(meters[0].toObject().value(QStringLiteral("unit")).toString(), QStringLiteral("V"));
    const QJsonObject gpio = json.value(QStringLiteral("gpio")).toObject();
    EXPECT_EQ(gpio.value(QStringLiteral("x")).toString(), QStringLiteral("1000000101"));
    EXPECT_EQ(gpio.value(QStringLiteral("y")).toString(), QStringLiteral("0000000101"));
    EXPECT_EQ(gpio.value(QStringLiteral("y_word")).toInt(), 5);
}

TEST(CliOverUdp, ReadWriteCoilsAndMeters) {
    Sim sim;
    // On port 0 the simulator picks a free port. Start returns only after the ready line has been
    // read, so UdpPort holds the real port when the next line uses it.
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0)}));
    CheckRegisterCommands(QStringLiteral("--udp"), Udp(sim.UdpPort()));
}

TEST(CliOverSerial, ReadWriteCoilsAndMeters) {
    // Declared before the simulator and so destroyed after it: the process that owns the link in
    // this directory has ended by the time the directory is removed.
    QTemporaryDir dir;
    const QString tty = dir.filePath(QStringLiteral("vantrel-tty"));
    Sim sim;
    // Replies come in pieces, as a USB port may deliver them.
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0), QStringLiteral("--serial-link"), tty,
                           QStringLiteral("--chunk"), QStringLiteral("16")}));
    // The tty path is also the link's name given to the simulator above. Start has waited for both
    // ready lines, one of each transport, so the port can be opened at once.
    CheckRegisterCommands(QStringLiteral("--serial"), tty);
}

// ---- capture --------------------------------------------------------------

void CheckCapture(const QString& where, const QString& target) {
    QTemporaryDir dir;
    // The file lies in a directory of this call, so what is read below can only come from this run
    // and not from an earlier one.
    const QString csv = dir.filePath(QStringLiteral("wave.csv"));
    CliRun r =
        RunCli(With(where, target,
                    {QStringLiteral("capture"), QStringLiteral("--depth"), QStringLiteral("2K"),
                     QStringLiteral("--rate"), QStringLiteral("500000"), QStringLiteral("--count"),
                     QStringLiteral("3"), QStringLiteral("--csv"), csv}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // No progress lines: stderr is no terminal here.
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QStringList lines = r.Lines();
    // Just the count and the speed go to stdout; the samples go to the file alone.
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("captures: 3"));
    const QRegularExpressionMatch rate =
        QRegularExpression(QStringLiteral("^captures_per_s: (\\d+\\.\\d\\d)$")).match(lines[1]);
    // Asserted, since captured(1) of a failed match is an empty string, which would turn into 0.0
    // below and hide the real line.
    ASSERT_TRUE(rate.hasMatch()) << lines[1].toStdString();
    EXPECT_GT(rate.captured(1).toDouble(), 0.0);

    // The file is a capture file the window can open, and a plain CSV to a
    // reader that skips the "#" lines.
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("# format: vantrel-capture 1\n"));
    // The newline in front ties the match to the start of a line. The two header lines have to
    // follow each other directly, and 2K must come out as 2048, not 2000.
    EXPECT_TRUE(text.contains("\n# sample_rate_hz: 500000\n# depth: 2048\n"));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("\n# captured_utc: \\d{4}-\\d\\d-\\d\\dT[0-9:.]+Z\n"))
            .match(QString::fromLatin1(text))
            .hasMatch());
    QStringList rows;
    for (const QString& line :
         QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The header lines are dropped as a plain CSV reader would drop them, so rows[0] is the
        // column line and the samples begin at rows[1].
        if (!line.startsWith(QLatin1Char('#'))) {
            rows << line;
        }
    }
    // The column line and one row per sample. Three captures were run, so a file holding all of
    // them would have 1 + 3 * 2048 rows and fail.
    ASSERT_EQ(rows.size(), 1 + 2048);
    EXPECT_EQ(rows[0], QStringLiteral("time_s,ch1_v,ch2_v"));
    // A file of equal values would pass the checks of count, time and number format. So at least
    // one CH1 cell has to differ, as text, from that of the first sample.
    bool varies = false;
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList cells = rows[i].split(QLatin1Char(','));
        ASSERT_EQ(cells.size(), 3) << i;
        // 500 kHz: one sample every 2 us.
        EXPECT_DOUBLE_EQ(cells[0].toDouble(), 2e-6 * (i - 1)) << i;
        bool ok1 = false;
        bool ok2 = false;
        cells[1].toFloat(&ok1);
        cells[2].toFloat(&ok2);
        // toFloat sets its flag to false for an empty cell or other text, and the returned 0 alone
        // would not show that.
        ASSERT_TRUE(ok1 && ok2) << rows[i].toStdString();
        varies = varies || cells[1] != rows[1].split(QLatin1Char(','))[1];
    }
    EXPECT_TRUE(varies) << "CH1 is one constant: no samples were fetched";

    // The depth and rate went to the instrument as list indexes.
    r = RunCli(With(where, target,
                    {QStringLiteral("read"), QStringLiteral("0x0206"), QStringLiteral("2")}));
    // 2048 is the second depth in the list that the refusal test below expects, so index 1 counted
    // from zero: the word at 0x0207. The word at 0x0206 is then the index of the rate, 11. The
    // read is a second process, so it sees what the simulator kept.
    EXPECT_EQ(r.out, QStringLiteral("0x0206 0x000B\n0x0207 0x0001\n"));
}

TEST(CliOverUdp, CaptureWritesCsvOfTheLastCapture) {
    Sim sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0)}));
    CheckCapture(QStringLiteral("--udp"), Udp(sim.UdpPort()));
}

TEST(CliOverSerial, CaptureWritesCsvOfTheLastCapture) {
    QTemporaryDir dir;
    const QString tty = dir.filePath(QStringLiteral("vantrel-tty"));
    Sim sim;
    // The simulator gets --udp as well as the link, but the capture and the read-back in
    // CheckCapture go over the pseudo-terminal only.
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0), QStringLiteral("--serial-link"), tty}));
    CheckCapture(QStringLiteral("--serial"), tty);
}

TEST(CliOverUdp, CaptureRefusesRatesAndDepthsTheInstrumentLacks) {
    // No simulator is started. The refusal has to come from checking the command line, which is
    // status 2; a request to a port that does not answer would end with status 1, as the CliErrors
    // tests show.
    CliRun r = RunCli({QStringLiteral("--udp"), Udp(27999), QStringLiteral("capture"),
                       QStringLiteral("--rate"), QStringLiteral("3K")});
    EXPECT_EQ(r.exitCode, 2);
    // The list gives a rate in its short form and in hertz, so a user can see what the option
    // takes.
    EXPECT_TRUE(r.err.contains(QStringLiteral("1M (1000000 Hz)"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("20M (20000000 Hz)"))) << r.err.toStdString();
    r = RunCli({QStringLiteral("--udp"), Udp(27999), QStringLiteral("capture"),
                QStringLiteral("--depth"), QStringLiteral("3000")});
    // 3000 lies between two depths of the list, 2048 and 4096. It must be refused with the list
    // and not rounded to one of them.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("1024, 2048, 4096, 8192, 16384")))
        << r.err.toStdString();
}

// ---- calibration, clock, Lua ------------------------------------------------

void CheckCalibAndClock(const QString& where, const QString& target) {
    CliRun r = RunCli(With(where, target, {QStringLiteral("calib"), QStringLiteral("dump")}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Empty parts are kept here, unlike in Lines(), so that a blank line counts and the fixed
    // positions below hold.
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 39) << r.out.toStdString();  // 38 lines, each ended
    EXPECT_EQ(lines[0], QStringLiteral("-----------------------------------"));
    EXPECT_EQ(lines[1], QStringLiteral("读校准参数成功"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("CH1_R1    = "))) << lines[3].toStdString();
    EXPECT_TRUE(lines[32].startsWith(QStringLiteral("Dac10V  = "))) << lines[32].toStdString();
    // 38 newlines give the indexes 0 to 38. Index 37 is a blank line that the dump itself prints;
    // index 38 is what follows the last newline.
    EXPECT_TRUE(lines[37].isEmpty());

    // This run takes the test's own environment and expects the Chinese texts; the next one
    // changes nothing but the language.
    r = RunCli(With(where, target, {QStringLiteral("clock"), QStringLiteral("sync")}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("同步时钟\n写寄存器成功\n"));
    // The texts it shares with the window and the core's follow the locale.
    QProcessEnvironment english = QProcessEnvironment::systemEnvironment();
    // Set in a copy of the environment, so the rest of it still reaches the process and later runs
    // are not affected. A value already there is replaced.
    english.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    r = RunCli(With(where, target, {QStringLiteral("clock"), QStringLiteral("sync")}), english);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Sync clock\nRegister written\n"));
    r = RunCli(With(where, target,
                    {QStringLiteral("read"), QStringLiteral("0x0180"), QStringLiteral("2")}));
    const QDate today = QDate::currentDate();
    // The year is at 0x0180 and the month at 0x0181, as plain binary numbers: December reads
    // 0x000C, not 0x0012. The day is not compared, so a midnight between the sync and this check
    // matters only at the end of a month.
    EXPECT_EQ(r.out,
              QString::asprintf("0x0180 0x%04X\n0x0181 0x%04X\n", today.year(), today.month()));
}

TEST(CliOverUdp, CalibDumpAndClockSync) {
    Sim sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0)}));
    CheckCalibAndClock(QStringLiteral("--udp"), Udp(sim.UdpPort()));
}

TEST(CliOverSerial, CalibDumpAndClockSync) {
    QTemporaryDir dir;
    const QString tty = dir.filePath(QStringLiteral("vantrel-tty"));
    Sim sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0), QStringLiteral("--serial-link"), tty}));
    // One helper serves both links, so a text or a line count that depended on the transport would
    // fail in one of the two tests.
    CheckCalibAndClock(QStringLiteral("--serial"), tty);
}

// The link resolves the name once and sends to that address.
TEST(CliOverUdp, HostNameReachesTheInstrument) {
    // A machine without a hosts file may not know "localhost" at all.
    if (QHostInfo::fromName(QStringLiteral("localhost")).addresses().isEmpty()) {
        // Skipped and not failed: without the name there is nothing this test could show about the
        // command.
        GTEST_SKIP() << "this machine does not resolve localhost";
    }
    Sim sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0)}));
    // The simulator is bound to an IPv4 loopback address, so the name has to be resolved to IPv4
    // even where it also stands for an IPv6 one.
    const QString at = QStringLiteral("localhost:%1").arg(sim.UdpPort());
    CliRun r = RunCli({QStringLiteral("--udp"), at, QStringLiteral("write"),
                       QStringLiteral("0x0140"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = RunCli({QStringLiteral("--udp"), at, QStringLiteral("read"), QStringLiteral("0x0140"),
                QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Reading the 1 back shows that the write reached this simulator; the exit status of the write
    // alone would not show where it went.
    EXPECT_EQ(r.out, QStringLiteral("0x0140 0x0001\n"));
}

TEST(CliOverUdp, LuaRunPrintsWhatArrivesOnTheListener) {
    Sim sim;
    // --lua-out-port here and --listen below must name the same port. It is a fixed one because
    // the simulator starts first and has to be told the port before vantrel-cli opens it.
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0), QStringLiteral("--lua-out-port"),
                           QStringLiteral("27107")}));
    // After the command is sent the run keeps listening for the --wait time. 1500 ms leaves room
    // for both prints and stays far below the 30 s after which RunCli gives up.
    const CliRun r = RunCli(
        {QStringLiteral("--udp"), Udp(sim.UdpPort()), QStringLiteral("lua"), QStringLiteral("run"),
         QStringLiteral("print(\"hello\") print(\"测试\")"), QStringLiteral("--listen"),
         QStringLiteral("27107"), QStringLiteral("--wait"), QStringLiteral("1500")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("hello\n"))) << r.out.toStdString();
    // The second text is not ASCII: it has to survive the argument, the request, the way back and
    // the output as UTF-8.
    EXPECT_TRUE(r.out.contains(QStringLiteral("测试"))) << r.out.toStdString();
}

// A command sent with no time to listen still reaches the instrument: the
// link must not be stopped before its thread has sent the frame.
TEST(CliOverUdp, LuaRunWithoutWaitStillSendsTheCommand) {
    // As the log is written by the simulator, the directory is declared first and outlives it.
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("requests.log"));
    Sim sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0), QStringLiteral("--lua-out-port"),
                           QStringLiteral("27111"), QStringLiteral("--log"), log}));
    // Whether a frame gets out before the link stops is a matter of timing, so a single run could
    // pass by luck. Several runs make a lost frame more likely to show.
    constexpr int kRuns = 5;
    for (int i = 0; i < kRuns; ++i) {
        const CliRun r = RunCli({QStringLiteral("--udp"), Udp(sim.UdpPort()), QStringLiteral("lua"),
                                 QStringLiteral("run"), QStringLiteral("x = %1").arg(i),
                                 QStringLiteral("--listen"), QStringLiteral("27111"),
                                 QStringLiteral("--wait"), QStringLiteral("0")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    QFile f(log);
    // The simulator is still running here, so a request must be in the file by the time its run
    // has ended. The count below is exact: a frame sent twice fails the test just as a lost one
    // does.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One logged 65H request (slave 1, function 65) per run.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).count(QStringLiteral(" 01 65 ")), kRuns);
}

// Makes a file of exactly `size` bytes out of 12-byte lines. For 2500 the loop stops at 209 lines,
// 2508 bytes, and the last line is cut; for 0 it does not run and the file is created empty. A
// failed ASSERT returns from this function only, so the caller goes on without the file.
void WriteFile(const QString& path, qint64 size) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray text;
    while (text.size() < size) {
        text += "print(\"x\")\r\n";
    }
    f.write(text.left(size));
}

void CheckLuaDownload(const QString& where, const QString& target) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.lua"));
    const QString empty = dir.filePath(QStringLiteral("empty.lua"));
    const QString large = dir.filePath(QStringLiteral("large.lua"));
    WriteFile(good, 2500);
    WriteFile(empty, 0);
    // One byte more than 32 * 1024 = 32768, so the limit is tested at its edge.
    WriteFile(large, 32769);
    // An empty file goes out as one empty block and is downloaded like any other.
    for (const QString& file : {good, empty}) {
        // One simulator takes both files in turn, so the empty download also shows that the one
        // before it was brought to a proper end.
        const CliRun ok =
            RunCli(With(where, target, {QStringLiteral("lua"), QStringLiteral("download"), file}));
        ASSERT_EQ(ok.exitCode, 0) << file.toStdString() << ": " << ok.err.toStdString();
        EXPECT_EQ(ok.out, QStringLiteral("下载成功\n"));
    }
    CliRun r =
        RunCli(With(where, target, {QStringLiteral("lua"), QStringLiteral("download"), large}));
    // Status 1 and not 2: the command line is well formed, and it is the file that cannot be used.
    // The message is compared whole, so no usage text may follow it.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("文件过大(>32K)\n"));
    // No file of this name was made. It has its own message, so a wrong path is not mistaken for a
    // file that is too large.
    r = RunCli(With(where, target,
                    {QStringLiteral("lua"), QStringLiteral("download"),
                     dir.filePath(QStringLiteral("none.lua"))}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("文件打开失败\n"));
}

TEST(CliOverUdp, LuaDownload) {
    Sim sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0)}));
    CheckLuaDownload(QStringLiteral("--udp"), Udp(sim.UdpPort()));
}

TEST(CliOverSerial, LuaDownload) {
    QTemporaryDir dir;
    const QString tty = dir.filePath(QStringLiteral("vantrel-tty"));
    Sim sim;
    // Two ready lines are awaited here, as --serial-link is among the arguments; with only the
    // first one read, the pseudo-terminal might not exist yet.
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0), QStringLiteral("--serial-link"), tty}));
    CheckLuaDownload(QStringLiteral("--serial"), tty);
}

// ---- scan -------------------------------------------------------------------

TEST(CliOverUdp, ScanListsEveryAnswer) {
    Sim sim;
    // Bound to every address, so that a broadcast on the loopback net reaches it.
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), QStringLiteral("0.0.0.0:0"),
                           QStringLiteral("--mac"), QStringLiteral("02-56-54-0A-0B-0C")}));
    const QStringList scan = {QStringLiteral("--udp"),
                              Udp(sim.UdpPort()),
                              QStringLiteral("scan"),
                              QStringLiteral("--broadcast"),
                              QStringLiteral("127.255.255.255"),
                              QStringLiteral("--wait"),
                              QStringLiteral("300")};
    CliRun r = RunCli(scan);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QRegularExpression line(
        QStringLiteral("^MAC = 02-56-54-0A-0B-0C,IP = 127\\.0\\.0\\.1,HardVer = "
                       "[0-9A-F]{4},SoftVer = [0-9A-F]{4}\n$"));
    EXPECT_TRUE(line.match(r.out).hasMatch()) << r.out.toStdString();

    r = RunCli(scan + QStringList{QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray devices = QJsonDocument::fromJson(r.out.toUtf8()).array();
    // One simulator, one entry: an answer listed twice would fail here. The size is asserted
    // before devices[0] is used.
    ASSERT_EQ(devices.size(), 1) << r.out.toStdString();
    const QJsonObject d = devices[0].toObject();
    EXPECT_EQ(d.value(QStringLiteral("mac")).toString(), QStringLiteral("02-56-54-0A-0B-0C"));
    // The port is the one the simulator chose, as a JSON number; toInt gives 0 for a string, which
    // can not match.
    EXPECT_EQ(d.value(QStringLiteral("port")).toInt(), sim.UdpPort());
    EXPECT_EQ(d.value(QStringLiteral("netmask")).toString(), QStringLiteral("255.0.0.0"));
    // Five groups with a space after them and one without: six words of four hex digits, 24 digits
    // in all.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{4} ){5}[0-9A-F]{4}$"))
                    .match(d.value(QStringLiteral("cpu_id")).toString())
                    .hasMatch());
}

TEST(CliOverUdp, ScanWithoutAnswerOrOverSerialFails) {
    // The port is one of the range kept for this file, so no simulator of a parallel test should
    // answer. Hearing nothing is a failure and not an empty list with status 0.
    CliRun r = RunCli({QStringLiteral("--udp"), Udp(27011), QStringLiteral("scan"),
                       QStringLiteral("--broadcast"), QStringLiteral("127.255.255.255"),
                       QStringLiteral("--wait"), QStringLiteral("200")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              QStringLiteral("no answer to the scan on 127.255.255.255:27011 after 200 ms\n"));
    // The refusal is about the kind of link and not about the device: the text expected is not the
    // "cannot open" that a missing port gets.
    r = RunCli({QStringLiteral("--serial"), QStringLiteral("/dev/null"), QStringLiteral("scan")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("通信接口选择以太网或WiFi再开始扫描\n"));
}

// ---- failures -----------------------------------------------------------------

TEST(CliErrors, NoInstrumentIsExitOneWithTheReason) {
    // Nothing listens on this port.
    CliRun r = RunCli({QStringLiteral("--udp"), Udp(27012), QStringLiteral("read"),
                       QStringLiteral("8"), QStringLiteral("24")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("no answer from 127.0.0.1:27012 after 1000 ms\n"));
    r = RunCli({QStringLiteral("--udp"), Udp(27012), QStringLiteral("--timeout"),
                QStringLiteral("300"), QStringLiteral("write"), QStringLiteral("0x0140"),
                QStringLiteral("1")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("no answer from 127.0.0.1:27012 after 300 ms\n"));
    // The capture command goes through more steps than a read, but its first unanswered request
    // has to end it with the same message and status.
    r = RunCli({QStringLiteral("--udp"), Udp(27012), QStringLiteral("--timeout"),
                QStringLiteral("400"), QStringLiteral("capture")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("no answer from 127.0.0.1:27012 after 400 ms\n"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.lua"));
    // The file exists and is small, so the download can only fail for want of an answer and not
    // for one of the reasons in CheckLuaDownload.
    WriteFile(file, 100);
    r = RunCli({QStringLiteral("--udp"), Udp(27012), QStringLiteral("lua"),
                QStringLiteral("download"), file});
    EXPECT_EQ(r.exitCode, 1);
    // The download has a message of its own for the timeout, which names neither the address nor
    // the time.
    EXPECT_EQ(r.err, QStringLiteral("通信超时，下载失败\n"));
    // 65H is acknowledged: without the acknowledgement the command is not known to have arrived.
    r = RunCli({QStringLiteral("--udp"), Udp(27012), QStringLiteral("--timeout"),
                QStringLiteral("300"), QStringLiteral("lua"), QStringLiteral("run"),
                QStringLiteral("x = 1"), QStringLiteral("--listen"), QStringLiteral("27112"),
                QStringLiteral("--wait"), QStringLiteral("0")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("no answer from 127.0.0.1:27012 after 300 ms\n"));
    r = RunCli({QStringLiteral("--serial"), dir.filePath(QStringLiteral("no-such-tty")),
                QStringLiteral("read"), QStringLiteral("8"), QStringLiteral("24")});
    EXPECT_EQ(r.exitCode, 1);
    // Only the beginning is compared, as the reason that follows the path is not this test's
    // concern. The directory exists and the name in it does not, so the open fails at once.
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("cannot open ") +
                                 dir.filePath(QStringLiteral("no-such-tty"))))
        << r.err.toStdString();
}

TEST(CliErrors, ExceptionReplyIsExitOneWithFunctionAndCode) {
    Sim sim;
    // Requests that touch register 0x0140 are to be answered with an exception. The simulator goes
    // on running after one, so it serves all four cases in turn.
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0), QStringLiteral("--exception"),
                           QStringLiteral("0x0140")}));
    struct Case {
        QStringList command;
        // A regular expression for the whole of stderr, from the first character to the newline at
        // the end.
        const char* reason;
    };
    // An exception reply returns the function code with its top bit set: 06H becomes 0x86, 10H
    // 0x90, 03H 0x83 and 0FH 0x8F. The second write starts at 0x013F and covers 0x0140 with its
    // second value; the message names the start of the request. The last two do not touch 0x0140:
    // they ask for a register and a coil that are not there, as coils 9 and 10 run past the ten
    // lines of the Y row.
    const Case cases[] = {
        {{QStringLiteral("write"), QStringLiteral("0x0140"), QStringLiteral("1")},
         "^exception 0x86 code \\d+ writing 0x0140\n$"},
        {{QStringLiteral("write"), QStringLiteral("0x013F"), QStringLiteral("1"),
          QStringLiteral("1")},
         "^exception 0x90 code \\d+ writing 0x013F\n$"},
        {{QStringLiteral("read"), QStringLiteral("0x3000"), QStringLiteral("1")},
         "^exception 0x83 code 2 reading 0x3000\n$"},
        {{QStringLiteral("coils"), QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("1")},
         "^exception 0x8F code 2 writing coil 9\n$"},
    };
    for (const Case& c : cases) {
        const CliRun r =
            RunCli(QStringList{QStringLiteral("--udp"), Udp(sim.UdpPort())} + c.command);
        EXPECT_EQ(r.exitCode, 1) << c.command.join(' ').toStdString();
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.reason)).match(r.err).hasMatch())
            << r.err.toStdString();
        // stdout stays empty on a failure, so a script that reads it does not take an error for
        // data.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

TEST(CliErrors, MalformedCommandLinesAreUsageErrors) {
    const QString udp = QStringLiteral("--udp");
    const QString target = Udp(27999);
    // Several values sit just past an edge: 0x10000 and -32769 do not fit in 16 bits, 1025 is one
    // register more than a read may ask for, and 2 is not a coil state. Port 0 is fine for a
    // simulator that may choose, but it is no target. Repeated options are tried in the
    // --name=value spelling too, so both spellings have to count as the same option. The last
    // entry is a call without arguments.
    const QList<QStringList> cases = {
        {udp, target, QStringLiteral("read"), QStringLiteral("0x"), QStringLiteral("1")},
        {udp, target, QStringLiteral("read"), QStringLiteral("8"), QStringLiteral("12abc")},
        {udp, target, QStringLiteral("read"), QStringLiteral("70000"), QStringLiteral("1")},
        {udp, target, QStringLiteral("read"), QStringLiteral("-1"), QStringLiteral("1")},
        {udp, target, QStringLiteral("read"), QStringLiteral("8")},
        {udp, target, QStringLiteral("read"), QStringLiteral("8"), QStringLiteral("0")},
        {udp, target, QStringLiteral("read"), QStringLiteral("8"), QStringLiteral("1025")},
        {udp, target, QStringLiteral("read"), QStringLiteral("8"), QStringLiteral("1"),
         QStringLiteral("2")},
        {udp, target, QStringLiteral("write"), QStringLiteral("8"), QStringLiteral("0x10000")},
        {udp, target, QStringLiteral("write"), QStringLiteral("8"), QStringLiteral("-32769")},
        {udp, target, QStringLiteral("write"), QStringLiteral("8"), QStringLiteral("1.5")},
        {udp, target, QStringLiteral("coils"), QStringLiteral("0"), QStringLiteral("2")},
        {udp, target, QStringLiteral("frobnicate")},
        {udp, target, QStringLiteral("meters"), QStringLiteral("--csv")},
        {udp, target, QStringLiteral("lua")},
        {udp, QStringLiteral("127.0.0.1:0"), QStringLiteral("meters")},
        {udp, QStringLiteral(":30010"), QStringLiteral("meters")},
        {udp, target, QStringLiteral("--timeout"), QStringLiteral("soon"),
         QStringLiteral("meters")},
        {udp, target, QStringLiteral("--serial"), QStringLiteral("/dev/null"),
         QStringLiteral("meters")},
        {udp, target, udp, target, QStringLiteral("meters")},
        {QStringLiteral("--serial"), QStringLiteral("/dev/null"),
         QStringLiteral("--serial=/dev/null"), QStringLiteral("meters")},
        {udp, target, QStringLiteral("--timeout"), QStringLiteral("100"),
         QStringLiteral("--timeout=200"), QStringLiteral("meters")},
        {udp, target, QStringLiteral("meters"), QStringLiteral("--json"), QStringLiteral("--json")},
        {udp, target, QStringLiteral("capture"), QStringLiteral("--count"), QStringLiteral("2"),
         QStringLiteral("--count=3")},
        {udp, QStringLiteral("name.invalid"), QStringLiteral("meters")},
        {QStringLiteral("meters")},
        {},
    };
    for (const QStringList& args : cases) {
        const CliRun r = RunCli(args);
        // 2 is kept for a command line that cannot be run as written; 1 means that the line was
        // understood and the work failed. Scripts can tell the two apart, so a case must not move
        // from one to the other.
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("vantrel-cli: "))) << r.err.toStdString();
        // The reason comes first and the usage text after it, both on stderr.
        EXPECT_TRUE(r.err.contains(QStringLiteral("Usage: vantrel-cli"))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// The reason names what is wrong, so that a new user can put it right.
TEST(CliErrors, UsageReasonsPointAtTheMistake) {
    // 1020 values from 0x0100 on, one more than a request may carry. They would end at 0x04FB, far
    // below 0xFFFF, so it is the limit per request that refuses them and not the end of the
    // address space.
    QStringList tooMany = {QStringLiteral("--udp"), Udp(27999), QStringLiteral("write"),
                           QStringLiteral("0x0100")};
    for (int i = 0; i < 1020; ++i) {
        tooMany << QStringLiteral("0");
    }
    const struct {
        QStringList args;
        // The beginning of stderr, since the usage text may follow. Where a line has more than one
        // mistake, this also fixes which is named: the "lua run" case gives no target before the
        // command, yet the reason is the misplaced --udp.
        const char* reason;
    } cases[] = {
        {{QStringLiteral("--udp"), QStringLiteral("::1"), QStringLiteral("meters")},
         "vantrel-cli: HOST must be an IPv4 address, not '::1'\n"},
        {{QStringLiteral("--udp"), QStringLiteral("[::1]:30010"), QStringLiteral("meters")},
         "vantrel-cli: HOST must be an IPv4 address, not '[::1]:30010'\n"},
        {{QStringLiteral("--udp"), Udp(27999), QStringLiteral("read"), QStringLiteral("8"),
          QStringLiteral("24"), QStringLiteral("--timeout"), QStringLiteral("500")},
         "vantrel-cli: '--timeout' is an option of vantrel-cli itself: put it before 'read'\n"},
        {{QStringLiteral("lua"), QStringLiteral("run"), QStringLiteral("print(1)"),
          QStringLiteral("--udp=127.0.0.1")},
         "vantrel-cli: '--udp' is an option of vantrel-cli itself: put it before 'lua run'\n"},
        // Out of range is out of range, below zero too, and the range is given.
        {{QStringLiteral("--udp"), Udp(27999), QStringLiteral("read"), QStringLiteral("-1"),
          QStringLiteral("1")},
         "vantrel-cli: REG: -1 is out of range 0..65535\n"},
        {{QStringLiteral("--udp"), Udp(27999), QStringLiteral("read"), QStringLiteral("8"),
          QStringLiteral("0")},
         "vantrel-cli: COUNT: 0 is out of range 1..1024\n"},
        {{QStringLiteral("--udp"), Udp(27999), QStringLiteral("read"), QStringLiteral("8"),
          QStringLiteral("0x401")},
         "vantrel-cli: COUNT: 0x401 is out of range 1..1024\n"},
        {{QStringLiteral("--udp"), Udp(27999), QStringLiteral("capture"), QStringLiteral("--count"),
          QStringLiteral("-5")},
         "vantrel-cli: --count: -5 is out of range 0..1000000\n"},
        {{QStringLiteral("--udp"), Udp(32999), QStringLiteral("capture"), QStringLiteral("--count"),
          QStringLiteral("0"), QStringLiteral("--csv"), QStringLiteral("a.csv")},
         "vantrel-cli: --csv needs a --count that ends\n"},
        {{QStringLiteral("--udp"), Udp(32999), QStringLiteral("capture"), QStringLiteral("--count"),
          QStringLiteral("0"), QStringLiteral("--fft"), QStringLiteral("a.csv")},
         "vantrel-cli: --fft needs a --count that ends\n"},
        {{QStringLiteral("--udp"), Udp(27999), QStringLiteral("capture"), QStringLiteral("--json")},
         "vantrel-cli: --json needs --measure\n"},
        {{QStringLiteral("--udp"), Udp(27999), QStringLiteral("capture"), QStringLiteral("--fft"),
          QStringLiteral("a.csv"), QStringLiteral("--window"), QStringLiteral("kaiser")},
         "vantrel-cli: --window: 'kaiser' is not a window; valid windows: rectangular, hann, "
         "hamming, blackman-harris, flat-top\n"},
        {{QStringLiteral("--udp"), Udp(27999), QStringLiteral("capture"),
          QStringLiteral("--window"), QStringLiteral("hann")},
         "vantrel-cli: --window needs --fft\n"},
        // A second --udp no longer silently replaces the first.
        {{QStringLiteral("--udp"), Udp(27998), QStringLiteral("--udp"), Udp(27999),
          QStringLiteral("meters")},
         "vantrel-cli: --udp is given more than once\n"},
        {{QStringLiteral("--udp"), Udp(27999), QStringLiteral("capture"), QStringLiteral("--csv"),
          QStringLiteral("a.csv"), QStringLiteral("--csv=b.csv")},
         "vantrel-cli: --csv is given more than once\n"},
        {{QStringLiteral("--udp"), QStringLiteral("name.invalid:30010"), QStringLiteral("meters")},
         "vantrel-cli: cannot find an IPv4 address for host 'name.invalid'\n"},
        // Counts that no request can carry are out of range as well.
        {{QStringLiteral("--udp"), Udp(27999), QStringLiteral("read"), QStringLiteral("0xFFFF"),
          QStringLiteral("2")},
         "vantrel-cli: COUNT from 0xFFFF: 2 is out of range 1..1\n"},
        {{QStringLiteral("--udp"), Udp(27999), QStringLiteral("read"), QStringLiteral(" 8"),
          QStringLiteral("2")},
         "vantrel-cli: REG: ' 8' is not a number (decimal, or hexadecimal with 0x)\n"},
        {tooMany, "vantrel-cli: 1020 VALUEs are out of range 1..1019 for one request\n"},
        {{QStringLiteral("--udp"), Udp(27999), QStringLiteral("write"), QStringLiteral("0xFFFE"),
          QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
         "vantrel-cli: 3 VALUEs from 0xFFFE are out of range 1..2: the last is 0xFFFF\n"},
        {{QStringLiteral("--udp"), Udp(27999), QStringLiteral("coils"), QStringLiteral("65535"),
          QStringLiteral("1"), QStringLiteral("0")},
         "vantrel-cli: 2 BITs from 0xFFFF are out of range 1..1: the last is 0xFFFF\n"},
        {{QStringLiteral("--udp"), Udp(27999), QStringLiteral("upgrade"),
          QStringLiteral("firmware.bin")},
         "vantrel-cli: 升级固件，需要选择USB通信接口: upgrade runs over --serial PATH only\n"},
    };
    for (const auto& c : cases) {
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.reason;
        // Compared as UTF-8, because the reason for the upgrade case is partly Chinese.
        EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(c.reason))) << r.err.toStdString();
    }
}

TEST(CliErrors, RefusedRequestsAreExitOne) {
    // Nothing has to answer on this port: the requests are well formed but must be refused before
    // one is sent, or the message would be about a missing answer.
    const QStringList at = {QStringLiteral("--udp"), Udp(27999)};
    const struct {
        QStringList args;
        const char* reason;
    } cases[] = {
        {at + QStringList{QStringLiteral("read"), QStringLiteral("0x2000"), QStringLiteral("512")},
         "0x2000 is a wave block: fetch it with capture\n"},
        {at + QStringList{QStringLiteral("lua"), QStringLiteral("run"),
                          QString(2033, QLatin1Char('x'))},
         "Lua text of 2033 bytes refused: at most 2032 bytes are sent\n"},
    };
    for (const auto& c : cases) {
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.reason;
        // Compared whole: unlike a usage error, such a refusal has neither the program's name in
        // front nor the usage text after it.
        EXPECT_EQ(r.err, QString::fromUtf8(c.reason));
    }
}

TEST(CliHelp, GeneralAndPerCommandHelpExitZero) {
    CliRun r = RunCli({QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0);
    // The commands are searched with their operands, so the general help has to show how each is
    // called and not just that it exists.
    for (const char* command : {"read REG COUNT", "write REG VALUE...", "coils FIRST BIT...",
                                "meters", "capture", "scan", "lua run TEXT", "lua download FILE",
                                "calib dump", "clock sync", "upgrade FILE", "Exit status:"}) {
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(command))) << command;
    }
    for (const QStringList& command :
         QList<QStringList>{{QStringLiteral("read")},
                            {QStringLiteral("write")},
                            {QStringLiteral("coils")},
                            {QStringLiteral("meters")},
                            {QStringLiteral("capture")},
                            {QStringLiteral("scan")},
                            {QStringLiteral("lua"), QStringLiteral("run")},
                            {QStringLiteral("lua"), QStringLiteral("download")},
                            {QStringLiteral("calib"), QStringLiteral("dump")},
                            {QStringLiteral("clock"), QStringLiteral("sync")},
                            {QStringLiteral("upgrade")}}) {
        // No target is given. Help has to be handled before the check that makes a bare "meters" a
        // usage error in the malformed cases above.
        r = RunCli(command + QStringList{QStringLiteral("--help")});
        EXPECT_EQ(r.exitCode, 0) << command.join(' ').toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: vantrel-cli"))) << r.out.toStdString();
        // For a command of two words the pair has to appear as typed, such as "lua run", which
        // tells its help from that of "lua download".
        EXPECT_TRUE(r.out.contains(command.join(' '))) << command.join(' ').toStdString();
        EXPECT_TRUE(r.err.isEmpty());
    }
    // The other way to ask for help, with the command as an operand. The column line it must show
    // is the one CheckCapture finds in the file.
    r = RunCli({QStringLiteral("help"), QStringLiteral("capture")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("time_s,ch1_v,ch2_v")));
    // A capture given up is fetched again (CliSpoiledReply shows it): the
    // help must not promise the end of the run.
    EXPECT_TRUE(r.out.contains(QStringLiteral("is fetched again, up to four tries in a\nrow.")))
        << r.out.toStdString();
    // This text, like the one before and the one after it, is searched with its line break, so the
    // strings here have to be changed along with the help when its lines are wrapped differently.
    EXPECT_TRUE(r.out.contains(QStringLiteral("exits\nwith status 0")));
    EXPECT_FALSE(
        r.out.contains(QStringLiteral("ends\nthe run with exit status 1 and no CSV file:")));
}

}  // namespace

int main(int argc, char** argv) {
    // Made before the tests and destroyed after them, as Qt expects one application object while
    // its classes are in use. It keeps references to argc and argv, which live as long as main
    // does.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The result becomes the exit status, which is how a test runner learns of a failure.
    return RUN_ALL_TESTS();
}
