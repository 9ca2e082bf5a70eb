// The command sequencer, driven pass by pass through the communication loop
// with a fake clock and a test instrument on fake UDP.
#include <poll.h>

#include <set>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "loop_harness.h"

namespace vantrel::test {
namespace {

constexpr std::uint8_t kRead = reg::kFnReadHolding;
constexpr std::uint8_t kWrite = reg::kFnWriteSingle;

// GoogleTest builds a new fixture for each test, so the harness, its clock and its record of sent
// frames start over each time.
struct SequencerTest : ::testing::Test {
    LoopHarness h;

    // Depth index 0 is 1024 samples a channel, read as 4 blocks of 256.
    void AutoRefresh(int depthIndex = 0) {
        h.Change([&](LinkSettings& s) {
            s.autoRefresh = true;
            s.depthIndex = depthIndex;
        });
    }
    // Stays true once one task has ended, so tests with several tasks wait on the size of
    // events.tasks instead.
    bool TaskDone() { return !h.events.tasks.empty(); }
    std::vector<Request> Sent(std::size_t from = 0) { return Requests(h.udp.sent, from); }
    // At least n requests must have been sent already, or the copy would run past the end of the
    // list.
    std::vector<Request> Prefix(std::size_t n) {
        const auto all = Sent();
        return std::vector<Request>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // The instrument answers wave-block reads of `block` after `ms`.
    void DelayBlock(std::uint16_t block, Tick ms) {
        // block and ms are captured by value because the function object stays in h.delay after
        // this call returns. Bytes 2 and 3 of a read request hold its start register, high byte
        // first; all other frames get 2 ms.
        h.delay = [block, ms](const Bytes& b) {
            return b[1] == kRead && frame::ReadU16BE(&b[2]) == block ? ms : Tick{2};
        };
    }
};

// Builds the requests of one undisturbed cycle: the capture start, channel 1's blocks, channel 2's
// blocks, then two live readings. That makes 2 * blocks + 3 requests, so 11 for 4 blocks.
std::vector<Request> WaveCycle(int blocks) {
    std::vector<Request> r{{kWrite, reg::kCaptureTrigger, 1}};
    for (int ch = 0; ch < 2; ++ch) {
        for (int k = 0; k < blocks; ++k) {
            // The address goes up by 1 from block to block, not by the 512 registers read, because
            // it numbers the blocks.
            r.push_back({kRead, static_cast<std::uint16_t>((ch == 0 ? 0x2000 : 0x4000) + k), 512});
        }
    }
    r.push_back({kRead, reg::kGpioMeterBlock, 24});
    r.push_back({kRead, reg::kAdcBlock, 18});
    return r;
}

TEST_F(SequencerTest, WaveformCycleAtDepth1024) {
    AutoRefresh();
    ASSERT_TRUE(h.RunUntil([&] { return h.capture.WaveReady(); }));
    EXPECT_EQ(h.events.captures, 1);
    EXPECT_EQ(h.capture.Depth(), 1024);
    for (std::size_t i = 0; i < 1024; ++i) {
        ASSERT_EQ(h.capture.Ch1()[i], SampleValue(0, i)) << i;
        ASSERT_EQ(h.capture.Ch2()[i], SampleValue(1, i)) << i;
    }
    // Live readings follow, then the cycle waits for the capture to be shown.
    h.Run(1000);
    // The whole list is compared, which also proves that no second capture was started while
    // WaveReady was still set.
    EXPECT_EQ(Sent(), WaveCycle(4));
    EXPECT_EQ(h.Step(), 100);
    EXPECT_EQ(h.events.gpioBlocks.size(), 1u);
    EXPECT_EQ(h.events.adcBlocks.size(), 1u);

    h.capture.ClearWaveReady();
    ASSERT_TRUE(h.RunUntil([&] { return h.udp.sent.size() > WaveCycle(4).size(); }));
    // WaveCycle(4) has 11 requests, so index 11 is the first request of the next cycle.
    EXPECT_EQ(Sent()[WaveCycle(4).size()], (Request{kWrite, reg::kCaptureTrigger, 1}));
}

// The rate is measured from a capture to the first one a second or more
// later, and from there to the next such one: never over less than a second.
TEST_F(SequencerTest, CaptureRateIsReportedOncePerSecondOfCaptures) {
    std::vector<Tick> shown;  // when each capture was handed over
    // Giving the capture back inside the callback lets the next cycle start without any action
    // from the test body.
    h.events.onCapture = [&] {
        shown.push_back(h.clock.now);
        h.capture.ClearWaveReady();
    };
    // A capture about every 70 ms.
    h.delay = [](const Bytes&) { return Tick{6}; };
    AutoRefresh();
    ASSERT_TRUE(h.RunUntil([&] { return h.events.captureRates.size() == 2; }, 200000));

    std::vector<double> expected;
    std::size_t from = 0;
    // Works out the same rates from the recorded times. With captures 70 ms apart, the first span
    // of at least 1000 ms covers 15 of them, 1050 ms, which gives about 14.3 a second; capture i
    // then becomes the new starting point.
    for (std::size_t i = 1; i < shown.size() && expected.size() < 2; ++i) {
        const Tick span = shown[i] - shown[from];
        if (span >= 1000) {
            expected.push_back(1000.0 * static_cast<double>(i - from) / span);
            from = i;
        }
    }
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_DOUBLE_EQ(h.events.captureRates[0], expected[0]);
    EXPECT_DOUBLE_EQ(h.events.captureRates[1], expected[1]);
    // Keeps the comparison above meaningful: eleven answers at 6 ms each take at least 66 ms, so a
    // rate outside this band means the cycle did not run as planned.
    EXPECT_GT(expected[0], 10.0);
    EXPECT_LT(expected[0], 20.0);
}

// A time-out of 0 makes poll() return at once. The signal is only looked at, not taken, so it
// stays set until it is drained.
bool Signalled(Wakeup& wakeup) {
    pollfd p{wakeup.Fd(), POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

TEST_F(SequencerTest, CapturesChangePlacesWithTheBuffersGivenBack) {
    AutoRefresh();
    ASSERT_TRUE(h.RunUntil([&] { return h.capture.WaveReady(); }));
    // Buffers are told apart by address: shown belongs to the finished capture, next to the set
    // the loop will fill.
    const float* shown = h.capture.Ch1().data();
    const float* next = h.loop.Waves().WaveBufferCH1.data();
    ASSERT_NE(shown, next);
    h.Run(100);
    EXPECT_EQ(h.Step(), 100);  // waits for the capture to be given back

    // Drained first, so that the signal seen afterwards comes from ClearWaveReady and not from
    // something earlier.
    h.inbox.WakeSignal().Drain();
    h.capture.ClearWaveReady();
    // Giving it back wakes a link waiting in poll().
    EXPECT_TRUE(Signalled(h.inbox.WakeSignal()));
    ASSERT_TRUE(h.RunUntil([&] { return h.capture.WaveReady(); }));
    // The second capture went into the other buffers and is shown from
    // them; the first capture's buffers are filled next.
    EXPECT_EQ(h.capture.Ch1().data(), next);
    EXPECT_EQ(h.loop.Waves().WaveBufferCH1.data(), shown);
    EXPECT_EQ(h.capture.Ch2()[1023], SampleValue(1, 1023));
    EXPECT_EQ(h.events.captures, 2);
}

TEST_F(SequencerTest, BlocksPerChannelFollowTheDepthList) {
    for (const auto& [index, blocks] : {std::pair{1, 8}, std::pair{4, 64}}) {
        // A harness of its own for each depth keeps the requests of one out of the list of the
        // other. Index 1 gives 8 blocks, or 2048 samples; index 4 gives 64 blocks, or 16384.
        LoopHarness fresh;
        fresh.Change([&](LinkSettings& s) {
            s.autoRefresh = true;
            s.depthIndex = index;
        });
        ASSERT_TRUE(fresh.RunUntil([&] { return fresh.capture.WaveReady(); }));
        // The live readings go out after the capture is ready, so the loop has to run on before
        // the list is complete.
        fresh.Run(200);
        EXPECT_EQ(Requests(fresh.udp.sent), WaveCycle(blocks)) << index;
        EXPECT_EQ(fresh.capture.Depth(), blocks * 256);
        EXPECT_EQ(fresh.capture.Ch2()[std::size_t(blocks) * 256 - 1],
                  SampleValue(1, std::size_t(blocks) * 256 - 1));
    }
}

// The capture start, four blocks of channel 1 and block 0x4000 take indices 0 to 5, so 0x4001 is
// index 6. The wait for it ends after about 100 ms, before the answer due at 150, and the capture
// is dropped and started again rather than handed over with a gap.
TEST_F(SequencerTest, SlowSecondChannelBlockEndsTheCycle) {
    DelayBlock(0x4001, 150);
    AutoRefresh();
    ASSERT_TRUE(h.RunUntil([&] { return h.udp.sent.size() == 8; }));
    EXPECT_EQ(Sent()[6], (Request{kRead, 0x4001, 512}));
    EXPECT_EQ(Sent()[7], (Request{kWrite, reg::kCaptureTrigger, 1}));
    const Tick waited = h.udp.sent[7].at - h.udp.sent[6].at;
    EXPECT_GT(waited, 100u);
    EXPECT_LT(waited, 110u);
    EXPECT_FALSE(h.capture.WaveReady());
    EXPECT_EQ(h.events.captures, 0);
    EXPECT_EQ(h.events.abandoned, (std::vector<std::uint16_t>{0x4001}));
}

TEST_F(SequencerTest, UnansweredCaptureStartIsReported) {
    h.answer = false;
    AutoRefresh();
    // The second frame shows that the sequencer goes on after giving up the unanswered capture
    // start.
    ASSERT_TRUE(h.RunUntil([&] { return h.udp.sent.size() == 2; }));
    EXPECT_EQ(h.events.abandoned, (std::vector<std::uint16_t>{reg::kCaptureTrigger}));
}

TEST_F(SequencerTest, FirstChannelBlockMayTakeUpToTwoSeconds) {
    // 1500 ms is far beyond the 100 ms that a block of channel 2 is given, and is still accepted
    // here.
    DelayBlock(0x2001, 1500);
    AutoRefresh();
    ASSERT_TRUE(h.RunUntil([&] { return h.capture.WaveReady(); }));
    EXPECT_EQ(h.events.captures, 1);
    EXPECT_TRUE(h.events.abandoned.empty());

    // 2100 ms is too long. The four frames are the capture start, the reads of 0x2000 and 0x2001,
    // and the start of the next capture.
    LoopHarness slow;
    slow.delay = [](const Bytes& b) {
        return b[1] == kRead && frame::ReadU16BE(&b[2]) == 0x2001 ? Tick{2100} : Tick{2};
    };
    slow.Change([](LinkSettings& s) { s.autoRefresh = true; });
    ASSERT_TRUE(slow.RunUntil([&] { return slow.udp.sent.size() == 4; }));
    EXPECT_EQ(Requests(slow.udp.sent).back(), (Request{kWrite, reg::kCaptureTrigger, 1}));
    EXPECT_EQ(slow.events.captures, 0);
    EXPECT_EQ(slow.events.abandoned, (std::vector<std::uint16_t>{0x2001}));
}

TEST_F(SequencerTest, TaskQueuedDuringABlockReadRunsAtTheNextTaskCheck) {
    DelayBlock(0x2000, 20);
    AutoRefresh();
    // Step 104 waits for the answer to a block of channel 1, so the task is queued while a request
    // is still open.
    ASSERT_TRUE(h.RunUntil([&] { return h.Step() == 104; }));
    h.inbox.QueueWriteRegister(reg::kDcVoltage, 1500);
    ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }));
    EXPECT_EQ(h.events.tasks,
              (std::vector<std::pair<std::int32_t, bool>>{{kTaskWriteSingle, true}}));
    // Then the abandoned capture starts over.
    ASSERT_TRUE(h.RunUntil([&] { return h.udp.sent.size() >= 4; }));
    // The open block read is left to finish, then the write goes out where the read of 0x2001
    // would have been, and the cycle begins again with a new capture start.
    const std::vector<Request> expected{{kWrite, reg::kCaptureTrigger, 1},
                                        {kRead, 0x2000, 512},
                                        {kWrite, reg::kDcVoltage, 1500},
                                        {kWrite, reg::kCaptureTrigger, 1}};
    EXPECT_EQ(Prefix(4), expected);
}

TEST_F(SequencerTest, NewerWriteOfTheSameRegisterReplacesTheWaitingOne) {
    h.inbox.QueueWriteRegister(reg::kDcVoltage, 1);
    h.inbox.QueueWriteRegister(reg::kDcVoltage, 2);
    ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }));
    // Gives a second write the chance to appear; stopping at the first finished task would not
    // show that the value 1 is gone.
    h.Run(100);
    EXPECT_EQ(Sent(), (std::vector<Request>{{kWrite, reg::kDcVoltage, 2}}));
}

