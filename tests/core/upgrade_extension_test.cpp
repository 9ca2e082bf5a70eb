// The firmware upgrade run by the communication loop over a fake serial port:
// what reaches the wire, the retries, the hand-over of start and stop, and
// the tasks queued meanwhile.
#include "upgrade/upgrade_extension.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "loop_harness.h"

namespace vantrel::test {
namespace {

upgrade::SharedImage Image(std::size_t size) {
    auto image = std::make_shared<upgrade::FirmwareImage>();
    image->bytes.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
        image->bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    image->fileName = QStringLiteral("fw.bin");
    return image;
}

class UpgradeExtensionTest : public ::testing::Test {
  protected:
    UpgradeExtensionTest() {
        h.Change([](LinkSettings& s) { s.commInterface = 2; });
        h.serial.open = true;
        h.loop.SetExtension(&ext);
    }
    std::vector<Bytes> WritesOf(std::uint8_t function) const {
        std::vector<Bytes> out;
        std::copy_if(h.serial.writes.begin(), h.serial.writes.end(), std::back_inserter(out),
                     [function](const Bytes& b) { return b.size() > 1 && b[1] == function; });
        return out;
    }
    bool Shown(const char* text) const {
        const auto& t = h.events.upgradeTexts;
        return std::find(t.begin(), t.end(), QString::fromUtf8(text)) != t.end();
    }

    upgrade::UpgradeExtension ext;  // outlives the loop it is attached to
    LoopHarness h;
};

// The loop's view of the steps (waits for a reply, quiet point) must be the
// machine's own, or frames sent at once would take an upgrade step's reply.
TEST_F(UpgradeExtensionTest, RowsAreTheMachinesStepsAndNoneIsAQuietPoint) {
    const auto rows = ext.Steps();
    for (const upgrade::UpgradeStepRow& m : upgrade::UpgradeMachine::Steps()) {
        const auto it = std::find_if(rows.begin(), rows.end(),
                                     [&](const StepRow& r) { return r.step == m.step; });
        ASSERT_NE(it, rows.end()) << m.step;
        EXPECT_EQ(it->waitsForReply, m.waitsForReply) << m.step;
    }
    EXPECT_EQ(rows.size(), upgrade::UpgradeMachine::Steps().size() + 2);  // the identification
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const StepRow& r) {
        return r.quietPoint || r.step < 2000 || r.step > 2099;
    }));
}

TEST_F(UpgradeExtensionTest, AnImageGoesOutAsInformationErasesRecordsFinishAndReset) {
    ext.Start(Image(1024));
    ASSERT_TRUE(h.RunUntil([&] { return !h.events.unitsDone.empty(); }));
    EXPECT_EQ(h.events.unitsDone, std::vector<bool>{true});
    EXPECT_EQ(h.Step(), 0);
    // Records 0, 1 and the empty record 2, each a 524-byte frame.
    const auto records = WritesOf(reg::kFnWriteFileRecord);
    ASSERT_EQ(records.size(), 3u);
    for (std::uint16_t k = 0; k < 3; ++k) {
        EXPECT_EQ(records[k].size(), upgrade::kRecordFrameLength);
        EXPECT_EQ(frame::ReadU16BE(&records[k][6]), k);
    }
    EXPECT_EQ(frame::ReadU16BE(&records[2][8]), 0);
    EXPECT_TRUE(Shown("5.升级成功，已复位"));
    // The reset went out last.
    const Bytes& last = h.serial.writes.back();
    EXPECT_EQ(frame::ReadU16BE(&last[2]), reg::kCpuControl);
    EXPECT_EQ(frame::ReadU16BE(&last[4]), reg::kCpuReset);
}

TEST_F(UpgradeExtensionTest, ARecordUnansweredThreeTimesEndsTheUpgrade) {
    h.peer = [](const Bytes& b) {
        return b[1] == reg::kFnWriteFileRecord ? Bytes{} : InstrumentReply(b);
    };
    ext.Start(Image(1024));
    ASSERT_TRUE(h.RunUntil([&] { return !h.events.unitsDone.empty(); }, 200000));
    EXPECT_EQ(h.events.unitsDone, std::vector<bool>{false});
    const auto records = WritesOf(reg::kFnWriteFileRecord);
    ASSERT_EQ(records.size(), 3u);  // the first send and two resends of record 0
    for (const Bytes& r : records) {
        EXPECT_EQ(frame::ReadU16BE(&r[6]), 0);
    }
    const auto& t = h.events.upgradeTexts;
    EXPECT_EQ(std::count(t.begin(), t.end(), QString::fromUtf8(" --应答超时")), 3);
    EXPECT_EQ(t.back(), QString::fromUtf8(" --程序写入异常"));
    EXPECT_EQ(h.Step(), 0);
}

