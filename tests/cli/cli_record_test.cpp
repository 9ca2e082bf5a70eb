// vantrel-cli capture --count 0 --record against the simulator: killed with
// SIGKILL while it writes, it leaves only files that read back whole; a
// pulled cable is a gap line in the meter log with rows after it; a full
// disk stops the recording with one message while the captures go on.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "capture_file/capture_file.h"
#include "sim/sim_process.h"
#include "support/folder_files.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vantrel::sim::test::SimProcess;
using vantrel::sim::test::TempDir;

QProcess* StartRecording(QProcess& cli, const QStringList& target, const QString& folder) {
    cli.setProcessChannelMode(QProcess::SeparateChannels);
    cli.start(QStringLiteral(VANTREL_CLI_PATH),
              target + QStringList{QStringLiteral("capture"), QStringLiteral("--count"),
                                   QStringLiteral("0"), QStringLiteral("--record"), folder});
    return cli.waitForStarted(5000) ? &cli : nullptr;
}

// Waits, bounded, until `done` holds; the process' output is what wakes it.
bool WaitFor(QProcess& cli, const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end || cli.state() == QProcess::NotRunning) {
            return false;
        }
        cli.waitForReadyRead(20);
    }
    return true;
}

struct LogCheck {
    int rows = 0;
    QList<QByteArray> lines;  // of every log, oldest file first
};

// Every meter log ends with a whole line, and every line is a comment, the
// column line, or a time and eight numbers. While the recording runs
// (`whole` false) a log may be read in the middle of a write: only its whole
// lines are taken then, and nothing is checked.
LogCheck CheckLogs(const QString& folder, bool whole = true) {
    LogCheck check;
    for (const QString& log : FilesUnder(folder, QStringLiteral("meters-*.csv"))) {
        QByteArray text = Contents(log);
        if (!whole) {
            text.truncate(text.lastIndexOf('\n') + 1);
            for (const QByteArray& line : text.split('\n')) {
                check.lines << line;
                check.rows +=
                    !line.isEmpty() && !line.startsWith('#') && !line.startsWith("time_utc,");
            }
            continue;
        }
        EXPECT_TRUE(text.startsWith("# vantrel meter log\n")) << log.toStdString();
        EXPECT_TRUE(text.endsWith('\n')) << log.toStdString();
        for (const QByteArray& line : text.split('\n')) {
            if (line.isEmpty() || line.startsWith('#') || line.startsWith("time_utc,")) {
                check.lines << line;
                continue;
            }
            const QList<QByteArray> fields = line.split(',');
            EXPECT_EQ(fields.size(), 9) << line.toStdString();
            EXPECT_TRUE(
                QDateTime::fromString(QString::fromLatin1(fields[0]), Qt::ISODateWithMs).isValid())
                << line.toStdString();
            for (qsizetype i = 1; i < fields.size(); ++i) {
                bool ok = false;
                fields[i].toFloat(&ok);
                EXPECT_TRUE(ok) << line.toStdString();
            }
            check.lines << line;
            ++check.rows;
        }
    }
    return check;
}

int CheckCaptures(const QString& folder) {
    const QStringList files = FilesUnder(folder, QStringLiteral("capture-*.csv"));
    for (const QString& file : files) {
        const auto read = vantrel::capture_file::ReadCaptureFile(file);
        EXPECT_TRUE(read.capture) << file.toStdString() << ": " << read.error.toStdString();
    }
    return static_cast<int>(files.size());
}

TEST(CliRecord, SigkillMidWriteLeavesOnlyWholeFiles) {
    TempDir dir;
    SimProcess sim({"--udp", "127.0.0.1:0"});
    ASSERT_TRUE(sim.Ready());
    const QString folder = QString::fromStdString(dir.Path("rec"));
    const QStringList target{QStringLiteral("--udp"),
                             QStringLiteral("127.0.0.1:%1").arg(sim.UdpPort())};
    // Three runs into the same folder, each killed while it writes a file a
    // few milliseconds.
    constexpr int kRuns = 3;
    for (int run = 1; run <= kRuns; ++run) {
        QProcess cli;
        ASSERT_TRUE(StartRecording(cli, target, folder));
        const auto enough = static_cast<qsizetype>(40 * run);
        ASSERT_TRUE(WaitFor(
            cli,
            [&] { return FilesUnder(folder, QStringLiteral("capture-*.csv")).size() >= enough; },
            20s))
            << cli.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(cli.processId()), SIGKILL);
        ASSERT_TRUE(cli.waitForFinished(5000));
    }
    EXPECT_GE(CheckCaptures(folder), 40 * kRuns);
    // Only a file in the making carries .part: at most one per run.
    EXPECT_LE(FilesUnder(folder, QStringLiteral("*.part")).size(), kRuns);
    const LogCheck logs = CheckLogs(folder);
    EXPECT_GE(logs.rows, 40 * kRuns);
    EXPECT_EQ(FilesUnder(folder, QStringLiteral("meters-*.csv")).size(), kRuns);
}