// Everything asked for while a wave block is slow reaches the instrument in
// the order asked for; a newer write replaces only the last thing asked for,
// and never a command.
TEST_F(SequencerTest, QueuedWritesGoOutInTheOrderAskedFor) {
    DelayBlock(0x2000, 300);
    AutoRefresh();
    ASSERT_TRUE(h.RunUntil([&] { return h.Step() == 104; }));
    // The last frame sent so far is the read of 0x2000 the loop is waiting on, which is why the
    // comparison below starts at before - 1.
    const std::size_t before = h.udp.sent.size();
    const std::uint8_t on[] = {1};
    const std::uint8_t off[] = {0};
    const std::uint16_t point[] = {0x3F80, 0, 0x4000, 0};
    ASSERT_TRUE(h.inbox.QueueWriteCoils(3, 1, on));
    ASSERT_TRUE(h.inbox.QueueWriteCoils(3, 1, off));  // replaces D3 on
    ASSERT_TRUE(h.inbox.QueueWriteRegister(reg::kCalibCommand, reg::kCalibOn));
    ASSERT_TRUE(h.inbox.QueueWriteRegisters(reg::kCalibTable, point));
    ASSERT_TRUE(h.inbox.QueueWriteRegister(reg::kCalibCommand, reg::kCalibOff));
    ASSERT_TRUE(h.inbox.QueueWriteRegister(reg::kCh1Range, 1));
    // This read stands between the two writes of kCh1Range, so the second write cannot replace the
    // first. The later read takes over this one's slot but not its place: it goes out after the
    // write of 2.
    h.inbox.QueueReadRegisters(reg::kCalibTable, reg::kCalibCount);
    ASSERT_TRUE(h.inbox.QueueWriteRegister(reg::kCh1Range, 2));
    h.inbox.QueueReadRegisters(reg::kGpioMeterBlock, reg::kGpioMeterCount);  // replaces the read
    // Nine requests were queued and two of them were replaced, which leaves seven tasks.
    ASSERT_TRUE(h.RunUntil([&] { return h.events.tasks.size() == 7; }));
    const std::vector<Request> expected{{kRead, 0x2000, 512},
                                        {reg::kFnWriteCoils, 3, 1},
                                        {kWrite, reg::kCalibCommand, reg::kCalibOn},
                                        {reg::kFnWriteMultiple, reg::kCalibTable, 4},
                                        {kWrite, reg::kCalibCommand, reg::kCalibOff},
                                        {kWrite, reg::kCh1Range, 1},
                                        {kWrite, reg::kCh1Range, 2},
                                        {kRead, reg::kGpioMeterBlock, reg::kGpioMeterCount}};
    const auto sent = Sent(before - 1);
    // Checked before the copy below, which takes eight entries from the front of the list.
    ASSERT_GE(sent.size(), expected.size());
    EXPECT_EQ(std::vector<Request>(sent.begin(), sent.begin() + 8), expected);
    // Byte 7 is the first data byte of a write-coils frame, after the slave address, function,
    // start, count and byte count.
    EXPECT_EQ(h.udp.sent[before].bytes[7], 0x00);  // D3 off
    EXPECT_TRUE(h.events.LinesOf(LogTarget::Main).empty());
}

