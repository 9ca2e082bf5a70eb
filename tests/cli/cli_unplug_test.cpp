// vantrel-cli capture --count 0 over the simulator's pseudo-terminal while
// its cable is pulled for 2 s: the run goes on by itself, captures come again
// soon after the port is back, the gap is told on stderr, and SIGINT ends it
// with its summary and status 0. The client's CPU while the port is away is
// measured from /proc.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <QFile>
#include <QProcess>

#include "sim/sim_process.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vantrel::sim::test::SimProcess;
using vantrel::sim::test::TempDir;

// User and system time of process `pid` in seconds.
double CpuSeconds(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The fields after the command name, which is in parentheses.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) {
            utime = std::stoll(field);
        } else if (i == 15) {
            stime = std::stoll(field);
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Lines of stderr so far, read as they come.
bool WaitForStderr(QProcess& p, QByteArray& seen, const QByteArray& needle,
                   std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!seen.contains(needle)) {
        if (Clock::now() > end || p.state() == QProcess::NotRunning) {
            return false;
        }
        p.waitForReadyRead(50);
        seen += p.readAllStandardError();
    }
    return true;
}

TEST(CliUnplug, CaptureUntilStoppedRidesThroughAPulledCable) {
    TempDir dir;
    const std::string link = dir.Path("tty");
    const std::string log = dir.Path("requests.log");
    SimProcess sim(
        {"--udp", "127.0.0.1:0", "--serial-link", link, "--unplug-ms", "2000", "--log", log});
    ASSERT_TRUE(sim.Ready());

    QProcess cli;
    cli.setProcessChannelMode(QProcess::SeparateChannels);
    cli.start(QStringLiteral(VANTREL_CLI_PATH),
              {QStringLiteral("--serial"), QString::fromStdString(link), QStringLiteral("capture"),
               QStringLiteral("--count"), QStringLiteral("0")});
    ASSERT_TRUE(cli.waitForStarted(5000));
    // Captures are running once the simulator has logged a good number of requests.
    const auto logged = [&] { return QFile(QString::fromStdString(log)).size(); };
    const auto startEnd = Clock::now() + 10s;
    while (logged() < 20000 && Clock::now() < startEnd) {
        cli.waitForReadyRead(20);
    }
    ASSERT_GE(logged(), 20000) << "no captures before the unplug";

    sim.Signal(SIGUSR1);
    ASSERT_TRUE(sim.WaitForLine("serial unplugged"));
    const auto gone = Clock::now();
    const double cpuGone = CpuSeconds(cli.processId());
    ASSERT_TRUE(sim.WaitForLine("serial plugged", 10s));
    const auto back = Clock::now();
    const double cpuShare = (CpuSeconds(cli.processId()) - cpuGone) /
                            std::chrono::duration<double>(back - gone).count();

    QByteArray err;
    ASSERT_TRUE(WaitForStderr(cli, err, "gap: ", 10s)) << err.toStdString();
    const auto resumedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - back).count();
    std::printf("cli_cpu_while_unplugged_percent: %.1f\ncli_resumed_after_return_ms: %lld\n",
                100.0 * cpuShare, static_cast<long long>(resumedMs));
    // Generous bounds for a loaded machine; the figures above are what counts.
    EXPECT_LT(cpuShare, 0.5);
    EXPECT_LT(resumedMs, 3000);

    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(10000));
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 0);
    err += cli.readAllStandardError();
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("\ngaps: 1\n"))) << out.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("captures: "))) << out.toStdString();
    EXPECT_TRUE(err.contains("(the port was lost and opened again)")) << err.toStdString();
}

}  // namespace
