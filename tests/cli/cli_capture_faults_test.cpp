// capture when the network loses or delays replies, and its progress line.
// Its ports (32015-32018) are its own within the range of cli_sim_test.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <QFile>
#include <QTemporaryDir>

#include "cli_process.h"
#include "lossy_relay.h"

namespace {

using namespace vantrel::cli_test;

// Replies later than the link's time-out for a wave block: the cycle gives
// the capture up, and the late replies could be taken for later requests.
TEST(CliOverUdp, CaptureWithAnUnansweredBlockFailsAndWritesNoCsv) {
    Sim sim;
    ASSERT_TRUE(sim.Start(
        {QStringLiteral("--udp"), Udp(32015), QStringLiteral("--delay"), QStringLiteral("150")}));
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("m.csv"));
    const CliRun r =
        RunCli({QStringLiteral("--udp"), Udp(32015), QStringLiteral("capture"),
                QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--csv"), csv});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("no good reply from 127.0.0.1:32015 to 0x4000 in capture 1 (4 "
                                    "tries): run given up\n"));
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(csv));
}

// The first reply (to the depth write) is lost: the write goes out again.
TEST(CliOverUdp, CaptureSendsALostSetUpWriteAgain) {
    Sim sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(32016)}));
    const LossyRelay relay(32017, 32016, {0});
    ASSERT_TRUE(relay.Running());
    const CliRun r = RunCli({QStringLiteral("--udp"), Udp(32017), QStringLiteral("capture"),
                             QStringLiteral("--count"), QStringLiteral("3")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.Lines().value(0), QStringLiteral("captures: 3")) << r.out.toStdString();
    EXPECT_EQ(relay.Dropped(), 1);
}

// With stderr a terminal, a run of several captures shows how far it is.
TEST(CliOverUdp, CaptureShowsProgressOnATerminal) {
    Sim sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(32018)}));
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString tty = QString::fromLocal8Bit(::ptsname(master));
    QProcess p;
    p.setStandardErrorFile(tty);
    p.start(QStringLiteral(VANTREL_CLI_PATH),
            {QStringLiteral("--udp"), Udp(32018), QStringLiteral("capture"),
             QStringLiteral("--count"), QStringLiteral("3")});
    ASSERT_TRUE(p.waitForFinished(kRunLimitMs));
    EXPECT_EQ(p.exitCode(), 0);
    QByteArray shown;
    char buffer[4096];
    pollfd fd{master, POLLIN, 0};
    while (::poll(&fd, 1, 200) > 0 && (fd.revents & POLLIN) != 0) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        shown.append(buffer, n);
    }
    ::close(master);
    EXPECT_TRUE(shown.contains("\rcapture 3 of 3")) << shown.toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().startsWith("captures: 3\n"));
}

}  // namespace