// Writes of the command register are orders, each one kept: the reset of the
// table is not lost to the "打开校准" pressed right after it.
TEST_F(SequencerTest, CommandWritesAreNeverMerged) {
    // Both writes go to the same register back to back, the very case in which a write of another
    // register would be merged. The CPU commands enter through SendWriteRegister, which has to
    // keep to the same rule.
    ASSERT_TRUE(h.inbox.QueueWriteRegister(reg::kCalibCommand, reg::kCalibReset));
    ASSERT_TRUE(h.inbox.QueueWriteRegister(reg::kCalibCommand, reg::kCalibOn));
    ASSERT_TRUE(h.inbox.SendWriteRegister(reg::kCpuControl, reg::kCpuEnterBoot));
    ASSERT_TRUE(h.inbox.SendWriteRegister(reg::kCpuControl, reg::kCpuReset));
    ASSERT_TRUE(h.RunUntil([&] { return h.udp.sent.size() == 4; }));
    h.Run(100);
    EXPECT_EQ(Sent(), (std::vector<Request>{{kWrite, reg::kCalibCommand, reg::kCalibReset},
                                            {kWrite, reg::kCalibCommand, reg::kCalibOn},
                                            {kWrite, reg::kCpuControl, reg::kCpuEnterBoot},
                                            {kWrite, reg::kCpuControl, reg::kCpuReset}}));
}

