// The communication loop: which transport a frame takes, which datagrams are
// accepted, frames sent at once between sequencer requests, the closed USB
// port, and the errors the loop turns into log lines.
#include <gtest/gtest.h>
#include <atomic>

#include "loop_harness.h"

namespace vantrel::test {
namespace {

constexpr std::uint8_t kRead = reg::kFnReadHolding;
constexpr std::uint8_t kWrite = reg::kFnWriteSingle;

using Tasks = std::vector<std::pair<std::int32_t, bool>>;

struct CommLoopTest : ::testing::Test {
    LoopHarness h;
    bool TaskDone() { return !h.events.tasks.empty(); }
};

class NetworkInterfaces : public CommLoopTest, public ::testing::WithParamInterface<int> {};

TEST_P(NetworkInterfaces, EthernetAndWifiBothSendUdpToTheInstrument) {
    h.Change([](LinkSettings& s) {
        s.commInterface = GetParam();
        s.ipAddress = QStringLiteral("127.0.0.3");
        s.portText = QStringLiteral("33001");
    });
    h.instrument = QHostAddress(QStringLiteral("127.0.0.3"));
    h.serial.open = true;  // open, but not selected
    h.inbox.QueueWriteRegister(reg::kDcVoltage, 7);
    ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }));
    ASSERT_EQ(h.udp.sent.size(), 1u);
    EXPECT_EQ(h.udp.sent[0].address, QHostAddress(QStringLiteral("127.0.0.3")));
    EXPECT_EQ(h.udp.sent[0].port, 33001);
    EXPECT_EQ(h.udp.sent[0].bytes, WriteSingleAck(reg::kDcVoltage, 7));
    EXPECT_TRUE(h.serial.writes.empty());
    EXPECT_EQ(h.events.tasks, (Tasks{{kTaskWriteSingle, true}}));
}

INSTANTIATE_TEST_SUITE_P(Interfaces, NetworkInterfaces, ::testing::Values(0, 1));

TEST_F(CommLoopTest, DatagramsFromAnotherAddressAreIgnored) {
    h.instrument = QHostAddress(QStringLiteral("127.0.0.9"));
    h.inbox.QueueWriteRegister(reg::kDcVoltage, 7);
    ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }));
    EXPECT_EQ(h.events.tasks, (Tasks{{kTaskWriteSingle, false}}));
    EXPECT_TRUE(h.events.acks.empty());
}

TEST_F(CommLoopTest, PortTextIsConvertedAtEverySend) {
    h.Change([](LinkSettings& s) { s.portText = QStringLiteral("30O10"); });
    h.inbox.QueueWriteRegister(reg::kDcVoltage, 7);
    h.Run(2000);
    EXPECT_TRUE(h.udp.sent.empty());
    EXPECT_EQ(h.Step(), kTaskWriteSingle);  // tried again on every pass
    // Logged once, not once a pass.
    EXPECT_EQ(h.events.LinesOf(LogTarget::Main),
              std::vector<QString>{QStringLiteral("执行UserCmd异常")});

    // Only the low 16 bits of the number are used: 95546 is 30010.
    h.Change([](LinkSettings& s) { s.portText = QStringLiteral("95546"); });
    ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }));
    ASSERT_EQ(h.udp.sent.size(), 1u);
    EXPECT_EQ(h.udp.sent[0].port, 30010);
    EXPECT_EQ(h.events.tasks, (Tasks{{kTaskWriteSingle, true}}));
    // The send that went out again ends the failure, with its count.
    EXPECT_EQ(h.events.LinesOf(LogTarget::Main),
              (std::vector<QString>{QStringLiteral("执行UserCmd异常"),
                                    QStringLiteral("执行UserCmd异常（共2000次，已恢复）")}));

    // A single failure needs no second line; the next failure is logged again.
    h.Change([](LinkSettings& s) { s.ipAddress = QStringLiteral("vantrel.invalid"); });
    h.inbox.QueueWriteRegister(reg::kDcVoltage, 8);
    h.Run(1);
    h.Change([](LinkSettings& s) { s.ipAddress = QStringLiteral("127.0.0.1"); });
    ASSERT_TRUE(h.RunUntil([&] { return h.events.tasks.size() == 2; }));
    EXPECT_EQ(h.events.LinesOf(LogTarget::Main).size(), 3u);
    EXPECT_EQ(h.events.LinesOf(LogTarget::Main).back(), QStringLiteral("执行UserCmd异常"));
}

