// The window's unit over a link of the test's own: a thread that takes what
// the unit queues in the inbox and answers it, or leaves it unanswered as a
// unit that is not there would. "停止" ends a wait at once, never the switch
// of calibration mode back off; a Lua command needs the network interface
// and the window's listener.

#include "station/link_unit.h"

#include <poll.h>

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "registers/register_map.h"
#include "sequencer/link_inbox.h"
#include "station/memory_store.h"
#include "station/runner.h"
#include "station/unit_registers.h"

namespace vantrel::station {
namespace {

using namespace std::chrono_literals;

// Far beyond what a stop may take; a wait of the unit's own is 3 x 3 s.
constexpr auto kPrompt = 2s;

// Stands for the link thread and the instrument behind it.
class FakeLink {
  public:
    // `answers`: whether a request, named as Taken() names it, is answered.
    FakeLink(LinkInbox& inbox, LinkUnit& unit, std::function<bool(const std::string&)> answers)
        : inbox_(inbox), unit_(unit), answers_(std::move(answers)), thread_([this] { Run(); }) {}
    ~FakeLink() {
        done_ = true;
        inbox_.WakeSignal().Signal();
        thread_.join();
    }

    // Waits until `request` has been taken; false after kPrompt.
    bool WaitTaken(const std::string& request) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPrompt, [&] {
            return std::find(taken_.begin(), taken_.end(), request) != taken_.end();
        });
    }
    // "read 0xFF00", "write 0xBFFF=1", "block 0xC000", "coils", "lua".
    std::vector<std::string> Taken() {
        const std::lock_guard lock(mutex_);
        return taken_;
    }
    // Printed by the Lua command before its acknowledgement.
    std::string luaOutput;

  private:
    void Run() {
        pollfd fd{inbox_.WakeSignal().Fd(), POLLIN, 0};
        while (!done_) {
            ::poll(&fd, 1, 100);
            inbox_.WakeSignal().Drain();
            QueuedTask task;
            std::vector<std::uint8_t> file;
            while (inbox_.TakeTask(task, file)) {
                Answer(task);
            }
            AtOnceFrame frame;
            while (inbox_.TakeAtOnce(frame)) {
                if (frame.bytes[1] == reg::kFnLuaCommand && Take("lua")) {
                    unit_.LuaPrinted(QByteArrayView(luaOutput.data(), qsizetype(luaOutput.size())));
                    unit_.Report(report::WriteAcknowledged{reg::kFnLuaCommand, 0, 0});
                }
            }
        }
    }
    void Answer(const QueuedTask& t) {
        const std::uint16_t r = t.QueuedRegister;
        switch (t.QueuedTaskCode) {
            case kTaskRead:
                if (Take("read " + Hex4(r))) {
                    std::vector<std::uint8_t> data(2 * std::size_t{t.QueuedCount}, 0x11);
                    unit_.Report(report::RegistersRead{r, data});
                    Finished(t);
                }
                return;
            case kTaskWriteSingle:
                if (Take("write " + Hex4(r) + "=" + std::to_string(t.QueuedValue))) {
                    unit_.Report(report::WriteAcknowledged{reg::kFnWriteSingle, r, t.QueuedValue});
                    Finished(t);
                }
                return;
            case kTaskWriteMultiple:
                if (Take("block " + Hex4(r))) {
                    unit_.Report(
                        report::WriteAcknowledged{reg::kFnWriteMultiple, r, t.QueuedCount});
                    Finished(t);
                }
                return;
            default:
                Take("task " + std::to_string(t.QueuedTaskCode));
        }
    }
    void Finished(const QueuedTask& t) {
        unit_.Report(report::TaskFinished{t.QueuedTaskCode, true});
    }
    // Notes the request; true when it is answered.
    bool Take(const std::string& request) {
        {
            const std::lock_guard lock(mutex_);
            taken_.push_back(request);
        }
        changed_.notify_all();
        return answers_(request);
    }

    LinkInbox& inbox_;
    LinkUnit& unit_;
    std::function<bool(const std::string&)> answers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> taken_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

Plan MeterPlan() {
    const LoadedPlan loaded = ParsePlan(R"toml(
[[step]]
kind = "identify"

[[step]]
kind = "check"
  [[step.reading]]
  meter = "ch1_voltage"
  min = 0
)toml",
                                        "plan.toml");
    EXPECT_TRUE(loaded.plan) << loaded.error.Text();
    return *loaded.plan;
}

