// vantrel-cli meters --watch against the virtual instrument: SIGTERM and
// SIGINT end it with whole lines and its summary, the CSV file is a meter
// log of whole rows, and a pulled cable is a gap after which rows come again.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "sim/sim_process.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vantrel::sim::test::SimProcess;
using vantrel::sim::test::TempDir;

// The fourth line of the CSV log has to equal this text exactly. It names nine columns, the time
// and eight measured values, and the check of nine cells per row below rests on that.
constexpr char kColumns[] =
    "time_utc,ch1_voltage_v,ch2_voltage_v,load_voltage_v,load_current_ma,tvcc_voltage_v,"
    "tvcc_current_ma,ntc_resistance_kohm,ntc_temperature_degc";

// Waits until `p`'s channel holds `lines` whole lines (or it ends, or the
// limit passes); what it has read.
QByteArray WaitForLines(QProcess& p, QProcess::ProcessChannel channel, int lines,
                        std::chrono::milliseconds limit, QByteArray seen = {}) {
    // readAll() and waitForReadyRead() act on the process's current read channel, so the channel
    // has to be chosen before the loop.
    p.setReadChannel(channel);
    const auto end = Clock::now() + limit;
    // The newlines in `seen` are counted, so text handed in from an earlier read counts towards
    // `lines`. A burst may bring more lines than asked for, and a cut last line stays in the
    // result.
    while (seen.count('\n') < lines && Clock::now() < end && p.state() == QProcess::Running) {
        // Waiting in slices of 50 ms lets the loop look at the deadline and the process state
        // again. The result can be ignored: after a slice without data, readAll() adds nothing.
        p.waitForReadyRead(50);
        seen += p.readAll();
    }
    return seen;
}

// What is left of a stopped process. An exitCode of -1 means that it did not end by itself in the
// normal way.
struct Ended {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Sends `signal` and collects the rest of the output. `out` is what the caller has already read:
// QProcess hands out each byte once, so the earlier part has to be put in front to get the whole
// stream.
Ended StopWith(QProcess& p, int signal, QByteArray out) {
    ::kill(static_cast<pid_t>(p.processId()), signal);
    Ended e;
    // A process still running after 10 s is killed, and the untouched `e` goes back with exitCode
    // -1, so the caller's check for 0 fails.
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return e;
    }
    // exitCode() means something only after a normal exit. A process that the signal itself ended,
    // with no handler, reports a crash exit and becomes -1 here.
    e.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    e.out = out + p.readAllStandardOutput();
    e.err = p.readAllStandardError();
    return e;
}

// The command line for a watch at an interval of 50, where `where` is the option "--udp" or
// "--serial" and `target` its value. The options under test follow at the end.
QStringList Watch(const std::string& where, const std::string& target, QStringList extra) {
    return QStringList{QString::fromStdString(where), QString::fromStdString(target),
                       QStringLiteral("meters"),      QStringLiteral("--watch"),
                       QStringLiteral("--interval"),  QStringLiteral("50")} +
           extra;
}

TEST(CliMetersWatch, JsonAndTextLinesEndWholeOnSigtermAndSigint) {
    // Port 0 lets the system pick a free port, so the target can be put together only after
    // Ready(), from UdpPort().
    SimProcess sim({"--udp", "127.0.0.1:0"});
    ASSERT_TRUE(sim.Ready());
    const std::string target = "127.0.0.1:" + std::to_string(sim.UdpPort());
    for (const int signal : {SIGTERM, SIGINT}) {
        // Each signal is paired with one output form: SIGTERM ends the JSON run, SIGINT the text
        // run.
        const bool json = signal == SIGTERM;
        QProcess cli;
        cli.start(
            QStringLiteral(VANTREL_CLI_PATH),
            Watch("--udp", target, json ? QStringList{QStringLiteral("--json")} : QStringList{}));
        ASSERT_TRUE(cli.waitForStarted(5000));
        // Three lines must be there before the signal goes out, so that it meets a watch that is
        // already printing.
        const QByteArray early = WaitForLines(cli, QProcess::StandardOutput, 3, 10s);
        ASSERT_GE(early.count('\n'), 3) << early.toStdString();
        const Ended e = StopWith(cli, signal, early);
        ASSERT_EQ(e.exitCode, 0) << e.err.toStdString();
        ASSERT_TRUE(e.out.endsWith('\n'));
        // The last newline is cut off first, or split() would add an empty line at the end:
        // "a\nb\n" becomes "a\nb" and gives two lines.
        const QList<QByteArray> lines = e.out.chopped(1).split('\n');
        for (const QByteArray& line : lines) {
            if (json) {
                QJsonParseError error;
                const QJsonObject o = QJsonDocument::fromJson(line, &error).object();
                ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
                EXPECT_EQ(o.size(), 9);
                // The simulator's NTC input reads about 10 kOhm at 25 degC.
                EXPECT_NEAR(o[QStringLiteral("ntc_temperature_degc")].toDouble(), 25.0, 2.0);
                // Checked on the raw bytes because QJsonObject sorts its keys and cannot show
                // which one was printed first.
                EXPECT_TRUE(line.startsWith("{\"time_utc\":\"20"));
            } else {
                // Two spaces in a row leave one empty piece in the split and a single space leaves
                // none, so nine cells set two spaces apart give eight.
                EXPECT_EQ(line.split(' ').count(QByteArray()), 8) << line.toStdString();  // 9 cells
                EXPECT_TRUE(line.endsWith("\xe2\x84\x83")) << line.toStdString();         // "℃"
            }
        }
        // The comparison covers all of stderr, so nothing but the summary may appear there, and
        // its count has to match the lines printed: four lines need "readings: 4".
        EXPECT_EQ(e.err,
                  QByteArray("readings: ") + QByteArray::number(lines.size()) + "\ngaps: 0\n");
    }
}

