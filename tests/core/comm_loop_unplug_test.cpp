// The link when the instrument goes away: a serial port that vanishes is
// closed, reported and opened again every 500 ms (not after the user closed
// it; with the batch box ticked as well), a task in flight is sent again once
// it is back, and network time-outs in a row report the silence until the
// next answer.
#include <gtest/gtest.h>

#include "loop_harness.h"

namespace vantrel::test {
namespace {

using Tasks = std::vector<std::pair<std::int32_t, bool>>;

struct LinkLossTest : ::testing::Test {
    LoopHarness h;
    bool TaskDone() { return !h.events.tasks.empty(); }
};

// A port that goes away while open is closed and reported; it is opened
// again, the same port, every 500 ms and no more often, and the write queued
// meanwhile goes out once it is back.
TEST_F(LinkLossTest, PortThatWentAwayIsReopenedEvery500Ms) {
    h.Change([](LinkSettings& s) { s.commInterface = 2; });
    SerialSettings port;
    port.portName = QStringLiteral("/dev/ttyACM3");
    h.inbox.RequestSerialOpen(port);
    h.Run(1);
    ASSERT_TRUE(h.serial.open);
    const int attemptsBefore = h.serial.openAttempts;

    h.serial.lost = true;
    h.serial.failOpens = 1000;  // unplugged
    h.Run(1);
    EXPECT_FALSE(h.serial.open);
    ASSERT_EQ(h.events.serialStates.size(), 2u);
    EXPECT_FALSE(h.events.serialStates[1].open);
    EXPECT_TRUE(h.events.serialStates[1].lost);
    EXPECT_EQ(h.events.LinesOf(LogTarget::Main),
              std::vector<QString>{QStringLiteral("串口已断开")});

    h.inbox.QueueWriteRegister(reg::kDcVoltage, 7);
    h.clock.Advance(SerialTransport::kReconnectMs - 1);
    h.Run(2);
    EXPECT_EQ(h.serial.openAttempts, attemptsBefore);
    h.clock.Advance(1);
    h.Run(3);
    EXPECT_EQ(h.serial.openAttempts, attemptsBefore + 1);
    EXPECT_EQ(h.events.serialStates.size(), 2u);  // failed attempts are quiet
    EXPECT_TRUE(h.serial.writes.empty());

    h.serial.failOpens = 0;  // plugged in again
    h.clock.Advance(SerialTransport::kReconnectMs);
    ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }, 50));
    EXPECT_EQ(h.serial.name, port.portName);
    EXPECT_TRUE(h.events.serialStates.back().open);
    EXPECT_FALSE(h.events.serialStates.back().lost);
    EXPECT_EQ(h.events.LinesOf(LogTarget::Main).back(), QStringLiteral("串口已重新连接"));
    EXPECT_EQ(h.serial.writes, std::vector<Bytes>{WriteSingleAck(reg::kDcVoltage, 7)});
}

// A write whose acknowledgement the pulled cable took with it is sent again
// once the port is back, not given up.
TEST_F(LinkLossTest, WriteInFlightWhenThePortWentAwayIsSentAgain) {
    h.Change([](LinkSettings& s) { s.commInterface = 2; });
    SerialSettings port;
    port.portName = QStringLiteral("/dev/ttyACM3");
    h.inbox.RequestSerialOpen(port);
    h.answer = false;
    h.inbox.QueueWriteRegister(reg::kDcVoltage, 7);
    ASSERT_TRUE(h.RunUntil([&] { return h.serial.writes.size() == 1; }, 50));
    h.serial.lost = true;
    h.Run(1);
    ASSERT_FALSE(h.serial.open);

    h.answer = true;
    h.clock.Advance(SerialTransport::kReconnectMs);
    ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }, 50));
    EXPECT_EQ(h.events.tasks, (Tasks{{kTaskWriteSingle, true}}));
    EXPECT_EQ(h.serial.writes, std::vector<Bytes>(2, WriteSingleAck(reg::kDcVoltage, 7)));
}

