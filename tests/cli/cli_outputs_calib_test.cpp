// vantrel-cli's output and calibration commands as a production script runs
// them: subprocesses against vantrel-sim over loopback UDP and its
// pseudo-terminal, judged by what the instrument shows afterwards (captured
// samples, registers read back, the request log). The simulators take any
// free port, except one restarted on the port it had (27210: below the
// ephemeral range, 32768-60999 here, so that no socket bound to port 0 in a
// parallel test can hold it first).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "capture_file/capture_file.h"
#include "cli_process.h"
#include "lossy_relay.h"

namespace {

using vantrel::cli_test::CliRun;
using vantrel::cli_test::RunCli;
using vantrel::cli_test::Sim;
using vantrel::cli_test::Udp;

// Where a command goes: "--udp HOST:PORT" or "--serial PATH".
struct Target {
    // TargetFor fills these two by position, so their order matters: first the option, then its
    // value.
    QString where;
    QString address;
    // Each call is a CLI process of its own, so whatever carries over from one command to the next
    // is held by the instrument.
    CliRun Run(const QStringList& command) const {
        return RunCli(QStringList{where, address} + command);
    }
    // The value of one register, as `read` prints it.
    QString Register(const char* reg) const {
        // A count of 1 prints a single line with the address and the value, such as "0x0081
        // 0xF448".
        const CliRun r =
            Run({QStringLiteral("read"), QString::fromLatin1(reg), QStringLiteral("1")});
        // Field 1 up to the end is what follows the first space, so "0x0081 0xF448" gives
        // "0xF448". A failed read that prints nothing gives an empty string, which matches none of
        // the expected values.
        return r.out.trimmed().section(QLatin1Char(' '), 1);
    }
};

// The simulator's arguments for `port`, with its pseudo-terminal at `tty`
// when one is given, and the target that reaches it that way.
QStringList SimArgs(int port, const QString& tty) {
    // The UDP port is given even when a pseudo-terminal is used; the terminal comes on top of it.
    QStringList args{QStringLiteral("--udp"), Udp(port)};
    if (!tty.isEmpty()) {
        args << QStringLiteral("--serial-link") << tty;
    }
    return args;
}

// A given `tty` wins and `port` is then ignored, so callers with a terminal may pass any port,
// even 0.
Target TargetFor(int port, const QString& tty) {
    return tty.isEmpty() ? Target{QStringLiteral("--udp"), Udp(port)}
                         : Target{QStringLiteral("--serial"), tty};
}

// CH1 of one capture of 4096 samples at 100 kHz: about 41 ms.
struct Ch1 {
    // The two vectors run in parallel: timeUs[i] is the time of volts[i], in microseconds from the
    // first sample.
    std::vector<double> timeUs;
    std::vector<double> volts;

