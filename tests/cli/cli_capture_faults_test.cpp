// capture when the network loses, delays, duplicates or cuts replies, and
// its progress line; writes whose acknowledgement comes back otherwise. The
// simulators and relays take any free port.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "capture.h"
#include "capture_file/capture_file.h"
#include "cli_process.h"
#include "lossy_relay.h"

namespace {

using namespace vantrel::cli_test;

// Replies later than the link's time-out for a wave block: the cycle gives
// the capture up, and the late replies could be taken for later requests.
TEST(CliOverUdp, CaptureWithAnUnansweredBlockFailsAndWritesNoCsv) {
    Sim sim;
    ASSERT_TRUE(sim.Start(
        {QStringLiteral("--udp"), Udp(0), QStringLiteral("--delay"), QStringLiteral("150")}));
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("m.csv"));
    const CliRun r =
        RunCli({QStringLiteral("--udp"), Udp(sim.UdpPort()), QStringLiteral("capture"),
                QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--csv"), csv});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("no good reply from 127.0.0.1:%1 to 0x4000 in capture 1 (4 "
                                    "tries): run given up\n")
                         .arg(sim.UdpPort()));
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(csv));
}

// Each try of the capture loses another reply: the reason names the
// request of each try, not only that of the last.
TEST(CliOverUdp, CaptureGivenUpNamesTheUnansweredRequestOfEachTry) {
    Sim sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0)}));
    // Try 1 loses the first CH1 block, try 2 the second, try 3 its capture
    // start (the third write of 0x021C), try 4 the first CH2 block.
    const LossyRelay relay(
        0, static_cast<quint16>(sim.UdpPort()),
        std::set<RequestNumber>{{0x2000, 1}, {0x2001, 1}, {0x021C, 3}, {0x4000, 1}});
    ASSERT_TRUE(relay.Running());
    const CliRun r = RunCli({QStringLiteral("--udp"), Udp(relay.Port()), QStringLiteral("capture"),
                             QStringLiteral("--count"), QStringLiteral("2")});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("no good reply from 127.0.0.1:%1 to 0x2000, 0x2001, 0x021C, "
                                    "0x4000 in capture 1 (4 tries, in that order): run given up\n")
                         .arg(relay.Port()));
    EXPECT_EQ(relay.Dropped(), 4);
}

// An acknowledgement that names another value or count is told as such,
// not as no answer at all.
TEST(CliOverUdp, AnAcknowledgementThatDoesNotMatchIsTold) {
    Sim sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0)}));
    const struct {
        QStringList command;
        const char* reason;
    } cases[] = {
        {{QStringLiteral("write"), QStringLiteral("0x0140"), QStringLiteral("1")},
         "06H 0x0140 = 0x0001 written, 06H 0x0140 = 0x0000 acknowledged"},
        {{QStringLiteral("write"), QStringLiteral("0x0140"), QStringLiteral("1"),
          QStringLiteral("0")},
         "10H 0x0140 count 2 written, 10H 0x0140 count 3 acknowledged"},
        {{QStringLiteral("coils"), QStringLiteral("3"), QStringLiteral("1")},
         "0FH 0x0003 count 1 written, 0FH 0x0003 count 0 acknowledged"},
    };
    for (const auto& c : cases) {
        const LossyRelay relay(0, static_cast<quint16>(sim.UdpPort()),
                               std::map<int, ReplyFault>{{0, ReplyFault::Altered}});
        ASSERT_TRUE(relay.Running());
        const CliRun r =
            RunCli(QStringList{QStringLiteral("--udp"), Udp(relay.Port())} + c.command);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err,
                  QStringLiteral("the acknowledgement from 127.0.0.1:%1 does not match: %2\n")
                      .arg(relay.Port())
                      .arg(QString::fromUtf8(c.reason)));
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