TEST_F(CommLoopTest, ReceiveErrorIsLoggedOnceAndTheStepStillRuns) {
    h.udp.failReceive = true;
    h.inbox.QueueWriteRegister(reg::kDcVoltage, 7);
    h.Run(50);
    EXPECT_EQ(h.udp.sent.size(), 1u);
    EXPECT_EQ(h.events.LinesOf(LogTarget::Main),
              std::vector<QString>{QStringLiteral("读取数据异常")});
    h.udp.failReceive = false;
    h.Run(1);
    EXPECT_EQ(h.events.LinesOf(LogTarget::Main).back(),
              QStringLiteral("读取数据异常（共50次，已恢复）"));
}

TEST_F(CommLoopTest, ClosedUsbPortHoldsTasksBack) {
    h.Change([](LinkSettings& s) { s.commInterface = 2; });
    h.inbox.QueueWriteRegister(reg::kDcVoltage, 7);
    h.Run(3);
    EXPECT_TRUE(h.serial.writes.empty());
    EXPECT_TRUE(h.udp.sent.empty());
    EXPECT_TRUE(h.inbox.TaskPending());
    EXPECT_EQ(h.Step(), 0);

    SerialSettings port;
    port.portName = QStringLiteral("/dev/pts/test");
    h.inbox.RequestSerialOpen(port);
    ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }));
    ASSERT_EQ(h.events.serialStates.size(), 1u);
    EXPECT_TRUE(h.events.serialStates[0].open);
    EXPECT_EQ(h.events.serialStates[0].portName, port.portName);
    EXPECT_EQ(h.serial.writes, std::vector<Bytes>{WriteSingleAck(reg::kDcVoltage, 7)});
    EXPECT_EQ(h.events.tasks, (Tasks{{kTaskWriteSingle, true}}));
}

TEST_F(CommLoopTest, SerialRequestsReadThePortOnceEachAndDrainWhatWaited) {
    h.Change([](LinkSettings& s) {
        s.commInterface = 2;
        s.autoRefresh = true;
    });
    SerialSettings port;
    port.portName = QStringLiteral("/dev/pts/test");
    h.inbox.RequestSerialOpen(port);
    h.events.onCapture = [&] { h.capture.ClearWaveReady(); };
    std::vector<int> readsAtWrite;
    h.serial.onWrite = [&](const Bytes& b) {
        readsAtWrite.push_back(h.serial.reads);
        h.serial.Deliver(InstrumentReply(b), 0);
    };
    ASSERT_TRUE(h.RunUntil([&] { return readsAtWrite.size() >= 30; }));
    // The read that took a reply left the port empty: the next request goes
    // out without a second read to drain it.
    for (std::size_t i = 1; i < readsAtWrite.size(); ++i) {
        EXPECT_EQ(readsAtWrite[i] - readsAtWrite[i - 1], 1) << "request " << i;
    }

    // Bytes that come after the read and before the next request are
    // drained, and count against the capture.
    const std::uint32_t stale = h.loop.State().StaleReplies;
    bool once = false;
    h.serial.onWrite = [&](const Bytes& b) {
        Bytes reply = InstrumentReply(b);
        h.serial.Deliver(reply, 0);
        if (!once) {
            once = true;
            h.serial.Deliver(reply, 0);  // a second copy, as its own read
        }
    };
    h.Run(20);
    EXPECT_EQ(h.loop.State().StaleReplies, stale + 1);
}

TEST_F(CommLoopTest, ClosedUsbPortStillSendsTheNetworkBroadcast) {
    // The network parameters are a UDP broadcast whatever the interface;
    // a frame for the instrument goes nowhere while its port is closed.
    h.Change([](LinkSettings& s) { s.commInterface = 2; });
    ASSERT_TRUE(h.inbox.SendWriteRegister(reg::kRunFlag, 0));
    const frame::Mac mac = MacOf(3);
    ASSERT_TRUE(h.inbox.BroadcastWriteRegisters(mac, reg::kNetworkParams,
                                                std::vector<std::uint16_t>(10, 7)));
    h.Run(2);
    ASSERT_EQ(h.udp.sent.size(), 1u);
    EXPECT_EQ(h.udp.sent[0].address, QHostAddress(QStringLiteral("127.255.255.255")));
    EXPECT_EQ(h.udp.sent[0].port, 30010);
    EXPECT_EQ(Bytes(h.udp.sent[0].bytes.begin(), h.udp.sent[0].bytes.begin() + 6),
              Bytes(mac.begin(), mac.end()));
    EXPECT_TRUE(h.serial.writes.empty());
    EXPECT_EQ(h.inbox.DiscardAtOnce(), 0u);
}