TEST_F(UpgradeExtensionTest, ATaskQueuedDuringTheUpgradeIsDroppedAtItsEnd) {
    ext.Start(Image(600));
    ASSERT_TRUE(h.RunUntil([&] { return h.Step() == upgrade::kStepRecordWait; }));
    h.inbox.QueueWriteRegister(reg::kDcVoltage, 1234);
    ASSERT_TRUE(h.RunUntil([&] { return !h.events.unitsDone.empty(); }));
    h.Run(50);
    EXPECT_FALSE(h.inbox.TaskPending());
    for (const Bytes& b : h.serial.writes) {
        EXPECT_NE(frame::ReadU16BE(&b[2]), reg::kDcVoltage);
    }
}

// The main thread hands the image over while the loop runs on its own thread
// (run under the race detector in CI).
TEST_F(UpgradeExtensionTest, TheImageIsHandedOverFromAnotherThread) {
    std::atomic<bool> running{false};
    bool done = false;
    std::thread loop([&] {
        running.store(true);
        done = h.RunUntil([&] { return !h.events.unitsDone.empty(); }, 2000000);
    });
    while (!running.load()) {
        std::this_thread::yield();
    }
    upgrade::SharedImage image = Image(2048);
    ext.Start(image);
    image.reset();  // the link holds on to the image it sends
    loop.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(h.events.unitsDone, std::vector<bool>{true});
    const auto records = WritesOf(reg::kFnWriteFileRecord);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[1][10 + 3], Image(2048)->bytes[512 + 3]);
}

TEST_F(UpgradeExtensionTest, StopEndsTheUpgradeAtTheNextStep) {
    ext.Start(Image(300000));
    ASSERT_TRUE(h.RunUntil([&] { return h.Step() == upgrade::kStepRecordWait; }));
    ext.Stop();
    h.Run(1);
    EXPECT_EQ(h.Step(), 0);
    const std::size_t sent = h.serial.writes.size();
    h.Run(50);
    EXPECT_EQ(h.serial.writes.size(), sent);
    EXPECT_TRUE(h.events.unitsDone.empty());
}

// A loop sleeping between passes is woken for a start or a stop: the first
// frame does not wait for the end of that sleep.
TEST_F(UpgradeExtensionTest, StartAndStopWakeTheWaitingLoop) {
    h.Run(5);  // idle: each pass sleeps until the next tick
    const Tick before = h.clock.now;
    ext.Start(Image(300000));
    h.Run(1);
    EXPECT_EQ(h.clock.now, before);
    EXPECT_EQ(WritesOf(reg::kFnWriteMultiple).size(), 1u);
    ASSERT_TRUE(h.RunUntil([&] { return h.Step() == upgrade::kStepRecordWait; }));
    const Tick waiting = h.clock.now;
    ext.Stop();
    h.Run(1);
    EXPECT_EQ(h.Step(), 0);
    EXPECT_EQ(h.clock.now, waiting);
}

// An extension kept after its loop has gone wakes nothing: the loop's
// wake-up went with it.
TEST(UpgradeExtensionLifetime, AStartAfterTheLoopHasEndedTouchesNothingOfIt) {
    upgrade::UpgradeExtension ext;
    {
        auto h = std::make_unique<LoopHarness>();
        h->loop.SetExtension(&ext);
    }
    ext.Start(Image(1024));
    ext.Stop();
    // Attached to a new loop, it runs there.
    LoopHarness h;
    h.Change([](LinkSettings& s) { s.commInterface = 2; });
    h.serial.open = true;
    h.loop.SetExtension(&ext);
    ext.Start(Image(1024));
    ASSERT_TRUE(h.RunUntil([&] { return !h.events.unitsDone.empty(); }));
    EXPECT_EQ(h.events.unitsDone, std::vector<bool>{true});
}