TEST(CliMetersWatch, CsvLogHasWholeRowsAndAGapWhileTheCableIsOut) {
    TempDir dir;
    const std::string link = dir.Path("tty");
    SimProcess sim({"--udp", "127.0.0.1:0", "--serial-link", link, "--unplug-ms", "1500"});
    ASSERT_TRUE(sim.Ready());
    const QString csv = QString::fromStdString(dir.Path("meters.csv"));
    QProcess cli;
    cli.start(QStringLiteral(VANTREL_CLI_PATH),
              Watch("--serial", link, {QStringLiteral("--csv"), csv}));
    ASSERT_TRUE(cli.waitForStarted(5000));
    QFile file(csv);
    // Reopening the file for each count starts again at its beginning and takes in what the CLI
    // has added since. A file that does not exist yet counts as 0, and a row without its newline
    // is not counted.
    const auto rows = [&] {
        file.close();
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    };
    const auto waitForRows = [&](qsizetype n) {
        const auto end = Clock::now() + 10s;
        while (rows() < n && Clock::now() < end && cli.state() == QProcess::Running) {
            // Nothing is read from stdout here. The call serves as a pause of up to 50 ms and
            // keeps cli.state() up to date.
            cli.waitForReadyRead(50);
        }
        // Counted once more, since the rows may have arrived just as the time ran out or the
        // process ended.
        return rows() >= n;
    };
    // Four lines come before the data, so seven lines mean three rows of readings.
    ASSERT_TRUE(waitForRows(7));  // the header, the columns and a few rows

    sim.Signal(SIGUSR1);
    ASSERT_TRUE(sim.WaitForLine("serial unplugged"));
    ASSERT_TRUE(sim.WaitForLine("serial plugged", 10s));
    // Four more lines leave at least three rows even if one of them is the gap line, which is what
    // the check after the gap asks for.
    const qsizetype afterGap = rows();
    // The gap line, then rows again.
    ASSERT_TRUE(waitForRows(afterGap + 4)) << "no rows after the cable came back";

    // Nothing has been read from stdout so far, so there is no earlier part to pass on.
    const Ended e = StopWith(cli, SIGTERM, {});
    ASSERT_EQ(e.exitCode, 0) << e.err.toStdString();
    // The last rows() call left the file open, and an open QFile cannot be opened again.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    ASSERT_TRUE(text.endsWith('\n'));
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    EXPECT_EQ(lines[0], QByteArray("# format: vantrel-meters 1"));
    EXPECT_EQ(lines[3], QByteArray(kColumns));
    int data = 0;
    int gapAt = -1;
    // Data begins at index 4, right after the column line. Gap lines stand among the rows and are
    // left out of `data`.
    for (int i = 4; i < lines.size(); ++i) {
        if (lines[i].startsWith("# gap: ")) {
            EXPECT_EQ(gapAt, -1) << "one gap, told once";
            gapAt = i;
            continue;
        }
        const QList<QByteArray> cells = lines[i].split(',');
        // This has to be an ASSERT, because the loop below indexes cells up to 8.
        ASSERT_EQ(cells.size(), 9) << lines[i].toStdString();
        // Cell 0 is the time and no number. An empty cell among the others leaves `ok` false.
        for (int c = 1; c < 9; ++c) {
            bool ok = false;
            cells[c].toFloat(&ok);
            EXPECT_TRUE(ok) << lines[i].toStdString();
        }
        ++data;
    }
    // Rows start at index 4, so a gap at 6 or later has at least two rows before it. The -1 of a
    // log without a gap fails here too.
    EXPECT_GT(gapAt, 5);
    EXPECT_GE(lines.size() - gapAt - 1, 3);  // rows again after the gap
    // With --csv the summary goes to stdout, while the JSON and text runs above have it on stderr.
    // Its count covers the rows and not the gap line.
    EXPECT_EQ(e.out, QByteArray("readings: ") + QByteArray::number(data) + "\ngaps: 1\n");
    // The message has to begin a line of stderr, either the first one or one after a newline.
    EXPECT_TRUE(e.err.contains("\ngap: ") || e.err.startsWith("gap: ")) << e.err.toStdString();
    EXPECT_TRUE(lines[gapAt].contains(" ms without a reading, from "))
        << lines[gapAt].toStdString();
}

// No simulator runs for this test: the options alone have to bring exit code 2 and a message that
// names the trouble. An interval of 10 is refused, where the tests above run with 50.
TEST(CliMetersWatch, OptionsThatDoNotGoTogetherAreRefused) {
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{QStringLiteral("--watch"), QStringLiteral("--json"), QStringLiteral("--csv"),
          QStringLiteral("m.csv")},
         "--csv and --json: choose one"},
        {{QStringLiteral("--interval"), QStringLiteral("100")}, "go with --watch"},
        {{QStringLiteral("--watch"), QStringLiteral("--interval"), QStringLiteral("10")},
         "--interval"},
    };
    for (const auto& c : cases) {
        QProcess cli;
        cli.start(QStringLiteral(VANTREL_CLI_PATH),
                  QStringList{QStringLiteral("--udp"), QStringLiteral("127.0.0.1:9"),
                              QStringLiteral("meters")} +
                      c.args);
        // A program that cannot be started makes this false as well, so no separate wait for the
        // start is needed.
        ASSERT_TRUE(cli.waitForFinished(10000));
        EXPECT_EQ(cli.exitCode(), 2);
        EXPECT_TRUE(cli.readAllStandardError().contains(c.says)) << c.says;
    }
}

}  // namespace