TEST_F(CommLoopTest, RequestsWaitWhileTheAddressIsLookedUp) {
    h.Change([](LinkSettings& s) {
        s.ipAddress = QStringLiteral("localhost");
        s.addressLookupPending = true;
    });
    h.inbox.QueueWriteRegister(reg::kDcVoltage, 7);
    ASSERT_TRUE(h.inbox.SendWriteRegister(reg::kRunFlag, 0));
    h.Run(100);
    EXPECT_TRUE(h.udp.sent.empty());
    EXPECT_TRUE(h.events.LinesOf(LogTarget::Main).empty());

    h.Change([](LinkSettings& s) {
        s.resolvedAddress = QHostAddress(QStringLiteral("127.0.0.1"));
        s.addressLookupPending = false;
    });
    ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }));
    EXPECT_EQ(Requests(h.udp.sent),
              (std::vector<Request>{{kWrite, reg::kDcVoltage, 7}, {kWrite, reg::kRunFlag, 0}}));
    EXPECT_TRUE(h.events.LinesOf(LogTarget::Main).empty());
}

TEST_F(CommLoopTest, FailedOpenIsReportedWithItsReason) {
    h.serial.failOpens = 1;
    SerialSettings port;
    port.portName = QStringLiteral("/dev/none");
    h.inbox.RequestSerialOpen(port);
    h.Run(1);
    ASSERT_EQ(h.events.serialStates.size(), 1u);
    EXPECT_FALSE(h.events.serialStates[0].open);
    EXPECT_FALSE(h.events.serialStates[0].error.isEmpty());
    h.inbox.RequestSerialClose();
    h.Run(1);
    ASSERT_EQ(h.events.serialStates.size(), 2u);
    EXPECT_TRUE(h.events.serialStates[1].error.isEmpty());
}

// With "2-USB" and the batch box on from the start the configured port is
// opened without a press on "打开串口"; a port chosen while it is closed is
// the one opened next.
TEST_F(CommLoopTest, BatchUpgradeReopensTheConfiguredPortEveryPass) {
    h.serial.failOpens = 2;
    h.Change([](LinkSettings& s) {
        s.commInterface = 2;
        s.batchUpgrade = true;
        s.serial.portName = QStringLiteral("/dev/pts/first");
    });
    h.Run(2);
    EXPECT_EQ(h.serial.openAttempts, 2);
    EXPECT_FALSE(h.serial.open);
    EXPECT_TRUE(h.events.serialStates.empty());  // no report while it stays closed
    h.Run(1);
    EXPECT_TRUE(h.serial.open);
    EXPECT_EQ(h.serial.name, QStringLiteral("/dev/pts/first"));
    EXPECT_TRUE(h.events.serialStates.back().open);

    h.inbox.RequestSerialClose();
    h.Change([](LinkSettings& s) { s.serial.portName = QStringLiteral("/dev/pts/second"); });
    h.Run(2);
    EXPECT_TRUE(h.serial.open);
    EXPECT_EQ(h.serial.name, QStringLiteral("/dev/pts/second"));
    EXPECT_EQ(h.events.serialStates.back().portName, QStringLiteral("/dev/pts/second"));

    // The upgrade's own re-open takes the configured port too.
    h.Change([](LinkSettings& s) { s.serial.portName = QStringLiteral("/dev/pts/third"); });
    h.Run(1);
    EXPECT_TRUE(h.loop.Serial().Reopen());
    EXPECT_EQ(h.serial.name, QStringLiteral("/dev/pts/third"));
    h.serial.failOpens = 1;
    EXPECT_FALSE(h.loop.Serial().Reopen());
    EXPECT_FALSE(h.events.serialStates.back().open);
}