    // Sorts a copy, so the samples keep their order in time for FrequencyHz. The index is cut to a
    // whole number: with 4096 samples, 0.99 gives 4054 and 0.01 gives 40.
    double Percentile(double p) const {
        std::vector<double> sorted = volts;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
    }
    // Robust against the simulator's noise: the 1st and 99th percentiles,
    // which for a sine lie within 0.05 % of its peaks.
    double PeakToPeak() const { return Percentile(0.99) - Percentile(0.01); }
    // A capture at 100 kHz holds 40.96 cycles of a 1 kHz sine. The missing 0.04 of a cycle moves
    // the mean far less than the 0.1 V that CheckOutputs allows.
    double Mean() const {
        double sum = 0;
        for (double v : volts) {
            sum += v;
        }
        return sum / static_cast<double>(volts.size());
    }
    // From the rising crossings of the middle level, with hysteresis so
    // that noise near a crossing does not count twice.
    double FrequencyHz() const {
        // For a sine of 2 V peak to peak around 0 V, the middle is about 0 V and the band about
        // 0.5 V, so the signal has to fall below about -0.5 V before the next crossing counts.
        const double mid = (Percentile(0.99) + Percentile(0.01)) / 2;
        const double band = PeakToPeak() / 4;
        std::vector<double> rising;
        bool armed = false;
        for (std::size_t i = 1; i < volts.size(); ++i) {
            // Once armed, the flag stays set until a crossing uses it up. Noise that touches the
            // middle again right after a crossing finds it cleared.
            armed = armed || volts[i] < mid - band;
            if (armed && volts[i - 1] < mid && volts[i] >= mid) {
                // The time taken is that of the first sample at or above the middle, so it is
                // exact to one sample: 10 us at 100 kHz.
                rising.push_back(timeUs[i]);
                armed = false;
            }
        }
        // One period needs two crossings. A flat or very slow signal gives 0, which a check for
        // 1000 Hz cannot take for a match.
        if (rising.size() < 2) {
            return 0;
        }
        // n crossings enclose n - 1 periods, and 1e6 turns microseconds into hertz: 41 crossings
        // over 40000 us give 1e6 * 40 / 40000 = 1000 Hz.
        return 1e6 * static_cast<double>(rising.size() - 1) / (rising.back() - rising.front());
    }
};

// Captures through the CLI and reads the samples back from the CSV file, so the file format is
// part of what is tested.
Ch1 CaptureCh1(const Target& target, const QString& csv) {
    const CliRun r = target.Run({QStringLiteral("capture"), QStringLiteral("--depth"),
                                 QStringLiteral("4096"), QStringLiteral("--rate"),
                                 QStringLiteral("100K"), QStringLiteral("--csv"), csv});
    // A function that returns a value cannot use the ASSERT macros, so failures here are recorded
    // and the code goes on.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    Ch1 ch1;
    const vantrel::capture_file::ReadResult file = vantrel::capture_file::ReadCaptureFile(csv);
    if (!file.capture) {
        ADD_FAILURE() << "no capture file written: " << file.error.toStdString();
        return ch1;
    }
    // The times come from the rate in the file's header, not from the 100K asked for, so a wrong
    // rate there shows up as a wrong frequency. At 100 kHz sample 3 lies at 30 us.
    const double rate = file.capture->header.sampleRateHz;
    for (std::size_t i = 0; i < file.capture->ch1.size(); ++i) {
        ch1.timeUs.push_back(1e6 * static_cast<double>(i) / rate);
        ch1.volts.push_back(file.capture->ch1[i]);
    }
    EXPECT_EQ(ch1.volts.size(), 4096U);
    return ch1;
}

// A file that cannot be opened gives the same empty result as an empty file. A check for emptiness
// therefore needs a second one showing that the file does get filled.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper and not the test that called it. Truncate lets one path
// serve for several contents, a shorter one after a longer one included.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// ---- outputs ---------------------------------------------------------------

// The simulator loops the DAC back to CH1, so what the commands set is
// what CH1 captures next.
void CheckOutputs(const Target& target) {
    // The directory and the capture in it are removed when this goes out of scope.
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("ch1.csv"));
    // The command takes millivolts and the capture gives volts, so 2000 has to come back as 2.0 V
    // peak to peak. No offset is given, and the mean is expected at 0.
    CliRun r =
        target.Run({QStringLiteral("gen"), QStringLiteral("start"), QStringLiteral("--vpp"),
                    QStringLiteral("2000"), QStringLiteral("--freq"), QStringLiteral("1000")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("ok\n"));
    Ch1 ch1 = CaptureCh1(target, csv);
    EXPECT_NEAR(ch1.FrequencyHz(), 1000.0, 20.0);
    EXPECT_NEAR(ch1.PeakToPeak(), 2.0, 0.1);
    EXPECT_NEAR(ch1.Mean(), 0.0, 0.1);

    r = target.Run({QStringLiteral("gen"), QStringLiteral("stop")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ch1 = CaptureCh1(target, csv);
    // The limit is a tenth of the 2 V set before, which leaves room for noise but not for a
    // generator still running.
    EXPECT_LT(ch1.PeakToPeak(), 0.2) << "CH1 still moves after gen stop";
    // The stop carries the settings with the run flag cleared, not zeros.
    EXPECT_EQ(target.Register("0x0109"), QStringLiteral("0x0000"));
    // 0x0101 holds the wave type: 1 from the plain start above, 3 for the triangle in the UDP
    // test. Still reading 1 shows that the stop kept the settings.
    EXPECT_EQ(target.Register("0x0101"), QStringLiteral("0x0001"));

    // The generator is stopped by now, so the mean of CH1 shows the DC level alone.
    r = target.Run({QStringLiteral("dc"), QStringLiteral("volt"), QStringLiteral("-3000")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ch1 = CaptureCh1(target, csv);
    EXPECT_NEAR(ch1.Mean(), -3.0, 0.15);
    // A negative value is stored as 16-bit two's complement: 65536 - 3000 = 62536 = 0xF448.
    EXPECT_EQ(target.Register("0x0081"), QStringLiteral("0xF448"));

    ASSERT_EQ(target.Run({QStringLiteral("dc"), QStringLiteral("curr"), QStringLiteral("21000")})
                  .exitCode,
              0);
    EXPECT_EQ(target.Register("0x0083"), QStringLiteral("0x5208"));

    // The values are in millivolts, and two of them lie one below the round number: 0x0CE3 is 3299
    // and 0x0707 is 1799, while 0x1388 is exactly 5000. "5" and "1.80" are other spellings of the
    // steps 5.0 and 1.8.
    const struct {
        const char* volts;
        const char* written;
    } tvcc[] = {{"3.3", "0x0CE3"}, {"5", "0x1388"}, {"1.80", "0x0707"}, {"0", "0x0000"}};
    for (const auto& t : tvcc) {
        r = target.Run({QStringLiteral("tvcc"), QString::fromLatin1(t.volts)});
        ASSERT_EQ(r.exitCode, 0) << t.volts << ": " << r.err.toStdString();
        EXPECT_EQ(target.Register("0x0085"), QString::fromLatin1(t.written)) << t.volts;
    }
}

TEST(CliOutputsOverUdp, GeneratorDcAndTvccShowOnTheInstrument) {
    Sim sim;
    ASSERT_TRUE(sim.Start(SimArgs(0, {})));
    // The port is known only once the simulator has started, so the target comes after Start().
    const Target target = TargetFor(sim.UdpPort(), {});
    CheckOutputs(target);

    // Every option reaches its register; --count N plays N waves.
    const CliRun r =
        target.Run({QStringLiteral("gen"), QStringLiteral("start"), QStringLiteral("--type"),
                    QStringLiteral("triangle"), QStringLiteral("--vpp"), QStringLiteral("1000"),
                    QStringLiteral("--offset"), QStringLiteral("-2000"), QStringLiteral("--freq"),
                    QStringLiteral("250000"), QStringLiteral("--duty"), QStringLiteral("30"),
                    QStringLiteral("--count"), QStringLiteral("3")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Offset and amplitude arrive as levels: -2000 - 500 = -2500 (0xF63C) and -2000 + 500 = -1500
    // (0xFA24). The frequency takes two registers, high word first: 250000 = 0x0003D090. Then come
    // the duty 30 (0x001E), the count 3, again in two registers, and the run flag.
    const CliRun block =
        target.Run({QStringLiteral("read"), QStringLiteral("0x0100"), QStringLiteral("10")});
    EXPECT_EQ(block.out, QStringLiteral("0x0100 0x0001\n0x0101 0x0003\n0x0102 0xF63C\n"
                                        "0x0103 0xFA24\n0x0104 0x0003\n0x0105 0xD090\n"
                                        "0x0106 0x001E\n0x0107 0x0000\n0x0108 0x0003\n"
                                        "0x0109 0x0001\n"));
}

TEST(CliOutputsOverSerial, GeneratorDcAndTvccShowOnTheInstrument) {
    // Declared before the simulator and so destroyed after it: the directory outlives the process
    // that has its terminal link there.
    QTemporaryDir dir;
    const QString tty = dir.filePath(QStringLiteral("vantrel-tty"));
    Sim sim;
    ASSERT_TRUE(sim.Start(SimArgs(0, tty)));
    // The port passed here has no effect, since a terminal is given.
    CheckOutputs(TargetFor(sim.UdpPort(), tty));
}

// Values out of range and malformed command lines are usage errors with
// the reason, and never reach the instrument.
TEST(CliOutputs, RefusedAndMalformedValuesSendNothing) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("requests.log"));
    Sim sim;
    ASSERT_TRUE(sim.Start(SimArgs(0, {}) + QStringList{QStringLiteral("--log"), log}));
    const Target target = TargetFor(sim.UdpPort(), {});
    const QString gen = QStringLiteral("gen");
    const QString start = QStringLiteral("start");
    const QString dc = QStringLiteral("dc");
    const QString volt = QStringLiteral("volt");
    // Several of the numbers lie just past a limit, such as 32768, 65536 and 101. The offset case
    // passes each option's own limit and fails on the sum: without --vpp, 30000 gives levels of
    // 25000 and 35000, 5000 to either side.
    const struct {
        QStringList command;
        const char* reason;  // the first line of stderr
    } refused[] = {
        {{dc, volt, QStringLiteral("32768")}, "MV: 32768 is out of range -32768..32767"},
        {{dc, volt, QStringLiteral("-32769")}, "MV: -32769 is out of range -32768..32767"},
        {{dc, volt, QStringLiteral(" 5")}, "MV: ' 5' is not a number"},
        {{dc, volt, QStringLiteral("+5")}, "MV: '+5' is not a number"},
        {{dc, QStringLiteral("curr"), QStringLiteral("65536")},
         "UA: 65536 is out of range 0..65535"},
        {{dc, QStringLiteral("curr"), QStringLiteral("-1")}, "UA: -1 is out of range 0..65535"},
        {{gen, start, QStringLiteral("--vpp"), QStringLiteral("70000")},
         "--vpp: 70000 is out of range 0..65535"},
        {{gen, start, QStringLiteral("--offset"), QStringLiteral("30000")},
         "输出电平超出范围：低电平 25000 mV、高电平 35000 mV，须在 -32768 到 32767 mV 之间"},
        {{gen, start, QStringLiteral("--freq"), QStringLiteral("4294967296")},
         "--freq: 4294967296 is out of range 0..4294967295"},
        {{gen, start, QStringLiteral("--duty"), QStringLiteral("101")},
         "--duty: 101 is out of range 0..100"},
        {{gen, start, QStringLiteral("--count"), QStringLiteral("-1")},
         "--count: -1 is out of range 0..4294967295"},
    };
    // Exit code 2 marks a usage error, as opposed to the 1 of a command that fails while it runs.
    // The reason has to follow the program's name directly, and stdout has to stay empty.
    for (const auto& c : refused) {
        const CliRun r = target.Run(c.command);
        EXPECT_EQ(r.exitCode, 2) << c.command.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("vantrel-cli: ") + QString::fromUtf8(c.reason)))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // Here the form of the command is wrong: a missing, unknown or surplus word, or text that is
    // no accepted value. The exact reason is left open, but the usage text has to come with it.
    const QList<QStringList> malformed = {
        {gen},
        {gen, QStringLiteral("pause")},
        {gen, start, QStringLiteral("--vpp"), QStringLiteral("2V")},
        {gen, start, QStringLiteral("--freq"), QStringLiteral("1.5")},
        {gen, start, QStringLiteral("--type"), QStringLiteral("sawtooth")},
        {gen, start, QStringLiteral("--type")},
        {gen, start, QStringLiteral("now")},
        {gen, QStringLiteral("stop"), QStringLiteral("--vpp"), QStringLiteral("100")},
        {QStringLiteral("dc"), QStringLiteral("volt")},
        {QStringLiteral("dc"), QStringLiteral("volt"), QStringLiteral("abc")},
        {QStringLiteral("dc"), QStringLiteral("curr"), QStringLiteral("1"), QStringLiteral("2")},
        {QStringLiteral("tvcc")},
        {QStringLiteral("tvcc"), QStringLiteral("3.4")},
        {QStringLiteral("tvcc"), QStringLiteral("-3.3")},
        {QStringLiteral("calib"), QStringLiteral("mode")},
        {QStringLiteral("calib"), QStringLiteral("mode"), QStringLiteral("maybe")},
        {QStringLiteral("calib"), QStringLiteral("reset"), QStringLiteral("now")},
        {QStringLiteral("calib"), QStringLiteral("save")},
        {QStringLiteral("calib"), QStringLiteral("load"), QStringLiteral("a"), QStringLiteral("b")},
    };
    for (const QStringList& command : malformed) {
        const CliRun r = target.Run(command);
        EXPECT_EQ(r.exitCode, 2) << command.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("vantrel-cli: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Usage: vantrel-cli"))) << r.err.toStdString();
    }
    // Run a second time for its message, which has to list the accepted voltages.
    const CliRun tvcc = target.Run({QStringLiteral("tvcc"), QStringLiteral("3.4")});
    EXPECT_TRUE(tvcc.err.contains(
        QStringLiteral("0, 1.2, 1.5, 1.8, 2.5, 2.8, 3.0, 3.3, 3.6, 3.9, 4.2, 4.5, 4.8, 5.0")))
        << tvcc.err.toStdString();

    EXPECT_EQ(ReadAll(log), QByteArray()) << "a refused command reached the instrument";
    // The log does record what is sent, so the check above can fail.
    ASSERT_EQ(target.Run({QStringLiteral("tvcc"), QStringLiteral("0")}).exitCode, 0);
    // The bytes are a Modbus write of a single register: unit 01, function 06, register 0x0085,
    // value 0. That is the register tvcc sets.
    EXPECT_TRUE(ReadAll(log).contains(" 01 06 00 85 00 00 ")) << ReadAll(log).toStdString();
}

// ---- calibration backup ---------------------------------------------------

// Points as a calibration session leaves them: CH1 range 1 and the DAC
// voltage points, which differ from the computed defaults.
void WritePoints(const Target& target) {
    // `write` fills registers in a row from the address given. 0x449A and 0x5000 together are the
    // 32-bit float 1234.5, high word first, which the dump later shows as 1234.500.
    CliRun r =
        target.Run({QStringLiteral("write"), QStringLiteral("0xC000"), QStringLiteral("0x449A"),
                    QStringLiteral("0x5000"), QStringLiteral("0x0000"), QStringLiteral("0x0000")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = target.Run({QStringLiteral("write"), QStringLiteral("0xC0C8"), QStringLiteral("510"),
                    QStringLiteral("-3"), QStringLiteral("1490"), QStringLiteral("7")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
}

// The printed table serves as the fingerprint of the calibration: the tests compare two dumps as
// whole texts.
QString Dump(const Target& target) {
    const CliRun r = target.Run({QStringLiteral("calib"), QStringLiteral("dump")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.out;
}

// Save, reset, power the instrument off and on, load: the table is back.
void CheckBackupSurvivesResetAndRestart(int port, const QString& tty) {
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("flash.state"));
    const QString backup = dir.filePath(QStringLiteral("unit.calib"));
    // Both simulators get the same arguments. The shared state file is what carries the stored
    // table across the restart.
    const QStringList simArgs = SimArgs(port, tty) + QStringList{QStringLiteral("--state"), state};
    // Built before any simulator runs and used for both, so the address has to be known beforehand
    // and stay the same: a fixed port or the path of the terminal.
    const Target target = TargetFor(port, tty);

    // Held by pointer so that the second simulator can take the place of the first within the
    // test.
    auto sim = std::make_unique<Sim>();
    ASSERT_TRUE(sim->Start(simArgs));
    WritePoints(target);
    const QString before = Dump(target);
    // Shows that the points did arrive. Otherwise the comparison at the end could succeed with
    // nothing but defaults.
    ASSERT_TRUE(before.contains(QStringLiteral("   1234.500,"))) << before.toStdString();

    CliRun r = target.Run({QStringLiteral("calib"), QStringLiteral("save"), backup});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("saved the calibration of cpu-id ")))
        << r.out.toStdString();
    r = target.Run({QStringLiteral("calib"), QStringLiteral("reset")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("ok\n"));
    EXPECT_NE(Dump(target), before) << "the reset changed nothing: the test proves nothing";

    // The first simulator has to be gone before the next one starts, since both use the same port
    // or the same terminal path.
    sim->Stop();
    sim = std::make_unique<Sim>();
    ASSERT_TRUE(sim->Start(simArgs));
    // If the restart itself brought the old points back, the load below would seem to work without
    // doing anything.
    ASSERT_NE(Dump(target), before);
    r = target.Run({QStringLiteral("calib"), QStringLiteral("load"), backup});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // 232 registers from 0xC000 on are the addresses 0xC000 to 0xC0E7.
    EXPECT_EQ(r.out, QStringLiteral("restored 232 registers and read them back\n"));
    EXPECT_EQ(Dump(target), before);
    // The load leaves calibration mode off, as it found it.
    EXPECT_EQ(target.Register("0xBFFF"), QStringLiteral("0x0000"));
}

TEST(CliCalibOverUdp, BackupSurvivesResetAndRestart) {
    // A restart needs the same port both times, so this one cannot leave the choice to the system.
    CheckBackupSurvivesResetAndRestart(27210, {});
}

TEST(CliCalibOverSerial, BackupSurvivesResetAndRestart) {
    QTemporaryDir dir;
    // Port 0 will do here: the UDP port may change with the restart, but the target is the
    // terminal's path, which stays.
    CheckBackupSurvivesResetAndRestart(0, dir.filePath(QStringLiteral("vantrel-tty")));
}

TEST(CliCalibOverUdp, ModeOnAndOff) {
    Sim sim;
    ASSERT_TRUE(sim.Start(SimArgs(0, {})));
    const Target target = TargetFor(sim.UdpPort(), {});
    // "on" comes first, so that "off" is seen to clear a register that was set.
    for (const char* mode : {"on", "off"}) {
        const CliRun r = target.Run(
            {QStringLiteral("calib"), QStringLiteral("mode"), QString::fromLatin1(mode)});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("ok\n"));
        EXPECT_EQ(target.Register("0xBFFF"), QString::fromLatin1(mode) == QLatin1String("on")
                                                 ? QStringLiteral("0x0001")
                                                 : QStringLiteral("0x0000"));
    }
}

// A damaged or foreign backup is refused before anything is written.
TEST(CliCalibOverUdp, DamagedOrForeignFilesAreRefused) {
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("unit.calib"));
    // Each case overwrites this one file, and the intact backup stays as it was saved.
    const QString bad = dir.filePath(QStringLiteral("bad.calib"));
    Sim sim;
    ASSERT_TRUE(sim.Start(SimArgs(0, {})));
    const Target target = TargetFor(sim.UdpPort(), {});
    WritePoints(target);
    ASSERT_EQ(target.Run({QStringLiteral("calib"), QStringLiteral("save"), backup}).exitCode, 0);
    const QByteArray good = ReadAll(backup);
    // The cases below replace text in this row. Were it not there, replace() would change nothing
    // and an intact file would be tested instead of a damaged one.
    ASSERT_TRUE(good.contains("\nC000 449A 5000 0000 0000 ")) << good.toStdString();
    // After the reset the instrument's table differs from the saved one, so rows written from a
    // refused file would show in the dump.
    ASSERT_EQ(target.Run({QStringLiteral("calib"), QStringLiteral("reset")}).exitCode, 0);
    const QString reset = Dump(target);

    const int cpuLine = static_cast<int>(good.indexOf("\ncpu-id "));
    QByteArray foreign = good;
    // "\ncpu-id " is eight characters long, so +8 is the first digit of the id. Swapping it for 0,
    // or for 1 if it is 0, gives another id that is still well formed.
    foreign[cpuLine + 8] = foreign[cpuLine + 8] == '0' ? '1' : '0';
    // replace() changes the array it is called on, hence the copies of `good`. The second case
    // ends the file just before row C0E0, so the end of the table is missing.
    const struct {
        QByteArray text;
        const char* reason;
    } cases[] = {
        {QByteArray(good).replace("C000 449A", "C000 44ZA"), "'44ZA' in row C000"},
        {good.left(good.indexOf("\nC0E0 ")), "the table is incomplete"},
        {QByteArray(good).replace("vantrel-calib 1", "vantrel-calib 9"), "expected"},
        {QByteArray("hello\n"), "line 1: expected \"vantrel-calib 1\""},
        {foreign, "the file holds the calibration of cpu-id "},
    };
    for (const auto& c : cases) {
        WriteAll(bad, c.text);
        const CliRun r = target.Run({QStringLiteral("calib"), QStringLiteral("load"), bad});
        // A file that is refused gives exit code 1, not the 2 of a usage error: the command line
        // itself was in order.
        EXPECT_EQ(r.exitCode, 1) << c.reason;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.reason))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(Dump(target), reset) << "a refused file changed the table: " << c.reason;
    }
    CliRun r = target.Run({QStringLiteral("calib"), QStringLiteral("load"),
                           dir.filePath(QStringLiteral("missing.calib"))});
    EXPECT_EQ(r.exitCode, 1);
    // For a file that cannot be opened, the message begins with its path and not with the
    // program's name.
    EXPECT_TRUE(r.err.startsWith(dir.filePath(QStringLiteral("missing.calib"))))
        << r.err.toStdString();

    // Another unit's table goes in only when asked for.
    WriteAll(bad, foreign);
    r = target.Run(
        {QStringLiteral("calib"), QStringLiteral("load"), bad, QStringLiteral("--any-unit")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The foreign file differs from the good one only in its id, so loading it brings the written
    // points back and the dump no longer equals the reset table.
    EXPECT_NE(Dump(target), reset);
}

// A write the instrument refuses ends the load with its reason, and
// calibration mode is switched off again all the same.
TEST(CliCalibOverUdp, FailedLoadLeavesCalibrationModeOff) {
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("unit.calib"));
    {
        // This simulator only supplies the backup and ends with the block. The second one has to
        // report the same cpu-id, or the load would be refused before its first write.
        Sim sim;
        ASSERT_TRUE(sim.Start(SimArgs(0, {})));
        ASSERT_EQ(RunCli({QStringLiteral("--udp"), Udp(sim.UdpPort()), QStringLiteral("calib"),
                          QStringLiteral("save"), backup})
                      .exitCode,
                  0);
    }
    Sim sim;
    // Register 0xC0D0 lies inside the table, so the load has switched calibration mode on and
    // begun writing when the refusal comes.
    ASSERT_TRUE(sim.Start(SimArgs(0, {}) +
                          QStringList{QStringLiteral("--exception"), QStringLiteral("0xC0D0")}));
    const Target target = TargetFor(sim.UdpPort(), {});
    const CliRun r = target.Run({QStringLiteral("calib"), QStringLiteral("load"), backup});
    EXPECT_EQ(r.exitCode, 1);
    // 0x90 is Modbus function 0x10, the write of several registers, with the top bit set to mark
    // an exception. The message names 0xC080, where the refused block starts, and not 0xC0D0
    // within it.
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("exception 0x90 code 4 writing 0xC080")))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(target.Register("0xBFFF"), QStringLiteral("0x0000"));
}

// Lost acknowledgements on the way back from an instrument that did get the
// writes: once the switch to calibration mode was sent, the load switches it
// off again on every way out and says how it left the table and the mode.
TEST(CliCalibOverUdp, LoadSwitchesCalibrationModeOffOnEveryWayOut) {
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("unit.calib"));
    Sim sim;
    ASSERT_TRUE(sim.Start(SimArgs(0, {})));
    // Setting up and checking go past the relay, so these commands lose no replies and do not
    // disturb its numbering.
    const Target direct = TargetFor(sim.UdpPort(), {});
    WritePoints(direct);
    ASSERT_EQ(direct.Run({QStringLiteral("calib"), QStringLiteral("save"), backup}).exitCode, 0);
    const QString saved = Dump(direct);
    // Replies to the load: 0 the CPU id, 1 mode on, 2 and 3 the table,
    // 4 the read-back, 5 and later mode off.
    const struct {
        const char* name;
        // The numbers of the replies the relay drops, counted from 0. Losing 5 alone is made good
        // by another try, while losing 5, 6 and 7 makes the load give up.
        std::set<int> lost;
        int exitCode;
        const char* out;
        const char* errEnd;  // the last line of stderr; empty: nothing there
    } cases[] = {
        {"mode on",
         {1},
         1,
         "",
         "the table was not restored; calibration mode off (0xBFFF = 0) acknowledged\n"},
        {"mode off once", {5}, 0, "restored 232 registers and read them back\n", ""},
        {"mode off always",
         {5, 6, 7},
         1,
         "",
         "the table was restored and read back; calibration mode off (0xBFFF = 0) not "
         "acknowledged: the instrument may still be in calibration mode\n"},
    };
    for (const auto& c : cases) {
        // Each case starts from the reset table, so a match with `saved` afterwards is the work of
        // this case's load and not of the one before.
        ASSERT_EQ(direct.Run({QStringLiteral("calib"), QStringLiteral("reset")}).exitCode, 0);
        // A new relay for each case starts its count of replies at 0 again.
        const vantrel::cli_test::LossyRelay relay(0, static_cast<quint16>(sim.UdpPort()), c.lost);
        ASSERT_TRUE(relay.Running());
        const CliRun r = TargetFor(relay.Port(), {})
                             .Run({QStringLiteral("calib"), QStringLiteral("load"), backup});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, QString::fromUtf8(c.out)) << c.name;
        const QString errEnd = QString::fromUtf8(c.errEnd);
        // An empty errEnd demands an empty stderr. Tested by endsWith() alone it would accept any
        // text.
        EXPECT_TRUE(errEnd.isEmpty() ? r.err.isEmpty() : r.err.endsWith(errEnd))
            << c.name << ": " << r.err.toStdString();
        // Confirms that the losses took place: {5, 6, 7} has to give 3, which also shows that the
        // load asked at least three times.
        EXPECT_EQ(relay.Dropped(), static_cast<int>(c.lost.size())) << c.name;
        // This holds even where the CLI says that the switch-off was not acknowledged: the relay
        // drops replies, and the write itself got through.
        EXPECT_EQ(direct.Register("0xBFFF"), QStringLiteral("0x0000")) << c.name;
        // With the reply to "mode on" lost, the load stops before the table is written, so there
        // is no restored table to compare.
        if (c.lost != std::set<int>{1}) {
            EXPECT_EQ(Dump(direct), saved) << c.name;
        }
    }
}

TEST(CliOutputsHelp, EachNewCommandHasItsHelp) {
    for (const char* command : {"gen start", "gen stop", "dc volt", "dc curr", "tvcc", "calib save",
                                "calib load", "calib mode", "calib reset"}) {
        // "gen start" has to reach the CLI as two arguments, so the name is split at its space.
        const QStringList words = QString::fromLatin1(command).split(QLatin1Char(' '));
        // No target is given: help has to work without an instrument.
        const CliRun r = RunCli(words + QStringList{QStringLiteral("--help")});
        EXPECT_EQ(r.exitCode, 0) << command;
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: vantrel-cli"))) << command;
        EXPECT_TRUE(r.out.contains(QString::fromLatin1(command))) << command;
    }
    const CliRun general = RunCli({QStringLiteral("--help")});
    // The general help is checked for the commands together with their arguments, where the loop
    // above looks for the bare names.
    for (const char* line : {"gen start [OPTIONS]", "dc volt MV", "tvcc VOLTS", "calib save FILE",
                             "calib load FILE", "calib mode on|off", "calib reset"}) {
        EXPECT_TRUE(general.out.contains(QString::fromLatin1(line))) << line;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Qt's event-driven classes expect an application object, so it is built before the first test
    // and lives until the last one has run.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
