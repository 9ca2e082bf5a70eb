// The unit under test as the window reaches it: over the window's own link,
// the one its pages use. The plan's thread queues tasks in the link's inbox
// and waits for their answers, which reach it as reports on the main
// thread; it never touches a widget. Only one unit is connected at a time,
// so this is both the unit and the source that waits for the next one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "readings/live_readings.h"
#include "reports/link_events.h"
#include "station/capture_taker.h"
#include "station/unit.h"
#include "station/unit_source.h"

namespace vantrel {
class LinkInbox;
}
namespace vantrel::upgrade {
class UpgradeExtension;
}

namespace vantrel::station {

class LinkUnit final : public Unit, public UnitSource, public LinkEvents {
  public:
    // `inbox` must outlive this. `answerMs` bounds the wait for each answer.
    explicit LinkUnit(LinkInbox& inbox, int answerMs = kAnswerMs);

    // The link's reports, from the window's fan-out on the main thread.
    void Report(const LinkReport& report) override;

    // The window's parts the capture and upgrade steps go through; without
    // them those steps fail. Set before a line runs; they must outlive it.
    void SetCaptureTaker(CaptureTaker* taker) { captureTaker_ = taker; }
    void SetUpgrade(upgrade::UpgradeExtension* upgrade) { upgrade_ = upgrade; }
    // The upgrade's reports, for the window's fan-out beside this unit.
    LinkEvents& UpgradeReports() { return upgradeReports_; }

    Unit* Next(const std::atomic<bool>& stop) override;
    void StopWaiting() override;

    std::string ReadDevice(DeviceInfo& info) override;
    std::string AskSerial(std::string& serial) override;
    std::string Upgrade(const std::vector<std::uint8_t>& image) override;
    std::string ReadCalib(CalibTable& table) override;
    std::string WriteCalib(const CalibTable& table) override;
    std::string SetOutput(const OutputSetting& setting) override;
    std::string Settle(int ms) override;
    std::string Read(Readings& readings) override;
    std::string Capture(int channel, CaptureValues& values) override;
    std::string WriteGpio(std::uint16_t pattern) override;
    std::string ReadGpio(std::uint16_t& pattern) override;
    std::string RunLua(const std::string& command, int waitMs, std::string& printed) override;
    bool Gone() const override;

    static constexpr int kAnswerMs = 3000;

  private:
    // What the link reported since the last exchange began; under mutex_.
    struct Got {
        std::optional<std::uint16_t> readRegister;
        std::vector<std::uint8_t> readData;
        std::optional<readings::GpioMeterBlock> gpioMeter;
        std::optional<readings::AdcValues> adc;
        bool acked = false;
        std::optional<std::pair<std::uint8_t, std::uint8_t>> exception;  // function, code
        bool unanswered = false;  // a task of ours was given up
    };
    enum class Expect { Read, Write };

    // Queues one task with `queue` and waits for its answer, `waitMs` at
    // most (0: the unit's answer time): the read of `reg`, or the
    // acknowledgement of the write of `reg` by `function`.
    std::string Exchange(Expect expect, std::uint8_t function, std::uint16_t reg,
                         std::int32_t taskCode, const std::function<bool()>& queue,
                         const std::string& doing, int waitMs = 0);
    std::string ReadBlock(std::uint16_t reg, std::uint16_t count, std::vector<std::uint8_t>& data);
    std::string WriteOne(std::uint16_t reg, std::uint16_t value);
    std::string WriteBlock(std::uint16_t reg, std::span<const std::uint16_t> words);
    // Waits `ms`, or less when StopWaiting is called; false then.
    bool Pause(int ms);
    // After the reset that ends an upgrade: waits, within the answer time,
    // until the unit answers again.
    bool AwaitAnswer();

    // Follows the upgrade's reports for Upgrade.
    class UpgradeFollower final : public LinkEvents {
      public:
        explicit UpgradeFollower(LinkUnit& unit) : unit_(unit) {}
        void Report(const LinkReport& report) override;

      private:
        LinkUnit& unit_;
    };

    LinkInbox& inbox_;
    const int answerMs_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Got got_;
    Expect expect_ = Expect::Read;
    std::uint8_t expectFunction_ = 0;
    std::uint16_t expectReg_ = 0;
    std::int32_t expectTask_ = 0;
    bool portLost_ = false;     // the serial port closed since the last unit
    int portChanges_ = 0;       // serial port reports so far
    bool stopWaiting_ = false;  // Next gives up its wait
    bool firstUnit_ = true;     // plan's thread only

    CaptureTaker* captureTaker_ = nullptr;
    upgrade::UpgradeExtension* upgrade_ = nullptr;
    // The number of the capture asked for last, and what came of it; under
    // mutex_.
    std::uint64_t captureAsked_ = 0;
    std::optional<TakenCapture> captureTaken_;
    // While an upgrade step runs: whether it is followed, the upgrade's
    // reports so far and how it ended once reported; under mutex_.
    bool followUpgrade_ = false;
    int upgradeReportCount_ = 0;
    std::optional<bool> upgradeSucceeded_;
    UpgradeFollower upgradeReports_{*this};
};

}  // namespace vantrel::station