// A datagram is a whole frame or junk: a header that promises more bytes
// costs nothing of the replies that follow it.
TEST_F(CommLoopTest, JunkDatagramCostsNoLaterWrite) {
    h.udp.Deliver({0x01, 0x03, 0xF0, 0x00, 0x00, 0x00}, h.instrument);
    h.Run(2);
    for (std::uint16_t i = 0; i < 3; ++i) {
        h.events.tasks.clear();
        h.inbox.QueueWriteRegister(reg::kDcVoltage, i);
        ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }));
        EXPECT_EQ(h.events.tasks, (Tasks{{kTaskWriteSingle, true}})) << i;
    }
}

TEST_F(CommLoopTest, LongRepliesArriveOverSerialInPieces) {
    h.Change([](LinkSettings& s) {
        s.commInterface = 2;
        s.autoRefresh = true;
    });
    h.serial.open = true;
    // The instrument's replies arrive in 64-byte reads, a millisecond apart.
    h.serial.onWrite = [&](const Bytes& request) {
        const Bytes reply = InstrumentReply(request);
        for (std::size_t i = 0; i < reply.size(); i += 64) {
            h.serial.Deliver(
                Bytes(reply.begin() + static_cast<std::ptrdiff_t>(i),
                      reply.begin() + static_cast<std::ptrdiff_t>(std::min(reply.size(), i + 64))),
                static_cast<Tick>(1 + i / 64));
        }
    };
    ASSERT_TRUE(h.RunUntil([&] { return h.capture.WaveReady(); }));
    for (std::size_t i = 0; i < 1024; ++i) {
        ASSERT_EQ(h.capture.Ch2()[i], SampleValue(1, i)) << i;
    }
    ASSERT_GE(h.serial.writes.size(), 9u);
    EXPECT_EQ(Describe(h.serial.writes[8]), (Request{kRead, 0x4003, 512}));
}

TEST_F(CommLoopTest, SerialTextIsEchoedWhileTheNetworkIsSelected) {
    h.serial.open = true;
    h.serial.Deliver({'h', 'i', '\n', 'h', 'e', 'l', 'l', 'o', ' '});
    h.Run(2);
    EXPECT_EQ(h.events.serialLines, std::vector<QString>{QStringLiteral("hi")});
    // A line split over two reads keeps its start.
    h.serial.Deliver({'w', 'o', 'r', 'l', 'd', '\n'});
    h.Run(2);
    EXPECT_EQ(h.events.serialLines,
              (std::vector<QString>{QStringLiteral("hi"), QStringLiteral("hello world")}));
}

TEST_F(CommLoopTest, IdlePassesWaitForInput) {
    h.Run(100);
    EXPECT_GE(h.waiter.waits, 99);
    // A reply ends the wait at once: the pass after it does not wait.
    h.inbox.QueueWriteRegister(reg::kDcVoltage, 7);
    ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }));
    const Tick sent = h.udp.sent[0].at;
    EXPECT_LE(h.clock.now - sent, 4u);
}

// ---- frames sent at once ----------------------------------------------------

TEST_F(CommLoopTest, AtOnceFrameWaitsWhileAStepAwaitsItsReply) {
    h.delay = [](const Bytes& b) {
        if (b[1] == kRead && frame::ReadU16BE(&b[2]) == 0x2000) {
            return Tick{50};
        }
        return b[1] == kWrite && frame::ReadU16BE(&b[2]) == reg::kRunFlag ? Tick{30} : Tick{2};
    };
    h.Change([](LinkSettings& s) { s.autoRefresh = true; });
    ASSERT_TRUE(h.RunUntil([&] { return h.Step() == 104; }));
    ASSERT_TRUE(h.inbox.SendWriteRegister(reg::kRunFlag, 0));
    ASSERT_TRUE(h.RunUntil([&] { return h.udp.sent.size() == 4; }));
    const auto sent = Requests(h.udp.sent);
    EXPECT_EQ(sent[1], (Request{kRead, 0x2000, 512}));
    EXPECT_EQ(sent[2], (Request{kWrite, reg::kRunFlag, 0}));
    EXPECT_EQ(sent[3], (Request{kRead, 0x2001, 512}));
    // Sent once the block had come, and the next block only after its ack.
    EXPECT_GE(h.udp.sent[2].at - h.udp.sent[1].at, 50u);
    EXPECT_GE(h.udp.sent[3].at - h.udp.sent[2].at, 30u);
    // The block read before it was stored whole.
    EXPECT_EQ(h.loop.Waves().WaveBufferCH1[255], SampleValue(0, 255));
}