TEST(CliRecord, APulledCableIsAGapLineWithRowsAfterIt) {
    TempDir dir;
    const std::string link = dir.Path("tty");
    SimProcess sim({"--udp", "127.0.0.1:0", "--serial-link", link, "--unplug-ms", "1500"});
    ASSERT_TRUE(sim.Ready());
    const QString folder = QString::fromStdString(dir.Path("rec"));
    QProcess cli;
    ASSERT_TRUE(
        StartRecording(cli, {QStringLiteral("--serial"), QString::fromStdString(link)}, folder));
    ASSERT_TRUE(WaitFor(
        cli, [&] { return CheckLogs(folder, false).rows >= 20; }, 20s))
        << cli.readAllStandardError().toStdString();

    sim.Signal(SIGUSR1);
    ASSERT_TRUE(sim.WaitForLine("serial unplugged"));
    ASSERT_TRUE(sim.WaitForLine("serial plugged", 10s));
    // Rows again after the gap's end.
    const auto rowsAfterGap = [&] {
        const QList<QByteArray> lines = CheckLogs(folder, false).lines;
        const auto end = std::find_if(lines.begin(), lines.end(), [](const QByteArray& l) {
            return l.startsWith("# gap end");
        });
        return end != lines.end() && std::count_if(end, lines.end(), [](const QByteArray& l) {
                                         return !l.startsWith('#') && !l.isEmpty();
                                     }) >= 20;
    };
    ASSERT_TRUE(WaitFor(cli, rowsAfterGap, 15s)) << cli.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(10000));
    EXPECT_EQ(cli.exitCode(), 0);
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("\nrecorded_gaps: 1\n"))) << out.toStdString();

    const QList<QByteArray> lines = CheckLogs(folder).lines;
    const auto gap = std::find_if(lines.begin(), lines.end(),
                                  [](const QByteArray& l) { return l.startsWith("# gap from "); });
    ASSERT_NE(gap, lines.end());
    EXPECT_TRUE(gap->endsWith(": the port was lost")) << gap->toStdString();
    EXPECT_TRUE((gap + 1)->startsWith("# gap end ")) << (gap + 1)->toStdString();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const QByteArray& l) { return l.startsWith("# gap from "); }),
              1);
    EXPECT_GT(CheckCaptures(folder), 20);
}

TEST(CliRecord, AFullDiskStopsTheRecordingOnlyWithOneMessage) {
    // A small disk of its own: a tmpfs in a mount namespace of the test's.
    if (QProcess::execute(QStringLiteral("unshare"),
                          {QStringLiteral("-rm"), QStringLiteral("true")}) != 0) {
        GTEST_SKIP() << "no mount namespace here";
    }
    TempDir dir;
    SimProcess sim({"--udp", "127.0.0.1:0"});
    ASSERT_TRUE(sim.Ready());
    const QString folder = QString::fromStdString(dir.Path("disk"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QProcess cli;
    cli.setProcessChannelMode(QProcess::SeparateChannels);
    // The recording keeps 16 MiB free: on a disk of 18 MiB it stops within
    // a few hundred captures.
    cli.start(QStringLiteral("unshare"),
              {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("mount -t tmpfs -o size=18m tmpfs \"$1\" && exec \"$2\" --udp "
                              "127.0.0.1:$3 capture --count 0 --record \"$1\""),
               QStringLiteral("sh"), folder, QStringLiteral(VANTREL_CLI_PATH),
               QString::number(sim.UdpPort())});
    ASSERT_TRUE(cli.waitForStarted(5000));
    QByteArray err;
    ASSERT_TRUE(WaitFor(
        cli,
        [&] {
            err += cli.readAllStandardError();
            return err.contains("recording stopped: the disk is full (");
        },
        30s))
        << err.toStdString();
    // The captures go on: the run still prints its summary on SIGINT.
    const auto stoppedAt = Clock::now();
    ASSERT_TRUE(WaitFor(
        cli, [&] { return Clock::now() - stoppedAt > 500ms; }, 5s));
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(10000));
    EXPECT_EQ(cli.exitCode(), 0);
    err += cli.readAllStandardError();
    EXPECT_EQ(err.count("recording stopped"), 1) << err.toStdString();
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith(QStringLiteral("captures: "))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\nrecorded_captures: "))) << out.toStdString();
}

}  // namespace
