// The firmware upgrade steps, driven pass by pass with a fake clock and a
// fake instrument that acknowledges what a test lets it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "registers/register_map.h"
#include "transport_fakes.h"
#include "upgrade/upgrade_machine.h"

namespace vantrel::upgrade {
namespace {

using test::Bytes;
using test::FakeClock;

// One request the machine made, kept by its meaning so that tests need not decode frames. Which
// fields count depends on the kind: a Read keeps its register count in `value`, a Words request
// leaves `value` at 0 and fills `words`, and only a Record carries a frame.
struct Request {
    enum Kind { Words, Single, Read, Record } kind;
    std::uint16_t reg;    // the record number for a record
    std::uint16_t value;  // the data bytes for a record
    std::vector<std::uint16_t> words;
    Bytes frame;  // a record's frame as it goes out
};

// Stands in for the serial link: it puts nothing on a wire, but stores each request in `sent` and
// lets the test decide about `reply`, `batch` and the outcome of a re-open.
class FakeLink final : public UpgradeLink {
  public:
    void SendWriteRegisters(std::uint16_t reg, std::span<const std::uint16_t> words) override {
        Sent({Request::Words, reg, 0, {words.begin(), words.end()}, {}});
    }
    void SendWriteRegister(std::uint16_t reg, std::uint16_t value) override {
        Sent({Request::Single, reg, value, {}, {}});
    }
    void SendReadRegisters(std::uint16_t reg, std::uint16_t count) override {
        Sent({Request::Read, reg, count, {}, {}});
    }
    void SendWriteFileRecord(std::uint8_t lengthByte, std::uint16_t record,
                             std::uint16_t areaLength,
                             std::span<const std::uint8_t> data) override {
        // Built in one persistent area, as the link's transmit buffer is.
        const std::size_t n =
            frame::BuildWriteFileRecord(tx.data(), lengthByte, record, areaLength, data);
        // The frame is copied out because the next record overwrites `tx`. `value` takes the size
        // of the data handed in, not the length of the padded area, so a short last record can be
        // told from a full one.
        Sent({Request::Record,
              record,
              static_cast<std::uint16_t>(data.size()),
              {},
              Bytes(tx.begin(), tx.begin() + static_cast<std::ptrdiff_t>(n))});
    }
    bool ReplyReceived() const override { return reply; }
    // Failed attempts count too, so `reopens` tells how often the machine tried, not how often the
    // port came back.
    bool ReopenSerialPort() override {
        ++reopens;
        return reopenSucceeds;
    }
    void DiscardQueuedTask() override { ++discards; }
    bool BatchMode() const override { return batch; }

    std::vector<Request> sent;
    bool reply = false;
    bool batch = false;
    bool reopenSucceeds = true;
    int reopens = 0;
    int discards = 0;

  private:
    void Sent(Request r) {
        reply = false;  // every builder clears the flag
        sent.push_back(std::move(r));
    }
    std::array<std::uint8_t, frame::kTxBufferSize> tx{};
};

// Writes down what the machine reports. Show, Log and SetLabel share one list with the prefixes S,
// L and B, which keeps their order relative to each other and lets a test check which of the three
// a text went to.
class FakeReporter final : public UpgradeReporter {
  public:
    void Show(const QString& t) override { lines.push_back("S " + t.toStdString()); }
    void Log(const QString& t) override { lines.push_back("L " + t.toStdString()); }
    void SetLabel(const QString& t) override { lines.push_back("B " + t.toStdString()); }
    // Kept apart from `lines`, so that the exact comparison of the milestones is not filled up
    // with one entry per acknowledged record.
    void Progress(int percent, int s) override {
        percents.push_back(percent);
        seconds.push_back(s);
    }
    void UnitFinished(bool success) override { finished.push_back(success); }