// A frame sent at once keeps its place among the tasks: the point written
// at once between "打开校准" and "关闭校准" goes out between them, and a
// dragged control's frames still merge while nothing comes between them.
TEST_F(SequencerTest, FramesSentAtOnceKeepTheirPlaceAmongTheTasks) {
    DelayBlock(0x2000, 300);
    AutoRefresh();
    ASSERT_TRUE(h.RunUntil([&] { return h.Step() == 104; }));
    const std::size_t before = h.udp.sent.size();
    ASSERT_TRUE(h.inbox.SendWriteRegister(reg::kDcVoltage, 1));
    ASSERT_TRUE(h.inbox.SendWriteRegister(reg::kDcVoltage, 2));  // replaces 1
    ASSERT_TRUE(h.inbox.QueueWriteRegister(reg::kCalibCommand, reg::kCalibOn));
    ASSERT_TRUE(h.inbox.SendWriteRegister(reg::kCalibTvccSet, 5));
    ASSERT_TRUE(h.inbox.QueueWriteRegister(reg::kCalibCommand, reg::kCalibOff));
    ASSERT_TRUE(h.inbox.SendWriteRegister(reg::kCalibTvccSet, 6));  // 0xBFFF := 0 came between
    ASSERT_TRUE(h.RunUntil([&] { return h.udp.sent.size() >= before + 5; }));
    h.Run(200);
    const std::vector<Request> expected{{kWrite, reg::kDcVoltage, 2},
                                        {kWrite, reg::kCalibCommand, reg::kCalibOn},
                                        {kWrite, reg::kCalibTvccSet, 5},
                                        {kWrite, reg::kCalibCommand, reg::kCalibOff},
                                        {kWrite, reg::kCalibTvccSet, 6}};
    std::vector<Request> writes;
    // Capture requests can go out among the tasks, so reads and capture starts are left out and
    // only the order of the writes asked for is compared.
    for (const Request& r : Sent(before)) {
        if (r.function == kWrite && r.reg != reg::kCaptureTrigger) {
            writes.push_back(r);
        }
    }
    EXPECT_EQ(writes, expected);
}