TEST_F(CommLoopTest, AtOnceFramesGoOutInOrderEachAfterItsReply) {
    h.answer = false;
    h.udp.onSend = [&](const Datagram& d) {
        // Only the second frame is answered.
        if (frame::ReadU16BE(&d.bytes[2]) == 0x0101) {
            h.udp.Deliver(InstrumentReply(d.bytes), h.instrument, 5);
        }
    };
    const std::uint16_t generator[] = {1, 2, 3};
    ASSERT_TRUE(h.inbox.SendWriteRegisters(0x0100, generator));
    ASSERT_TRUE(h.inbox.SendWriteRegister(0x0101, 1));
    ASSERT_TRUE(h.inbox.SendLuaCommand(Bytes{'p', 'r', 'i', 'n', 't'}));
    ASSERT_TRUE(h.RunUntil([&] { return h.udp.sent.size() == 3; }));
    EXPECT_EQ(h.udp.sent[0].bytes[1], reg::kFnWriteMultiple);
    EXPECT_EQ(h.udp.sent[1].bytes[1], kWrite);
    EXPECT_EQ(h.udp.sent[2].bytes[1], reg::kFnLuaCommand);
    // Unanswered: the next frame goes after the wait; answered: right after the reply.
    const Tick first = h.udp.sent[1].at - h.udp.sent[0].at;
    EXPECT_GT(first, CommLoop::kAtOnceReplyMs);
    EXPECT_LE(first, CommLoop::kAtOnceReplyMs + CommLoop::kPollWaitMs);
    EXPECT_LT(h.udp.sent[2].at - h.udp.sent[1].at, 10u);
    // 65H does not touch the request in flight.
    EXPECT_EQ(h.loop.State().PendingRegister, 0x0101);
    EXPECT_EQ(h.loop.State().PendingValue, 1);
}

TEST_F(CommLoopTest, AtOnceFrameWaitsForATaskTakenBeforeIt) {
    // The task is taken, but its send fails for now (no port number).
    h.Change([](LinkSettings& s) { s.portText = QStringLiteral("none"); });
    ASSERT_TRUE(h.inbox.QueueWriteRegisters(reg::kClock, std::vector<std::uint16_t>{2026, 1, 2}));
    h.Run(1);
    ASSERT_EQ(h.Step(), kTaskWriteMultiple);
    ASSERT_TRUE(h.inbox.SendWriteRegister(reg::kRunFlag, 0));
    h.Change([](LinkSettings& s) { s.portText = QStringLiteral("30010"); });
    ASSERT_TRUE(h.RunUntil([&] { return h.udp.sent.size() == 2; }));
    const auto sent = Requests(h.udp.sent);
    EXPECT_EQ(sent[0], (Request{reg::kFnWriteMultiple, reg::kClock, 3}));
    EXPECT_EQ(frame::ReadU16BE(&h.udp.sent[0].bytes[7]), 2026);
    EXPECT_EQ(sent[1], (Request{kWrite, reg::kRunFlag, 0}));
}

TEST_F(CommLoopTest, AtOnceFrameWaitsForEveryTaskQueuedBeforeIt) {
    ASSERT_TRUE(h.inbox.QueueWriteRegister(reg::kCh1Range, 0));
    ASSERT_TRUE(h.inbox.QueueWriteRegister(reg::kCh2Range, 0));
    ASSERT_TRUE(h.inbox.SendWriteRegister(reg::kRunFlag, 0));
    ASSERT_TRUE(h.inbox.QueueWriteRegister(reg::kDcVoltage, 5));
    ASSERT_TRUE(h.RunUntil([&] { return h.udp.sent.size() == 4; }));
    EXPECT_EQ(Requests(h.udp.sent), (std::vector<Request>{{kWrite, reg::kCh1Range, 0},
                                                          {kWrite, reg::kCh2Range, 0},
                                                          {kWrite, reg::kRunFlag, 0},
                                                          {kWrite, reg::kDcVoltage, 5}}));
}