// "关闭串口" ends the re-opening.
TEST_F(LinkLossTest, PortClosedByTheUserIsNotReopened) {
    h.Change([](LinkSettings& s) { s.commInterface = 2; });
    SerialSettings port;
    port.portName = QStringLiteral("/dev/ttyACM3");
    h.inbox.RequestSerialOpen(port);
    h.Run(1);
    h.serial.lost = true;
    h.Run(1);
    ASSERT_TRUE(h.events.serialStates.back().lost);
    h.inbox.RequestSerialClose();
    h.Run(1);
    EXPECT_FALSE(h.events.serialStates.back().lost);
    const int attempts = h.serial.openAttempts;
    h.clock.Advance(10 * SerialTransport::kReconnectMs);
    h.Run(3);
    EXPECT_EQ(h.serial.openAttempts, attempts);
    EXPECT_FALSE(h.serial.open);
}

// With "批量自动升级" ticked and no upgrade running, a pulled cable is found
// and reported as without it, and the captures go on once it is back.
TEST_F(LinkLossTest, PortThatWentAwayInBatchModeComesBackAndCapturesResume) {
    h.serial.onWrite = [this](const Bytes& b) {
        if (!h.serial.lost) {
            h.serial.Deliver(InstrumentReply(b), 2);
        }
    };
    h.events.onCapture = [this] { h.capture.ClearWaveReady(); };
    h.Change([](LinkSettings& s) {
        s.commInterface = 2;
        s.batchUpgrade = true;
        s.autoRefresh = true;
        s.serial.portName = QStringLiteral("/dev/ttyACM3");
    });
    ASSERT_TRUE(h.RunUntil([&] { return h.events.captures >= 2; }));

    h.serial.lost = true;
    h.serial.failOpens = 5;  // unplugged for five attempts
    ASSERT_TRUE(h.RunUntil([&] { return !h.serial.open; }, 200));
    ASSERT_FALSE(h.events.serialStates.empty());
    EXPECT_TRUE(h.events.serialStates.back().lost);
    EXPECT_EQ(h.events.LinesOf(LogTarget::Main).back(), QStringLiteral("串口已断开"));

    const int before = h.events.captures;
    ASSERT_TRUE(h.RunUntil([&] { return h.events.captures >= before + 2; }));
    EXPECT_TRUE(h.serial.open);
    EXPECT_TRUE(h.events.serialStates.back().open);
    EXPECT_FALSE(h.events.serialStates.back().lost);
    EXPECT_EQ(h.events.LinesOf(LogTarget::Main).back(), QStringLiteral("串口已重新连接"));
}

// The limit's time-out in a row reports the silence with the time since the
// last answer, and so does every one after it; the next answer ends it.
TEST_F(LinkLossTest, TimeOutsInARowOverTheNetworkReportTheSilence) {
    h.Change([](LinkSettings& s) { s.noAnswerLimit = 3; });
    h.inbox.QueueWriteRegister(reg::kDcVoltage, 7);
    ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }));
    const Tick lastAnswer = h.clock.now;
    EXPECT_TRUE(h.events.silences.empty());

    h.answer = false;
    h.Change([](LinkSettings& s) { s.autoRefresh = true; });
    ASSERT_TRUE(h.RunUntil([&] { return h.events.silences.size() == 2; }));
    EXPECT_EQ(h.events.silences[0].first, 3);
    EXPECT_EQ(h.events.silences[1].first, 4);
    // Three requests gave up waiting before the report: at least their time-outs.
    EXPECT_GE(h.events.silences[0].second, 3 * 100);
    EXPECT_LE(h.events.silences[0].second, static_cast<std::int64_t>(h.clock.now - lastAnswer));
    EXPECT_EQ(h.events.answeringAgain, 0);

    h.answer = true;
    ASSERT_TRUE(h.RunUntil([&] { return h.events.answeringAgain == 1; }));
    const std::size_t reports = h.events.silences.size();
    h.Run(200);
    EXPECT_EQ(h.events.silences.size(), reports);
    EXPECT_EQ(h.events.answeringAgain, 1);
}

}  // namespace
}  // namespace vantrel::test