    // Matches the whole entry, including the channel prefix and any leading spaces of the text.
    bool Has(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    int Count(const std::string& line) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    std::vector<std::string> lines;
    std::vector<int> percents;
    std::vector<int> seconds;
    std::vector<bool> finished;
};

SharedImage Image(std::size_t size) {
    auto image = std::make_shared<FirmwareImage>();
    image->fileName = "fw.bin";
    for (std::size_t i = 0; i < size; ++i) {
        // The low byte of i * 31 repeats every 256 bytes, which alone would make all full records
        // alike. XOR with the 512-byte block number sets neighbouring records apart: byte 0 is 0
        // and byte 512 is 1, so a swapped or repeated record shows up in the comparison.
        image->bytes.push_back(static_cast<std::uint8_t>((i * 31) ^ (i >> 9)));
    }
    return image;
}

// Plays the part of the communication loop: it owns the step number, runs the machine one step per
// pass and answers through `answers`. The fakes are declared before the machine because it is
// constructed with them and must not outlive them.
struct Upgrade : ::testing::Test {
    // Clears neither `link.sent` nor the report, so a test that starts several upgrades must empty
    // them itself where it counts per run.
    void Begin(std::size_t size) {
        machine.Prepare(Image(size));
        step = kStepStart;
    }
    // One sequencer pass. A request the instrument answers is acknowledged at
    // once; a step waiting in vain lets 100 ms pass.
    void Pass() {
        clock.Advance(passMs);
        const std::size_t before = link.sent.size();
        const UpgradeStepRow* row = UpgradeMachine::FindStep(step);
        ASSERT_NE(row, nullptr) << step;
        ASSERT_TRUE(machine.RunStep(step));
        // Only a pass that sent something gets a new verdict, and it is set after the step has run
        // because sending clears the flag. The step that waits for the reply therefore sees it on
        // the next pass.
        if (link.sent.size() > before) {
            // Without these larger jumps a time-out would take many passes of 1 ms each and eat
            // into the bound in RunUntil.
            link.reply = answers(link.sent.back());
        } else if (row->waitsForReply && !link.reply) {
            clock.Advance(100);
        }
    }
    // Passes until `done`; bounded so that a machine that loops fails.
    void RunUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 50000 && !done(); ++i) {
            Pass();
            // An ASSERT that fails inside Pass leaves only Pass, so the loop has to look for the
            // failure itself.
            if (HasFatalFailure()) {
                return;
            }
        }
        ASSERT_TRUE(done()) << "still at step " << step;
    }
    void RunToIdle() {
        RunUntil([this] { return step == kStepIdle; });
    }
    // For records `reg` is ignored and all of them are returned, since that field holds the record
    // number there; callers pass 0.
    std::vector<Request> Sent(Request::Kind kind, std::uint16_t reg) const {
        std::vector<Request> out;
        for (const Request& r : link.sent) {
            if (r.kind == kind && (kind == Request::Record || r.reg == reg)) {
                out.push_back(r);
            }
        }
        return out;
    }
    // Includes the send being answered at the moment, because the link stores a request before
    // `answers` is asked about it.
    int RecordSends(std::uint16_t record) const {
        int n = 0;
        for (const Request& r : link.sent) {
            n += r.kind == Request::Record && r.reg == record ? 1 : 0;
        }
        return n;
    }

    FakeClock clock;
    FakeLink link;
    FakeReporter report;
    UpgradeMachine machine{link, report, clock};
    // RunStep moves this on; tests also set it directly to enter the sequence in the middle.
    std::int32_t step = kStepIdle;
    Tick passMs = 1;
    std::function<bool(const Request&)> answers = [](const Request&) { return true; };
};

TEST_F(Upgrade, ImageOf300000BytesArrivesIntactAndTheUnitIsReset) {
    Begin(300000);
    RunToIdle();

    ASSERT_FALSE(link.sent.empty());
    const Request& info = link.sent.front();
    EXPECT_EQ(info.kind, Request::Words);
    EXPECT_EQ(info.reg, reg::kFirmwareInfo);
    // The last two words are the image size, high word first: 0x0004 * 65536 + 0x93E0 = 262144 +
    // 37856 = 300000.
    EXPECT_EQ(info.words, (std::vector<std::uint16_t>{0x0000, 0x0802, 0x0000, 0x0004, 0x93E0}));

    std::vector<std::uint16_t> sectors;
    for (const Request& r : Sent(Request::Single, reg::kEraseSector)) {
        sectors.push_back(r.value);
    }
    EXPECT_EQ(sectors, (std::vector<std::uint16_t>{0, 1, 2}));

    const auto records = Sent(Request::Record, 0);
    // 585 full records of 512 bytes carry 299520 bytes; the 586th carries the remaining 480.
    ASSERT_EQ(records.size(), 586u);
    Bytes received;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const Bytes& f = records[k].frame;
        // The length is the same for the short last record: 10 bytes of header, a 512-byte data
        // area and 2 bytes of CRC.
        ASSERT_EQ(f.size(), 524u) << k;
        EXPECT_TRUE(frame::CrcValid(f.data(), f.size())) << k;
        EXPECT_EQ(frame::ReadU16BE(&f[6]), k);
        const std::uint16_t count = frame::ReadU16BE(&f[8]);
        // Takes only the bytes the frame declares as used. Copying the whole area would add 32
        // bytes of padding from the last record.
        received.insert(received.end(), f.begin() + 10, f.begin() + 10 + count);
    }
    EXPECT_EQ(records.back().value, 480);
    EXPECT_EQ(received, machine.Image().bytes);