// The user pressed "AC" (queued) and then moved a trigger bar (the settings
// block, at once, which sets DC): the instrument must end up with DC.
TEST_F(CommLoopTest, WritesGoOutInTheOrderTheUserAsked) {
    h.Change([](LinkSettings& s) { s.autoRefresh = true; });
    ASSERT_TRUE(h.RunUntil([&] { return h.Step() == 104; }));
    h.inbox.QueueWriteRegister(reg::kCh1Coupling, 0);
    const std::vector<std::uint16_t> block(reg::kCaptureSettingsCount, 1);
    ASSERT_TRUE(h.inbox.SendWriteRegisters(reg::kCaptureSettingsBlock, block));
    const std::size_t before = h.udp.sent.size();
    ASSERT_TRUE(h.RunUntil([&] { return h.udp.sent.size() == before + 2; }));
    const auto sent = Requests(h.udp.sent);
    EXPECT_EQ(sent[before], (Request{kWrite, reg::kCh1Coupling, 0}));
    EXPECT_EQ(sent[before + 1], (Request{reg::kFnWriteMultiple, reg::kCaptureSettingsBlock, 16}));
}

// A dragged bar sends only its latest block; a frame asked for in between
// keeps the block before it and the one after it apart, in their order.
TEST_F(CommLoopTest, NewerAtOnceWriteReplacesOnlyTheLastFrameAskedFor) {
    h.answer = false;  // the first frame waits 200 ms for its reply
    ASSERT_TRUE(h.inbox.SendLuaCommand(Bytes{'x'}));
    h.Run(1);
    const auto block = [](std::uint16_t level) {
        std::vector<std::uint16_t> words(reg::kCaptureSettingsCount, 0);
        words[9] = level;  // the trigger level, as a dragged bar sends it
        return words;
    };
    for (std::uint16_t level = 0; level < 40; ++level) {
        ASSERT_TRUE(h.inbox.SendWriteRegisters(reg::kCaptureSettingsBlock, block(level)));
    }
    ASSERT_TRUE(h.inbox.SendWriteRegister(reg::kRunFlag, 0));
    ASSERT_TRUE(h.inbox.SendWriteRegisters(reg::kCaptureSettingsBlock, block(40)));
    ASSERT_TRUE(h.RunUntil([&] { return h.udp.sent.size() == 4; }));
    h.Run(500);
    const auto sent = Requests(h.udp.sent);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1], (Request{reg::kFnWriteMultiple, reg::kCaptureSettingsBlock, 16}));
    EXPECT_EQ(frame::ReadU16BE(&h.udp.sent[1].bytes[7 + 2 * 9]), 39);
    EXPECT_EQ(sent[2], (Request{kWrite, reg::kRunFlag, 0}));
    EXPECT_EQ(frame::ReadU16BE(&h.udp.sent[3].bytes[7 + 2 * 9]), 40);
}

TEST_F(CommLoopTest, FramesWaitingToGoOutAtOnceAreSentWhenTheLinkStops) {
    ASSERT_TRUE(h.inbox.SendWriteRegister(reg::kRunFlag, 0));
    ASSERT_TRUE(h.inbox.SendLuaCommand(Bytes{'x'}));
    const std::atomic<bool> stop{true};
    h.loop.Run(stop);
    const auto sent = Requests(h.udp.sent);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (Request{kWrite, reg::kRunFlag, 0}));
    EXPECT_EQ(h.udp.sent[1].bytes[1], reg::kFnLuaCommand);
}

TEST_F(CommLoopTest, AtOnceReadIsDecodedAgainstItsOwnRegister) {
    ASSERT_TRUE(h.inbox.SendReadRegisters(reg::kCalibTable, reg::kCalibCount));
    ASSERT_TRUE(h.RunUntil([&] { return !h.events.calibBlocks.empty(); }, 100));
    ASSERT_TRUE(h.inbox.BroadcastWriteRegisters(MacOf(1), reg::kNetworkParams,
                                                std::vector<std::uint16_t>(10, 0)));
    ASSERT_TRUE(h.RunUntil([&] { return h.udp.sent.size() == 2; }));
    EXPECT_EQ(h.udp.sent[1].address, QHostAddress(QStringLiteral("127.255.255.255")));
    EXPECT_EQ(h.udp.sent[1].bytes.size(), 15u + 20u);
    EXPECT_FALSE(h.inbox.BroadcastWriteRegisters(MacOf(1), reg::kNetworkParams,
                                                 std::vector<std::uint16_t>(121, 0)));
    EXPECT_FALSE(h.inbox.SendLuaCommand(Bytes(2033, 'x')));
}

}  // namespace
}  // namespace vantrel::test