TEST_F(SequencerTest, FullWriteQueueRefusesWithALogLine) {
    // Fills every slot. Each write has its own register, 0x0300 to 0x030F, because writes of one
    // register in a row would merge and leave room.
    for (std::uint16_t i = 0; i < LinkInbox::kWriteQueueSlots; ++i) {
        ASSERT_TRUE(h.inbox.QueueWriteRegister(static_cast<std::uint16_t>(0x0300 + i), i));
    }
    EXPECT_FALSE(h.inbox.QueueWriteRegister(0x0400, 1));
    const std::uint8_t on[] = {1};
    EXPECT_FALSE(h.inbox.QueueWriteCoils(9, 1, on));
    // The last write asked for may still be replaced, in its place; reads
    // keep their own slot. An earlier write's register is a new write.
    EXPECT_TRUE(h.inbox.QueueWriteRegister(0x030F, 99));
    h.inbox.QueueReadRegisters(reg::kCalibTable, 1);
    EXPECT_FALSE(h.inbox.QueueWriteRegister(0x0300, 99));
    // The return values tell of each refusal at once, while the log gets a single line for all
    // three: it names the first refused register, 0x0400, and gives the count.
    h.Run(1);
    EXPECT_EQ(h.events.LinesOf(LogTarget::Main),
              std::vector<QString>{QStringLiteral("任务队列已满，写寄存器0x0400等3个请求被拒绝")});
    // Sixteen writes and the one read; the three refused requests produce no task result.
    ASSERT_TRUE(h.RunUntil([&] { return h.events.tasks.size() == 17; }));
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 17u);
    // The refused write of 99 left the first task's value at 0, and the replaced last write kept
    // its place as the sixteenth.
    EXPECT_EQ(sent[0], (Request{kWrite, 0x0300, 0}));
    EXPECT_EQ(sent[15], (Request{kWrite, 0x030F, 99}));
    EXPECT_EQ(sent[16], (Request{kRead, reg::kCalibTable, 1}));
    // Room again.
    EXPECT_TRUE(h.inbox.QueueWriteRegister(0x0400, 1));
}

// The end of a firmware upgrade drops what was queued meanwhile.
TEST_F(SequencerTest, DiscardedTasksNeverRun) {
    ASSERT_TRUE(h.inbox.QueueWriteRegister(reg::kCh1Range, 1));
    ASSERT_TRUE(h.inbox.QueueWriteRegister(reg::kCh2Range, 1));
    h.inbox.QueueReadRegisters(reg::kCalibTable, 1);
    // The waiting read is dropped and counted along with the two writes.
    EXPECT_EQ(h.inbox.DiscardTasks(), 3u);
    EXPECT_FALSE(h.inbox.TaskPending());
    h.Run(100);
    EXPECT_TRUE(h.udp.sent.empty());
}

TEST_F(SequencerTest, GenericTasksSendTheirRequests) {
    const std::uint16_t words[] = {2026, 12, 31, 23, 59, 58};
    h.inbox.QueueWriteRegisters(reg::kClock, words);
    ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }));
    h.inbox.QueueReadRegisters(reg::kCalibTable, reg::kCalibCount);
    // TaskDone() is already true from the first task, so the number of results is awaited here.
    // Finishing each task before queueing the next also fixes the indices of the sent frames
    // below.
    ASSERT_TRUE(h.RunUntil([&] { return h.events.tasks.size() == 2; }));
    const std::uint8_t coils[] = {0x01};
    h.inbox.QueueWriteCoils(9, 1, coils);
    ASSERT_TRUE(h.RunUntil([&] { return h.events.tasks.size() == 3; }));

    ASSERT_EQ(h.udp.sent.size(), 3u);
    // Seven bytes come before the data, then two per register and two of CRC: 7 + 12 + 2 = 21.
    // Word k starts at byte 7 + 2 * k, so the sixth word, 58, is at 17.
    const Bytes& multiple = h.udp.sent[0].bytes;
    ASSERT_EQ(multiple.size(), 9u + 12u);
    EXPECT_EQ(frame::ReadU16BE(&multiple[7]), 2026);
    EXPECT_EQ(frame::ReadU16BE(&multiple[17]), 58);
    EXPECT_EQ(Describe(h.udp.sent[1].bytes), (Request{kRead, reg::kCalibTable, reg::kCalibCount}));
    EXPECT_EQ(h.udp.sent[2].bytes.size(), 10u);
    EXPECT_EQ(Describe(h.udp.sent[2].bytes), (Request{reg::kFnWriteCoils, 9, 1}));
    EXPECT_EQ(h.udp.sent[2].bytes[7], 0x01);
    EXPECT_EQ(h.events.tasks,
              (std::vector<std::pair<std::int32_t, bool>>{
                  {kTaskWriteMultiple, true}, {kTaskRead, true}, {kTaskWriteCoils, true}}));
    // The read was decoded into a calibration block (469 bytes, in one datagram).
    EXPECT_EQ(h.events.calibBlocks.size(), 1u);
}