    // Finish, then reset, after the last record.
    const Request& finish = link.sent[link.sent.size() - 2];
    EXPECT_EQ(finish.reg, reg::kProgramEnd);
    EXPECT_EQ(finish.value, 1);
    EXPECT_EQ(link.sent.back().reg, reg::kCpuControl);
    EXPECT_EQ(link.sent.back().value, reg::kCpuReset);

    const std::vector<std::string> milestones{"L 程序文件名:fw.bin",  "S 1.传送文件信息",
                                              "S  -- 文件信息传送OK", "L 2.开始擦除Flash",
                                              "L  --擦除扇区成功, 0", "L  --擦除扇区成功, 1",
                                              "L  --擦除扇区成功, 2", "L 3.开始传输程序文件...",
                                              "L 4.程序传输完成",     "S 5.升级成功，已复位"};
    // Compares the complete list, so an extra text such as a time-out fails the test as surely as
    // a missing one.
    EXPECT_EQ(report.lines, milestones);
    EXPECT_EQ(report.percents.back(), 100);
    EXPECT_EQ(report.finished, std::vector<bool>{true});
    EXPECT_EQ(link.discards, 1);  // a task queued meanwhile is dropped
}

TEST_F(Upgrade, ImageOf1024BytesShowsHalfThenAll) {
    Begin(1024);
    RunToIdle();
    const auto records = Sent(Request::Record, 0);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].value, 512);
    EXPECT_EQ(records[1].value, 512);
    EXPECT_EQ(records[2].value, 0);  // the empty last record is still sent
    EXPECT_EQ(records[2].frame.size(), 524u);
    // One entry per acknowledged record: 512 of 1024 bytes, then all of them, then 100 again for
    // the empty record.
    EXPECT_EQ(report.percents, (std::vector<int>{50, 100, 100}));
    EXPECT_EQ(ProgressLabel(50).toStdString(), "进度：50%");
    EXPECT_EQ(ElapsedLabel(7).toStdString(), "耗时：7秒");
}

// Prepare is not called here, so the start step finds no image and goes back to idle with a hint
// on the label.
TEST_F(Upgrade, NoImageLoadedStartsNothing) {
    step = kStepStart;
    Pass();
    EXPECT_EQ(step, kStepIdle);
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(report.lines, std::vector<std::string>{"B 请打开文件！"});
}

TEST_F(Upgrade, RecordIsResentAfterEachTimeOutAndTheThirdEndsTheUpgrade) {
    // Record 3 goes unanswered; record 1 times out twice and then passes,
    // which clears its count.
    answers = [this](const Request& r) {
        if (r.kind != Request::Record) {
            return true;
        }
        // Record 1 passes at its third send, when RecordSends(1) is 3; record 3 never does.
        return r.reg == 1 ? RecordSends(1) > 2 : r.reg != 3;
    };
    Begin(4000);
    RunToIdle();
    EXPECT_EQ(RecordSends(1), 3);
    EXPECT_EQ(RecordSends(3), 3);
    EXPECT_EQ(RecordSends(4), 0);
    EXPECT_EQ(Sent(Request::Single, reg::kProgramEnd).size(), 0u);
    // Two time-outs of record 1 plus three of record 3. Had the first two stayed on the count,
    // record 3 would have ended the upgrade at its first.
    EXPECT_EQ(report.Count("S  --应答超时"), 5);
    EXPECT_EQ(report.lines.back(), "S  --程序写入异常");
    EXPECT_EQ(report.finished, std::vector<bool>{false});
    EXPECT_EQ(link.discards, 1);
}

