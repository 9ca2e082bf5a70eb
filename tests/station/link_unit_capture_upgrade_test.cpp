// The window's unit in its capture and upgrade steps, with the link's inbox
// alone: the captures come from a taker of the test's, the upgrade's end and
// the port's loss as the reports the window's fan-out passes on. Each step
// runs on a thread of its own, as the plan's thread runs it, while the test
// answers or stops it.
#include <condition_variable>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "sequencer/link_inbox.h"
#include "station/link_unit.h"
#include "upgrade/upgrade_extension.h"

namespace vantrel::station {
namespace {

// Long enough never to run out in a test that answers, short enough for
// the one test that lets it run out.
constexpr int kAnswerMs = 2000;

// Keeps the capture asked for; the test answers it.
class HeldTaker final : public CaptureTaker {
  public:
    void Take(int depthIndex, int rateIndex, Taken taken) override {
        const std::lock_guard lock(mutex_);
        depthIndex_ = depthIndex;
        rateIndex_ = rateIndex;
        taken_ = std::move(taken);
        ++asked_;
        changed_.notify_all();
    }
    void Cancel() override {
        const std::lock_guard lock(mutex_);
        ++cancelled_;
        changed_.notify_all();
    }
    // Waits until the `n`th capture is asked for; its `taken`.
    Taken Asked(int n) {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(changed_.wait_for(lock, std::chrono::seconds(10), [&] { return asked_ >= n; }));
        return taken_;
    }
    bool WaitCancelled(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return cancelled_ >= n; });
    }
    std::pair<int, int> Indices() {
        const std::lock_guard lock(mutex_);
        return {depthIndex_, rateIndex_};
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Taken taken_;
    int depthIndex_ = -1;
    int rateIndex_ = -1;
    int asked_ = 0;
    int cancelled_ = 0;
};

TakenCapture Measured(double ch1PeakToPeak, double ch2PeakToPeak) {
    TakenCapture t;
    t.values.ch1[scope::Measurement::PeakToPeak] = scope::MeasuredValue::Of(ch1PeakToPeak);
    t.values.ch2[scope::Measurement::PeakToPeak] = scope::MeasuredValue::Of(ch2PeakToPeak);
    return t;
}

report::SerialStateChanged PortLost() {
    report::SerialStateChanged r;
    r.status.lost = true;
    return r;
}

class LinkUnitSteps : public ::testing::Test {
  protected:
    LinkUnitSteps() { unit.SetCaptureTaker(&taker); }

    std::future<std::string> CaptureOn(int channel) {
        return std::async(std::launch::async,
                          [this, channel] { return unit.Capture(channel, values); });
    }
    std::future<std::string> Upgrade() {
        return std::async(std::launch::async, [this] { return unit.Upgrade({1, 2, 3}); });
    }
    void UseUsb(bool batch = false) {
        LinkSettings s;
        s.commInterface = kUsbInterface;
        s.batchUpgrade = batch;
        inbox.Publish(s);
    }

    LinkInbox inbox;
    HeldTaker taker;
    upgrade::UpgradeExtension upgrade;
    LinkUnit unit{inbox, kAnswerMs};
    CaptureValues values;
};

TEST_F(LinkUnitSteps, ACaptureGivesTheMeasurementsOfItsChannelByName) {
    auto done = CaptureOn(2);
    taker.Asked(1)(Measured(1.0, 2.5));
    EXPECT_EQ(done.get(), "");
    EXPECT_EQ(taker.Indices(), std::make_pair(kCaptureDepthIndex, kCaptureRateIndex));
    // What could not be measured is absent.
    EXPECT_EQ(values, (CaptureValues{{"peak_to_peak_v", 2.5}}));
}

TEST_F(LinkUnitSteps, ACaptureEndsWithTheTakersReasonOrTheWaitsEnd) {
    {
        auto done = CaptureOn(1);
        TakenCapture failed;
        failed.why = "capturing: exception reply to 03H, code 2";
        taker.Asked(1)(failed);
        EXPECT_EQ(done.get(), failed.why);
    }
    {
        // A stop ends the wait, and the capture is given up.
        auto done = CaptureOn(1);
        taker.Asked(2);
        unit.StopWaiting();
        EXPECT_EQ(done.get(), "capturing: 已按“停止”：不再等待");
        EXPECT_TRUE(taker.WaitCancelled(1));
    }
}

TEST_F(LinkUnitSteps, APulledCableEndsTheCapture) {
    auto done = CaptureOn(1);
    taker.Asked(1);
    unit.Report(PortLost());
    EXPECT_EQ(done.get(), "capturing: 串口已断开");
    EXPECT_TRUE(unit.Gone());
    EXPECT_TRUE(taker.WaitCancelled(1));
}

TEST_F(LinkUnitSteps, ACaptureNotTakenInTimeFailsAndItsLateAnswerCountsForNoOther) {
    LinkUnit quick(inbox, 1000);
    quick.SetCaptureTaker(&taker);
    EXPECT_EQ(quick.Capture(1, values), "no capture in time");
    EXPECT_TRUE(taker.WaitCancelled(1));
    const CaptureTaker::Taken late = taker.Asked(1);

    // The one given up answers while the next waits: the next is not taken.
    auto next = std::async(std::launch::async, [&] { return quick.Capture(1, values); });
    taker.Asked(2);
    late(Measured(9.0, 9.0));
    EXPECT_EQ(next.get(), "no capture in time");
    EXPECT_TRUE(values.empty());
}

TEST_F(LinkUnitSteps, TheUpgradeNeedsUsbAndNoBatchUpgrade) {
    unit.SetUpgrade(&upgrade);
    LinkSettings network;
    network.commInterface = 0;
    inbox.Publish(network);
    EXPECT_EQ(unit.Upgrade({1}), "升级固件，需要选择USB通信接口");
    UseUsb(true);
    EXPECT_NE(unit.Upgrade({1}).find("批量自动升级"), std::string::npos);
}

// Whether the end comes before the step waits for it or after, the step
// ends the same way.
TEST_F(LinkUnitSteps, APulledCableEndsTheUpgrade) {
    unit.SetUpgrade(&upgrade);
    UseUsb();
    auto done = Upgrade();
    unit.Report(PortLost());
    EXPECT_EQ(done.get(), "串口已断开: the unit went away during the upgrade");
    EXPECT_TRUE(unit.Gone());
}

// Nothing reports an upgrade once the window has closed: a stop ends it.
TEST_F(LinkUnitSteps, AStopEndsTheUpgrade) {
    unit.SetUpgrade(&upgrade);
    UseUsb();
    auto done = Upgrade();
    unit.StopWaiting();
    EXPECT_EQ(done.get(), "upgrading: 已按“停止”：不再等待");
    EXPECT_FALSE(unit.Gone());
}

// "终止升级" pressed in the upgrade's group box ends the upgrade without a
// word: the step ends once the upgrade has said nothing for longer than its
// slowest phase (ten seconds).
TEST_F(LinkUnitSteps, AnUpgradeThatEndsWithoutAWordEndsTheStep) {
    unit.SetUpgrade(&upgrade);
    UseUsb();
    EXPECT_EQ(unit.Upgrade({1}), "the upgrade stopped without an end");
    EXPECT_FALSE(unit.Gone());
}

}  // namespace
}  // namespace vantrel::station