// The first reply (to the depth write) is lost: the write goes out again.
TEST(CliOverUdp, CaptureSendsALostSetUpWriteAgain) {
    Sim sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0)}));
    const LossyRelay relay(0, static_cast<quint16>(sim.UdpPort()), {0});
    ASSERT_TRUE(relay.Running());
    const CliRun r = RunCli({QStringLiteral("--udp"), Udp(relay.Port()), QStringLiteral("capture"),
                             QStringLiteral("--count"), QStringLiteral("3")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.Lines().value(0), QStringLiteral("captures: 3")) << r.out.toStdString();
    EXPECT_EQ(relay.Dropped(), 1);
}

struct CsvCapture {
    std::set<int> stamps;  // of every sample
    // Whether a 256-sample block of a channel repeats another one: the
    // simulator's noise never does, a reply taken twice does.
    bool repeatedBlock = false;
};

CsvCapture ReadCsv(const QString& path) {
    CsvCapture c;
    const vantrel::capture_file::ReadResult file = vantrel::capture_file::ReadCaptureFile(path);
    if (!file.capture) {
        return c;
    }
    const std::vector<float>* channels[] = {&file.capture->ch1, &file.capture->ch2};
    for (const auto* samples : channels) {
        for (const float v : *samples) {
            c.stamps.insert(vantrel::sim::CaptureEngine::StampOf(v));
        }
    }
    std::set<std::vector<float>> blocks;
    for (const auto* samples : channels) {
        for (std::size_t b = 0; b + 256 <= samples->size(); b += 256) {
            const auto first = samples->begin() + static_cast<std::ptrdiff_t>(b);
            c.repeatedBlock = !blocks.emplace(first, first + 256).second || c.repeatedBlock;
        }
    }
    return c;
}

struct SpoiledReply {
    const char* name;
    int reply;  // 0, 1: the set-up writes; 2: capture start; 3-6: CH1 blocks; 7-10: CH2
    ReplyFault fault;
};

class CliSpoiledReply : public ::testing::TestWithParam<SpoiledReply> {};

// The capture the spoiled reply hit is fetched again; the one written out
// is made of one capture's samples only, each block once, and the run
// takes no longer than a time-out more.
TEST_P(CliSpoiledReply, CaptureWrittenOutIsFromOneCapture) {
    const SpoiledReply c = GetParam();
    Sim sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0), QStringLiteral("--stamp-captures")}));
    const LossyRelay relay(0, static_cast<quint16>(sim.UdpPort()),
                           std::map<int, ReplyFault>{{c.reply, c.fault}});
    ASSERT_TRUE(relay.Running());
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("m.csv"));
    QElapsedTimer took;
    took.start();
    const CliRun r =
        RunCli({QStringLiteral("--udp"), Udp(relay.Port()), QStringLiteral("capture"),
                QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--csv"), csv});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.Lines().value(0), QStringLiteral("captures: 1")) << r.out.toStdString();
    EXPECT_EQ(relay.Dropped(), 1);
    const CsvCapture written = ReadCsv(csv);
    EXPECT_EQ(written.stamps.size(), 1u);
    EXPECT_FALSE(written.repeatedBlock);
    EXPECT_LT(took.elapsed(), 10000);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CliSpoiledReply,
    ::testing::Values(SpoiledReply{"DuplicatedCh1Block", 4, ReplyFault::Duplicate},
                      SpoiledReply{"DuplicatedLastBlock", 10, ReplyFault::Duplicate},
                      SpoiledReply{"DuplicateAfterTheNextRequest", 4, ReplyFault::DuplicateLater},
                      SpoiledReply{"DuplicateOfTheLastBlockAfterTheNextRequest", 10,
                                   ReplyFault::DuplicateLater},
                      SpoiledReply{"TruncatedLastBlock", 10, ReplyFault::Truncate}),
    [](const auto& p) { return std::string(p.param.name); });

// With stderr a terminal, a run of several captures shows how far it is.
TEST(CliOverUdp, CaptureShowsProgressOnATerminal) {
    Sim sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0)}));
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString tty = QString::fromLocal8Bit(::ptsname(master));
    QProcess p;
    p.setStandardErrorFile(tty);
    p.start(QStringLiteral(VANTREL_CLI_PATH),
            {QStringLiteral("--udp"), Udp(sim.UdpPort()), QStringLiteral("capture"),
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