// The limit belongs to the erase phase as a whole, not to a sector: one failure on sector 0 and
// two on sector 2 end the upgrade just as three on one sector do.
TEST_F(Upgrade, EraseMayFailThreeTimesOverTheWholePhase) {
    struct Case {
        const char* name;
        std::map<int, int> failures;  // sector -> erase attempts refused
        bool transfers;
    };
    const Case cases[] = {
        {"two failures on one sector", {{0, 2}}, true},
        {"one and two on two sectors", {{0, 1}, {2, 2}}, false},
        {"three on the last sector", {{2, 3}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.sent.clear();
        report.lines.clear();
        // A copy, because the lambda counts it down while `c.failures` is still needed for the
        // expected log lines. Sectors not in the map read as 0 and are acknowledged.
        std::map<int, int> refused = c.failures;
        answers = [&refused](const Request& r) {
            if (r.kind == Request::Single && r.reg == reg::kEraseSector && refused[r.value] > 0) {
                --refused[r.value];
                return false;
            }
            return true;
        };
        // The same machine runs all cases, so this also checks that a new start clears the erase
        // count: the two failures of the first case must not shorten the second.
        Begin(300000);
        RunToIdle();
        EXPECT_EQ(!Sent(Request::Record, 0).empty(), c.transfers);
        int logged = 0;
        for (const auto& [sector, times] : c.failures) {
            const int failed = report.Count("L  --擦除失败, " + std::to_string(sector));
            EXPECT_EQ(failed, times) << sector;
            logged += failed;
        }
        EXPECT_EQ(logged, c.transfers ? 2 : 3);
    }
}

TEST_F(Upgrade, UnansweredRequestsEndWithTheirMessages) {
    struct Case {
        std::uint16_t reg;
        std::string last;
        std::size_t sends;
    };
    const Case cases[] = {
        {reg::kFirmwareInfo, "S 设备无应答", 1},
        {reg::kProgramEnd, "L 程序写入异常", 3},
        {reg::kCpuControl, "S 复位失败", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg);
        link.sent.clear();
        report.lines.clear();
        report.finished.clear();
        // Records are let through before the register is compared, since their `reg` is a record
        // number and could happen to equal a register address.
        answers = [&c](const Request& r) { return r.kind == Request::Record || r.reg != c.reg; };
        Begin(600);
        RunToIdle();
        std::size_t sends = 0;
        for (const Request& r : link.sent) {
            sends += r.kind != Request::Record && r.reg == c.reg ? 1 : 0;
        }
        EXPECT_EQ(sends, c.sends);
        EXPECT_EQ(report.lines.back(), c.last);
        EXPECT_EQ(report.finished, std::vector<bool>{false});
    }
}

TEST_F(Upgrade, AcknowledgementAfterTheTimeOutIsNotCounted) {
    Begin(2048);
    RunUntil([this] { return step == kStepRecordWait; });
    link.reply = false;
    // The reply is raised only after the limit has passed, so the wait step finds both a reply and
    // an expired time. The time must win: the same block 0 is due again and one retry is counted.
    clock.Advance(kRecordTimeout + 1);
    link.reply = true;  // late: the time-out has already passed
    Pass();
    EXPECT_EQ(step, kStepRecord);
    EXPECT_EQ(machine.BlockIndex(), 0u);
    EXPECT_EQ(machine.RetryCount(), 1);
}

TEST_F(Upgrade, ElapsedSecondsRestartWithTheFirstRecordOfALaterUpgrade) {
    passMs = 250;
    Begin(2048);
    RunToIdle();
    // The timer ran from program start and was cleared at the start: five
    // passes of 250 ms lie between the start and the first acknowledgement.
    ASSERT_FALSE(report.seconds.empty());
    // Five passes make 1250 ms, shown as 1 whole second.
    EXPECT_EQ(report.seconds.front(), 1);
    const int firstTotal = report.seconds.back();

    // A minute of idle time between the upgrades; a timer left running after the first would make
    // the second begin at 60 seconds or more.
    clock.Advance(60000);
    report.seconds.clear();
    Begin(2048);
    RunToIdle();
    // Stopped after the last record, it counts again only from the first one.
    EXPECT_EQ(report.seconds.front(), 0);
    EXPECT_LE(report.seconds.back(), firstTotal);
}

TEST_F(Upgrade, BatchUpgradesTheNextUnitWithoutReset) {
    link.batch = true;
    // The first unit still answers two presence probes after its transfer;
    // then the cable is out until the port has been opened twice.
    int probesAnswered = 0;
    answers = [&](const Request& r) {
        if (r.kind == Request::Read && r.reg == reg::kPresenceProbe) {
            if (link.reopens == 0) {
                // The counter goes up for refused probes as well; just the first two are answered,
                // and the rest time out until the removal is recognised.
                return ++probesAnswered <= 2;
            }
            // The first re-open still finds no unit, so the probes after it fail and the port is
            // opened a second time.
            return link.reopens >= 2;
        }
        return true;
    };
    Begin(1500);
    RunUntil([this] { return report.finished.size() == 2; });
    EXPECT_EQ(report.finished, (std::vector<bool>{true, true}));
    EXPECT_EQ(Sent(Request::Single, reg::kCpuControl).size(), 0u);
    EXPECT_FALSE(report.Has("S 5.升级成功，已复位"));
    EXPECT_EQ(report.Count("S 1.传送文件信息"), 2);
    EXPECT_EQ(Sent(Request::Record, 0).size(), 6u);  // records 0..2 for each unit
    EXPECT_EQ(link.reopens, 2);                      // ten unanswered probes, then the port anew
    // In batch mode the machine goes on to wait for the next removal instead of returning to idle,
    // so nothing is dropped.
    EXPECT_EQ(link.discards, 0);

    // Position of the first occurrence, which makes the order checks look at the first unit even
    // though the second repeats some of the texts.
    const auto at = [this](const std::string& line) {
        return std::find(report.lines.begin(), report.lines.end(), line) - report.lines.begin();
    };
    EXPECT_LT(at("L 4.程序传输完成"), at("S 6.等待USB线移除"));
    EXPECT_LT(at("S 6.等待USB线移除"), at("S -USB线已经移除"));
    EXPECT_LT(at("S -USB线已经移除"), at("S 7.等待USB线插上"));
    EXPECT_EQ(step, kStepAwaitRemoval);
}

TEST_F(Upgrade, RemovalIsTheThirdProbeTimeOutEvenWithRepliesBetween) {
    step = kStepAwaitRemoval;
    int probes = 0;
    // Time-outs fall on probes 1, 3 and 5. The replies between them do not clear the count, unlike
    // an acknowledged record, which clears its own.
    answers = [&probes](const Request&) { return ++probes % 2 == 0; };  // no, yes, no, yes, no
    RunUntil([this] { return step == kStepAwaitPlugIn; });
    EXPECT_EQ(probes, 5);
    EXPECT_TRUE(report.Has("S -USB线已经移除"));
}

// The port is opened once and probed ten times in vain. Outside batch mode that ends in idle with
// the queued task dropped, where batch mode would open the port again.
TEST_F(Upgrade, PlugInWaitWithoutBatchEndsAfterTenTimeOuts) {
    link.batch = false;
    step = kStepAwaitPlugIn;
    answers = [](const Request&) { return false; };
    RunToIdle();
    EXPECT_EQ(link.sent.size(), 10u);
    EXPECT_EQ(link.reopens, 1);
    EXPECT_EQ(link.discards, 1);
}

// A failed re-open leaves the step unchanged, so each further pass tries again, and no probe is
// sent until the port is open.
TEST_F(Upgrade, PortThatStaysClosedHoldsTheReopenStep) {
    step = kStepReopenPort;
    link.reopenSucceeds = false;
    Pass();
    Pass();
    EXPECT_EQ(step, kStepReopenPort);
    EXPECT_TRUE(link.sent.empty());
    link.reopenSucceeds = true;
    Pass();
    EXPECT_EQ(step, kStepPlugInProbe);
}

TEST(UpgradeSteps, TableHoldsEveryStepOnceWithItsWaits) {
    std::vector<std::int32_t> waits;
    std::set<std::int32_t> seen;
    for (const UpgradeStepRow& row : UpgradeMachine::Steps()) {
        EXPECT_TRUE(seen.insert(row.step).second) << row.step;
        EXPECT_TRUE(row.step >= 2000 && row.step <= 2099) << row.step;
        if (row.waitsForReply) {
            // Collected in table order, so the comparison below fixes the order of the waiting
            // steps as well as which ones they are.
            waits.push_back(row.step);
        }
    }
    EXPECT_EQ(seen.size(), 19u);
    EXPECT_EQ(waits, (std::vector<std::int32_t>{2001, 2003, 2005, 2007, 2009, 2022, 2026}));
    // A number inside the range but without a row gives null; Pass relies on this to stop at an
    // unknown step.
    EXPECT_EQ(UpgradeMachine::FindStep(2010), nullptr);
}

}  // namespace
}  // namespace vantrel::upgrade