TEST_F(SequencerTest, WriteMultipleAckIsReportedOnlyForTheTaskThatAsked) {
    const std::uint16_t words[] = {1};
    // The last argument asks for a success line in the Lua output. The second write goes to the
    // same register without it, so one line for two acknowledged writes shows that the wish
    // belongs to the task.
    h.inbox.QueueWriteRegisters(reg::kClock, words, true);
    ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }));
    h.inbox.QueueWriteRegisters(reg::kClock, words);
    ASSERT_TRUE(h.RunUntil([&] { return h.events.tasks.size() == 2; }));
    EXPECT_EQ(h.events.LinesOf(LogTarget::LuaOut),
              std::vector<QString>{QStringLiteral("写寄存器成功")});

    // One that asked and was never answered leaves no report for the next.
    h.answer = false;
    h.inbox.QueueWriteRegisters(reg::kClock, words, true);
    ASSERT_TRUE(h.RunUntil([&] { return h.events.tasks.size() == 3; }));
    EXPECT_EQ(h.events.tasks.back(), (std::pair<std::int32_t, bool>{kTaskWriteMultiple, false}));
    h.answer = true;
    // This write is acknowledged but did not ask for a line. A wish left standing by the timed-out
    // task would show up below as a second line.
    h.inbox.QueueWriteRegisters(reg::kCalibTable, words);
    ASSERT_TRUE(h.RunUntil([&] { return h.events.tasks.size() == 4; }));
    EXPECT_EQ(h.events.tasks.back(), (std::pair<std::int32_t, bool>{kTaskWriteMultiple, true}));
    EXPECT_EQ(h.events.LinesOf(LogTarget::LuaOut).size(), 1u);
}

TEST_F(SequencerTest, LateAckDoesNotCompleteTheTaskOrTheNextRequest) {
    // The ack comes 1200 ms after the write, past the time-out of about 1000 ms, so the task has
    // already failed by then.
    h.delay = [](const Bytes&) { return Tick{1200}; };
    const Tick start = h.clock.now;
    h.inbox.QueueWriteRegister(reg::kDcVoltage, 1);
    ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }));
    EXPECT_EQ(h.events.tasks.back(), (std::pair<std::int32_t, bool>{kTaskWriteSingle, false}));
    EXPECT_GT(h.clock.now - start, 1000u);
    EXPECT_LT(h.clock.now - start, 1010u);
    // The late ack raises ReplyReceived only; the next request clears it.
    ASSERT_TRUE(h.RunUntil([&] { return h.loop.State().ReplyReceived; }));
    // With answers off, the only thing that could complete the read is a ReplyReceived left
    // standing by the late ack. The read fails as expected only if sending it clears the flag.
    h.answer = false;
    h.inbox.QueueReadRegisters(0x0207, 1);
    ASSERT_TRUE(h.RunUntil([&] { return h.events.tasks.size() == 2; }));
    EXPECT_EQ(h.events.tasks.back(), (std::pair<std::int32_t, bool>{kTaskRead, false}));
}

TEST_F(SequencerTest, ReplySeenWithItsTimeOutCountsAsNoReply) {
    h.answer = false;
    h.inbox.QueueWriteRegister(reg::kDcVoltage, 1);
    // Step 1101 is the wait for the answer to a single-register write.
    ASSERT_TRUE(h.RunUntil([&] { return h.Step() == 1101; }));
    // The thread was held up: the ack and the time-out are seen in one pass.
    h.clock.Advance(1500);
    h.udp.Deliver(WriteSingleAck(reg::kDcVoltage, 1), h.instrument);
    // One pass finds both the ack and 1500 ms gone by. The time-out wins: the step returns to 0
    // and the task is reported as failed.
    h.Run(1);
    EXPECT_EQ(h.Step(), 0);
    EXPECT_EQ(h.events.tasks,
              (std::vector<std::pair<std::int32_t, bool>>{{kTaskWriteSingle, false}}));
}

TEST_F(SequencerTest, TimeOutsAreMeasuredAcrossTheTickWrap) {
    // This is 256 ms before a 32-bit tick wraps to 0, so the wait of 1000 ms ends after the wrap.
    // The elapsed time comes out right as an unsigned difference; comparing against a stored end
    // time would go wrong here.
    h.clock.now = 0xFFFFFF00u;
    h.answer = false;
    h.inbox.QueueWriteRegister(reg::kDcVoltage, 1);
    ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }));
    const Tick waited = h.clock.now - 0xFFFFFF00u;
    EXPECT_GT(waited, 1000u);
    EXPECT_LT(waited, 1010u);
}

// length is the size of the file in bytes, and blocks holds the data sizes expected in the frames,
// in sending order.
struct LuaCase {
    std::size_t length;
    std::vector<std::uint32_t> blocks;
};