TEST(LinkUnitTest, StopEndsTheWaitForAUnitThatDoesNotAnswer) {
    LinkInbox inbox;
    LinkUnit unit(inbox);
    const std::string meters = "read " + Hex4(reg::kGpioMeterBlock);
    FakeLink link(inbox, unit, [&](const std::string& r) { return r != meters; });
    const Plan plan = MeterPlan();
    MemoryStore store;
    std::atomic<bool> stop{false};
    Runner runner(plan, store, {}, stop);
    auto run = std::async(std::launch::async, [&] { return runner.Run(unit); });

    ASSERT_TRUE(link.WaitTaken(meters));
    stop = true;
    unit.StopWaiting();
    ASSERT_EQ(run.wait_for(kPrompt), std::future_status::ready);
    const UnitResult r = run.get();
    EXPECT_EQ(r.result, Outcome::Interrupted);
    ASSERT_EQ(r.steps.size(), 2U);
    EXPECT_EQ(r.steps[0].result, Outcome::Pass);
    EXPECT_EQ(r.steps[1].result, Outcome::Fail);
    EXPECT_NE(r.steps[1].message.find("停止"), std::string::npos) << r.steps[1].message;
    EXPECT_EQ(store.Runs().at(r.run).result, Outcome::Interrupted);
    // The read is not asked again once stopped.
    const auto taken = link.Taken();
    EXPECT_EQ(std::count(taken.begin(), taken.end(), meters), 1);
}

TEST(LinkUnitTest, AStopDuringTheRestoreStillSwitchesCalibrationOff) {
    LinkInbox inbox;
    LinkUnit unit(inbox);
    const std::string firstBlock = "block " + Hex4(reg::kCalibTable);
    const std::string off = "write " + Hex4(reg::kCalibCommand) + "=0";
    FakeLink link(inbox, unit, [&](const std::string& r) { return r != firstBlock; });
    auto restore = std::async(std::launch::async,
                              [&] { return unit.WriteCalib(CalibTable(reg::kCalibCount, 7)); });
    ASSERT_TRUE(link.WaitTaken(firstBlock));
    unit.StopWaiting();
    ASSERT_EQ(restore.wait_for(kPrompt), std::future_status::ready);
    EXPECT_NE(restore.get().find("停止"), std::string::npos);
    EXPECT_EQ(link.Taken(), (std::vector<std::string>{"write " + Hex4(reg::kCalibCommand) + "=1",
                                                      firstBlock, off}));
}

// The window's listener as the Lua page opens it, answering at once.
class FakeListener final : public LuaListener {
  public:
    std::string failure;
    int opened = 0;
    void Open(std::function<void(const std::string&)> answer) override {
        ++opened;
        answer(failure);
    }
};

TEST(LinkUnitTest, LuaCommandsNeedTheNetworkAndTheWindowsListener) {
    LinkInbox inbox;
    LinkUnit unit(inbox);
    FakeListener listener;
    unit.SetWindowParts(nullptr, &listener);
    FakeLink link(inbox, unit, [](const std::string&) { return true; });
    link.luaOutput = "2\n";
    std::string printed;

    // USB is the interface chosen at start.
    EXPECT_NE(unit.RunLua("print(1 + 1)", 10, printed).find("网络"), std::string::npos);
    EXPECT_EQ(listener.opened, 0);

    LinkSettings network;
    network.commInterface = 0;
    inbox.Publish(network);
    listener.failure = "UDP port 777 is in use";
    EXPECT_EQ(unit.RunLua("print(1 + 1)", 10, printed), listener.failure);
    EXPECT_TRUE(link.Taken().empty());

    listener.failure.clear();
    EXPECT_EQ(unit.RunLua("print(1 + 1)", 10, printed), "");
    EXPECT_EQ(printed, "2\n");
    EXPECT_EQ(link.Taken(), std::vector<std::string>{"lua"});
    // What the listener receives between commands is no command's output.
    unit.LuaPrinted("late");
    EXPECT_EQ(unit.RunLua("print(1 + 1)", 10, printed), "");
    EXPECT_EQ(printed, "2\n");
}

// The window's prompt for the serial number, answered by the test.
class FakePrompt final : public SerialPrompt {
  public:
    std::promise<std::function<void(const std::string&)>> asked;
    std::atomic<int> withdrawn{0};
    void Ask(std::function<void(const std::string&)> answer) override {
        asked.set_value(std::move(answer));
    }
    void Withdraw() override { ++withdrawn; }
};

TEST(LinkUnitTest, TheSerialNumberWaitsForTheOperatorOrTheStop) {
    LinkInbox inbox;
    LinkUnit unit(inbox);
    std::string serial;
    EXPECT_NE(unit.AskSerial(serial), "");  // no prompt given

    for (const bool answered : {true, false}) {
        FakePrompt prompt;
        unit.SetWindowParts(&prompt, nullptr);
        auto ask = std::async(std::launch::async, [&] { return unit.AskSerial(serial); });
        auto answer = prompt.asked.get_future();
        ASSERT_EQ(answer.wait_for(kPrompt), std::future_status::ready);
        const auto take = answer.get();
        if (answered) {
            take("SN-0042");
        } else {
            unit.StopWaiting();
        }
        ASSERT_EQ(ask.wait_for(kPrompt), std::future_status::ready);
        const std::string why = ask.get();
        EXPECT_EQ(why.empty(), answered) << why;
        EXPECT_EQ(prompt.withdrawn, answered ? 0 : 1);
        if (answered) {
            EXPECT_EQ(serial, "SN-0042");
        } else {
            // An answer after the stop is taken by nobody.
            take("SN-late");
            EXPECT_EQ(serial, "SN-0042");
        }
    }
}

}  // namespace
}  // namespace vantrel::station