// Batch mode: the link finds the pulled cable while the probes wait for it
// to go; that is the removal, and the unit plugged in next is upgraded.
TEST_F(UpgradeExtensionTest, ACableFoundPulledDuringTheRemovalWaitIsTheRemoval) {
    h.Change([](LinkSettings& s) {
        s.batchUpgrade = true;
        s.serial.portName = QStringLiteral("/dev/ttyACM3");
    });
    ext.Start(Image(600));
    ASSERT_TRUE(h.RunUntil([&] { return h.Step() == upgrade::kStepRemovalWait; }));
    h.Run(20);  // the first unit still answers its probes
    ASSERT_EQ(h.Step(), upgrade::kStepRemovalWait);
    h.serial.lost = true;
    ASSERT_TRUE(h.RunUntil([&] { return h.events.unitsDone.size() == 2; }, 20000));
    EXPECT_EQ(h.events.unitsDone, (std::vector<bool>{true, true}));
    const auto& t = h.events.upgradeTexts;
    const auto removed = std::find(t.begin(), t.end(), QString::fromUtf8("-USB线已经移除"));
    ASSERT_NE(removed, t.end());
    EXPECT_NE(std::find(removed, t.end(), QString::fromUtf8("7.等待USB线插上")), t.end());
    EXPECT_EQ(std::count(t.begin(), t.end(), QString::fromUtf8("1.传送文件信息")), 2);
}

// Batch mode: a unit not plugged in yet when its port is opened again costs
// one log line, and the re-open is tried again until the unit is there.
TEST_F(UpgradeExtensionTest, AFailedReopenForTheNextUnitIsLoggedAndTriedAgain) {
    h.Change([](LinkSettings& s) {
        s.batchUpgrade = true;
        s.serial.portName = QStringLiteral("/dev/ttyACM3");
    });
    ext.Start(Image(600));
    ASSERT_TRUE(h.RunUntil([&] { return h.Step() == upgrade::kStepRemovalWait; }));
    // The cable is pulled; the first open after it finds no unit yet.
    h.answer = false;
    h.serial.failOpens = 1;
    ASSERT_TRUE(h.RunUntil([&] { return h.serial.failOpens == 0; }));
    h.answer = true;
    ASSERT_TRUE(h.RunUntil([&] { return h.events.unitsDone.size() == 2; }, 20000));
    EXPECT_EQ(h.events.unitsDone, (std::vector<bool>{true, true}));
    const auto lines = h.events.LinesOf(LogTarget::Main);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), QStringLiteral("执行UserCmd异常")), 1);
}

// Another text on the label (the start of a new upgrade, a time-out) is
// followed by the progress again at the next acknowledged record, even when
// neither the percentage nor the seconds changed since it was last shown.
TEST_F(UpgradeExtensionTest, ProgressReturnsToTheLabelAfterAnotherText) {
    bool dropNext = false;
    h.peer = [&](const Bytes& b) {
        if (b[1] == reg::kFnWriteFileRecord && dropNext) {
            dropNext = false;
            return Bytes{};
        }
        return InstrumentReply(b);
    };
    const auto records = [&] { return WritesOf(reg::kFnWriteFileRecord).size(); };
    const auto& label = h.events.upgradeLabel;
    // 400 records: the percentage changes every fourth one.
    ext.Start(Image(204800));
    ASSERT_TRUE(h.RunUntil([&] { return records() == 2; }, 200000));
    ASSERT_EQ(label.back(), upgrade::ProgressLabel(0));

    // Stopped and started again within the same second, at the same 0 %.
    ext.Stop();
    h.Run(1);
    ext.Start(Image(204800));
    ASSERT_TRUE(h.RunUntil([&] { return records() == 4; }, 200000));
    EXPECT_EQ(label.back(), upgrade::ProgressLabel(0));

    // A record that had to be sent again.
    dropNext = true;
    const std::size_t before = label.size();
    ASSERT_TRUE(h.RunUntil([&] { return records() == 7; }, 200000));
    ASSERT_EQ(label.size(), before + 2);
    EXPECT_EQ(label[before], QString::fromUtf8(" --应答超时"));
    EXPECT_EQ(label[before + 1], upgrade::ProgressLabel(0));
}

}  // namespace
}  // namespace vantrel::test