// Joins the sequencer fixture with the parameter interface, so each file size runs on a new
// harness.
class LuaDownload : public SequencerTest, public ::testing::WithParamInterface<LuaCase> {};

TEST_P(LuaDownload, FileGoesOutInBlocksOfAtMost1024Bytes) {
    const LuaCase& c = GetParam();
    Bytes file(c.length);
    for (std::size_t i = 0; i < file.size(); ++i) {
        // 1024 is not a multiple of 26, so the second block begins with k instead of a, and data
        // taken from the wrong offset would not match.
        file[i] = static_cast<std::uint8_t>('a' + i % 26);
    }
    ASSERT_TRUE(h.inbox.QueueLuaDownload(file));
    ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }));
    ASSERT_EQ(h.udp.sent.size(), c.blocks.size());
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < c.blocks.size(); ++i) {
        const Bytes& f = h.udp.sent[i].bytes;
        // Fourteen bytes come before the data, among them the function at 1, the file length at 2,
        // the block's offset at 6 and its size at 10, each of the last three as 32 bits, high byte
        // first. Two CRC bytes follow the data. The size is asserted first because the reads below
        // rely on it.
        ASSERT_EQ(f.size(), 16u + c.blocks[i]);
        EXPECT_EQ(f[1], reg::kFnLuaFile);
        EXPECT_EQ(frame::ReadU32BE(&f[2]), c.length);
        EXPECT_EQ(frame::ReadU32BE(&f[6]), offset);
        EXPECT_EQ(frame::ReadU32BE(&f[10]), c.blocks[i]);
        EXPECT_TRUE(std::equal(f.begin() + 14, f.end() - 2, file.begin() + offset));
        offset += c.blocks[i];
    }
    EXPECT_EQ(h.events.LinesOf(LogTarget::LuaOut),
              std::vector<QString>{QStringLiteral("下载成功")});
    EXPECT_EQ(h.events.tasks.back(), (std::pair<std::int32_t, bool>{kTaskLuaDownload, true}));
}

// 2500 splits into 1024 + 1024 + 452, and 1025 leaves a last block of 1 byte. An exact 1024 is not
// followed by an empty block, but an empty file still sends one frame without data.
INSTANTIATE_TEST_SUITE_P(Sizes, LuaDownload,
                         ::testing::Values(LuaCase{2500, {1024, 1024, 452}}, LuaCase{1024, {1024}},
                                           LuaCase{1025, {1024, 1}}, LuaCase{7, {7}},
                                           LuaCase{0, {0}}),
                         [](const ::testing::TestParamInfo<LuaCase>& param) {
                             // GoogleTest needs names that are unique within the suite and free of
                             // special characters, so two cases must not share a length.
                             return "bytes" + std::to_string(param.param.length);
                         });

TEST_F(SequencerTest, UnansweredLuaBlockAbandonsTheDownload) {
    h.answer = false;
    const Tick start = h.clock.now;
    // 3000 bytes would take three blocks, yet one frame goes out: the first unanswered block ends
    // the download after about 500 ms, without being repeated.
    ASSERT_TRUE(h.inbox.QueueLuaDownload(Bytes(3000, 'x')));
    ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }));
    EXPECT_EQ(h.udp.sent.size(), 1u);
    EXPECT_EQ(h.events.LinesOf(LogTarget::LuaOut),
              std::vector<QString>{QStringLiteral("通信超时，下载失败")});
    EXPECT_EQ(h.events.tasks.back(), (std::pair<std::int32_t, bool>{kTaskLuaDownload, false}));
    EXPECT_GT(h.clock.now - start, 500u);
    EXPECT_LT(h.clock.now - start, 510u);
    // A file one byte over the capacity is refused when it is queued.
    EXPECT_FALSE(h.inbox.QueueLuaDownload(Bytes(kLuaFileCapacity + 1, 'x')));
}

