// The core's link against the simulator whose serial cable is pulled and
// plugged in again: what was queued meanwhile reaches it in its order, and
// the captures go on, with the batch box ticked too.
#include <signal.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <mutex>
#include <thread>
#include <tuple>

#include "link/link_thread.h"
#include "registers/register_map.h"
#include "sim_link.h"
#include "sim_process.h"

namespace vantrel::sim::test {
namespace {

using Ack = std::tuple<std::uint8_t, std::uint16_t, std::uint16_t>;  // function, register, value

// Report and every getter take the same mutex, so reports may arrive on another thread while the
// test polls. The getters hand out copies, so nothing they return depends on the lock afterwards.
class Events final : public LinkEvents {
  public:
    void Report(const LinkReport& report) override {
        const std::lock_guard lock(mutex_);
        TakeReport(
            report,
            [this](const report::WriteAcknowledged& r) {
                acks_.emplace_back(r.function, r.reg, r.value);
            },
            [this](const report::SerialStateChanged& r) {
                // open_ follows the latest status, while lost_ latches: a report with lost set,
                // followed by one without it, leaves lost_ true. A test that polls too late to see
                // the loss itself still learns of it.
                open_ = r.status.open;
                lost_ = lost_ || r.status.lost;
            },
            [this](const report::CaptureReady&) { ++captures_; });
    }
    // Acknowledgements of the calibration registers, in the order they came.
    std::vector<Ack> CalibAcks() const {
        const std::lock_guard lock(mutex_);
        std::vector<Ack> out;
        for (const Ack& a : acks_) {
            // Both bounds are inclusive. Acknowledgements of other registers stay in acks_ but are
            // left out here, so the result can be compared with an exact list.
            if (std::get<1>(a) >= reg::kCalibCommand && std::get<1>(a) <= reg::kCalibLast) {
                out.push_back(a);
            }
        }
        return out;
    }
    bool Open() const {
        const std::lock_guard lock(mutex_);
        return open_;
    }
    // Once the link has reported the port gone.
    bool WasLost() const {
        const std::lock_guard lock(mutex_);
        return lost_;
    }
    int Captures() const {
        const std::lock_guard lock(mutex_);
        return captures_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Ack> acks_;
    bool open_ = false;
    bool lost_ = false;
    int captures_ = 0;
};

// The members are declared in the order they depend on each other: sim is given a path in dir, and
// link refers to events. The destructor stops the link first, while all of them still exist.
struct PulledCable : ::testing::Test {
    PulledCable()
        : sim({"--udp", "127.0.0.1:0", "--serial-link", dir.Path("tty"), "--unplug-ms", "1500"}) {}
    ~PulledCable() override { link.Stop(); }

    // Starts the link on the simulator's pseudo-terminal; `batch` ticks
    // "批量自动升级" (no upgrade runs).
    void Connect(bool batch) {
        ASSERT_TRUE(sim.Ready());
        settings = AimAtSimulator(link, sim, true);
        settings.batchUpgrade = batch;
        settings.serial.portName = QString::fromStdString(sim.SerialPath());
        // Published before Start, so the settings with the simulator's port name are already in
        // the inbox when the link begins to run.
        link.Inbox().Publish(settings);
        link.Start();
        ASSERT_TRUE(WaitFor([&] { return events.Open(); }));
    }
    // Pulls the cable and waits until the link has noticed.
    void Unplug() {
        sim.Signal(SIGUSR1);
        ASSERT_TRUE(sim.WaitForLine("serial unplugged"));
        // The simulator's line shows that the cable is out, this wait that the link knows it. What
        // a test queues after Unplug is therefore queued after the loss was reported.
        ASSERT_TRUE(WaitFor([&] { return events.WasLost(); }));
    }

    TempDir dir;
    SimProcess sim;
    Events events;
    Link link{events};
    LinkSettings settings;
};

TEST_F(PulledCable, CalibrationWritesQueuedMeanwhileArriveInTheirOrder) {
    Connect(false);
    Unplug();
    const std::uint16_t point[] = {0x3F80, 0x0000, 0x0000, 0x0000};
    // The command register is written twice with the table in between, so the expected list would
    // not match if the writes were reordered or the two commands merged.
    ASSERT_TRUE(link.Inbox().QueueWriteRegister(reg::kCalibCommand, reg::kCalibOn));
    ASSERT_TRUE(link.Inbox().QueueWriteRegisters(reg::kCalibTable, point));
    ASSERT_TRUE(link.Inbox().QueueWriteRegister(reg::kCalibCommand, reg::kCalibOff));
    ASSERT_TRUE(sim.WaitForLine("serial plugged"));
    ASSERT_TRUE(WaitFor([&] { return events.CalibAcks().size() >= 3; }, 10s))
        << events.CalibAcks().size() << " acknowledged";
    // A single write is acknowledged with its value, a multiple write with the number of
    // registers, here the 4 entries of point.
    const std::vector<Ack> expected{{reg::kFnWriteSingle, reg::kCalibCommand, reg::kCalibOn},
                                    {reg::kFnWriteMultiple, reg::kCalibTable, 4},
                                    {reg::kFnWriteSingle, reg::kCalibCommand, reg::kCalibOff}};
    EXPECT_EQ(events.CalibAcks(), expected);
}

TEST_F(PulledCable, CapturesResumeWithTheBatchBoxTicked) {
    Connect(true);
    settings.autoRefresh = true;
    link.Inbox().Publish(settings);
    // Each poll also clears a finished wave, as a reader would. The count never falls, so
    // captured(2) holds as well when more than two have come.
    const auto captured = [&](int n) {
        return WaitFor([&] {
            if (link.Capture().WaveReady()) {
                link.Capture().ClearWaveReady();
            }
            return events.Captures() >= n;
        });
    };
    ASSERT_TRUE(captured(2));
    Unplug();
    ASSERT_TRUE(sim.WaitForLine("serial plugged"));
    // Counted from here, so earlier captures do not help: with 4 before, the wait is for 6.
    const int before = events.Captures();
    EXPECT_TRUE(captured(before + 2)) << "captures: " << events.Captures();
    EXPECT_TRUE(events.Open());
}

}  // namespace
}  // namespace vantrel::sim::test