TEST_F(SequencerTest, ScanBroadcastsAndRecordsAnswersFromAnyoneFor100Ms) {
    // The harness's own answers are off; the records come from onSend, 10, 60 and 150 ms after the
    // broadcast. The first two fall inside the 100 ms window and the third does not.
    h.answer = false;
    h.udp.onSend = [&](const Datagram& d) {
        h.udp.Deliver(ScanRecord(5), QHostAddress(QStringLiteral("127.0.0.5")), 10);
        h.udp.Deliver(ScanRecord(6), QHostAddress(QStringLiteral("127.0.0.6")), 60);
        h.udp.Deliver(ScanRecord(7), QHostAddress(QStringLiteral("127.0.0.7")), 150);
        (void)d;
    };
    h.inbox.QueueScan();
    ASSERT_TRUE(h.RunUntil([&] { return TaskDone(); }));
    // Runs on after the scan has ended, so that a record coming in late has the chance to be added
    // wrongly.
    h.Run(200);
    ASSERT_EQ(h.udp.sent.size(), 1u);
    const Datagram& d = h.udp.sent[0];
    EXPECT_EQ(d.address, QHostAddress(QStringLiteral("127.255.255.255")));
    EXPECT_EQ(d.port, 30010);
    // Six 0xFF bytes stand in front of an ordinary read request of 8 bytes.
    ASSERT_EQ(d.bytes.size(), 14u);
    EXPECT_EQ(Bytes(d.bytes.begin(), d.bytes.begin() + 6), Bytes(6, 0xFF));
    EXPECT_EQ(Describe(Bytes(d.bytes.begin() + 6, d.bytes.end())),
              (Request{kRead, reg::kDeviceRecord, reg::kDeviceRecordCount}));
    // Asserted before the table is indexed. Entry 1 holds the second device that answered, so the
    // table keeps the order of arrival.
    ASSERT_EQ(h.loop.Replies().Devices().Count(), 2);
    EXPECT_EQ(h.loop.Replies().Devices()[1].mac, MacOf(6));
    EXPECT_EQ(h.events.tasks.back(), (std::pair<std::int32_t, bool>{kTaskScan, true}));

    // A new scan starts with an empty table.
    h.udp.onSend = nullptr;
    h.inbox.QueueScan();
    ASSERT_TRUE(h.RunUntil([&] { return h.events.tasks.size() == 2; }));
    // Without answers the devices of the first scan are gone too, and a scan that finds nobody is
    // reported as failed.
    EXPECT_EQ(h.loop.Replies().Devices().Count(), 0);
    EXPECT_EQ(h.events.tasks.back(), (std::pair<std::int32_t, bool>{kTaskScan, false}));
}

// Frames sent at once are held back while a step waits for a reply, and go
// out only at quiet points: idle and between the waveform cycle's requests.
TEST_F(SequencerTest, WaitingStepsAndQuietPoints) {
    const std::set<std::int32_t> waiting{102,  104,  107,  302,  401, 501,
                                         1001, 1101, 1201, 1301, 4001};
    const std::set<std::int32_t> quiet{0, 100, 101, 103, 105, 106, 108, 400, 500};
    // Some steps belong to neither set, such as 300 and 1000: no reply is awaited there, yet a
    // frame sent at once still has to wait. 999 and 2000 are steps the sequencer does not know,
    // and they count as neither.
    const std::int32_t steps[] = {0,    100,  101,  102,  103,  104,  105,  106,  107,  108,
                                  300,  301,  302,  303,  400,  401,  500,  501,  1000, 1001,
                                  1100, 1101, 1200, 1201, 1300, 1301, 4000, 4001, 999,  2000};
    for (const std::int32_t step : steps) {
        // The step is set directly and the loop is not run, so only the sorting of the steps is
        // tested and no frame is needed.
        h.loop.State().SeqStep = step;
        EXPECT_EQ(h.loop.Steps().AwaitingReply(), waiting.count(step) == 1) << step;
        EXPECT_EQ(h.loop.Steps().AtQuietPoint(), quiet.count(step) == 1) << step;
    }
}

// Steps the sequencer does not know are an extension's, with its own rows.
TEST_F(SequencerTest, ExtensionStepsRunWithTheirOwnRows) {
    // Step 2000 hands over to 2001, which repeats until finish is set and then returns to 0, the
    // idle step. ran records each step the sequencer passed on.
    struct Upgrade final : SequencerExtension {
        std::span<const StepRow> Steps() const override { return rows; }
        void RunStep(LinkState& s) override {
            ran.push_back(s.SeqStep);
            s.SeqStep = s.SeqStep == 2000 ? 2001 : (finish ? 0 : 2001);
        }
        // Each row holds a step number, whether that step waits for a reply, and whether it is a
        // quiet point.
        StepRow rows[2] = {{2000, false, false}, {2001, true, false}};
        std::vector<std::int32_t> ran;
        bool finish = false;
    } upgrade;
    // The loop is given the address of a local object, so upgrade has to exist for as long as the
    // loop is run.
    h.loop.Steps().SetExtension(&upgrade);
    h.loop.State().SeqStep = 2000;
    ASSERT_TRUE(h.inbox.SendWriteRegister(reg::kDcVoltage, 5));
    h.Run(3);
    EXPECT_EQ(h.Step(), 2001);
    EXPECT_TRUE(h.loop.Steps().AwaitingReply());
    EXPECT_FALSE(h.loop.Steps().AtQuietPoint());
    // The frame waits for the extension's steps to end.
    EXPECT_TRUE(h.udp.sent.empty());
    ASSERT_GE(upgrade.ran.size(), 2u);
    EXPECT_EQ(upgrade.ran[0], 2000);

    // Step 2001 now leads to 0, a quiet point, and the frame held back since step 2000 goes out.
    upgrade.finish = true;
    ASSERT_TRUE(h.RunUntil([&] { return !h.udp.sent.empty(); }));
    EXPECT_EQ(Sent(), (std::vector<Request>{{kWrite, reg::kDcVoltage, 5}}));
}

}  // namespace
}  // namespace vantrel::test
