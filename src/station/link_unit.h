// The unit under test as the window reaches it: over the window's own link,
// the one its pages use. The plan's thread queues tasks in the link's inbox
// and waits for their answers, which reach it as reports on the main
// thread; it never touches a widget. Only one unit is connected at a time,
// so this is both the unit and the source that waits for the next one.
// "停止" (StopWaiting) ends any wait at once: the answer of an exchange,
// the operator's serial number, a settle time, Lua output.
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

#include <QByteArray>

#include "readings/live_readings.h"
#include "reports/link_events.h"
#include "station/capture_taker.h"
#include "station/lua_output.h"
#include "station/serial_prompt.h"
#include "station/unit.h"
#include "station/unit_source.h"

namespace vantrel {
class LinkInbox;
}
namespace vantrel::upgrade {
class UpgradeExtension;
}

namespace vantrel::station {

class LinkUnit final : public Unit, public UnitSource, public LinkEvents, public LuaOutputSink {
  public:
    // `inbox` must outlive this. `answerMs` bounds the wait for each answer.
    explicit LinkUnit(LinkInbox& inbox, int answerMs = kAnswerMs);

    // Where the operator is asked for serial numbers, and the window's
    // listener of Lua output; a step that needs one that is not given
    // fails. Set while no line runs; both must outlive this.
    void SetWindowParts(SerialPrompt* prompt, LuaListener* listener);

    // The link's reports, from the window's fan-out on the main thread.
    void Report(const LinkReport& report) override;
    // What the Lua listener received, on the main thread.
    void LuaPrinted(QByteArrayView datagram) override;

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
    // What answers an exchange: the read of `reg`, or the acknowledgement
    // of its write by `function`; a 06H acknowledgement echoes the value
    // too, so that a late one for an earlier write of the register (a wait
    // a stop cut short) is not taken for this one's.
    struct Awaited {
        Expect expect = Expect::Read;
        std::uint8_t function = 0;
        std::uint16_t reg = 0;
        std::int32_t taskCode = 0;  // the task that carries it
        std::optional<std::uint16_t> value;
    };

    // Queues one task with `queue` and waits for its answer, `waitMs` at
    // most (0: the unit's answer time). A stop ends the wait unless
    // `stoppable` is false.
    std::string Exchange(const Awaited& awaited, const std::function<bool()>& queue,
                         const std::string& doing, int waitMs = 0, bool stoppable = true);
    std::string ReadBlock(std::uint16_t reg, std::uint16_t count, std::vector<std::uint8_t>& data);
    std::string WriteOne(std::uint16_t reg, std::uint16_t value, bool stoppable = true);
    std::string WriteBlock(std::uint16_t reg, std::span<const std::uint16_t> words);
    // Waits `ms`, or less when StopWaiting is called; false then.
    bool Pause(int ms);
    // One short look whether a unit answers. It reads the versions alone: a
    // read of the whole device record is taken by the window for a scan's
    // answer and listed.
    bool Answers();
    // Between looks for a unit, and the longest each look is waited for.
    static constexpr int kProbeEveryMs = 200;
    static constexpr int kProbeLimitMs = 500;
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
    bool Stopping() const;
    // What a wait a stop ended says.
    static std::string StoppedText();
    // Opens the window's Lua listener and collects what it receives from
    // now on; the reason when it cannot.
    std::string ListenForLua();

    LinkInbox& inbox_;
    const int answerMs_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Got got_;
    Awaited awaited_;
    bool portLost_ = false;     // the serial port closed since the last unit
    int portChanges_ = 0;       // serial port reports so far
    bool stopWaiting_ = false;  // every wait gives up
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
    SerialPrompt* prompt_ = nullptr;
    LuaListener* luaListener_ = nullptr;
    // The operator's answer while a serial number is asked for.
    bool askingSerial_ = false;
    std::optional<std::string> serial_;
    // The listener's answer while it is being opened, then what it received
    // while a Lua command runs.
    bool openingListener_ = false;
    std::optional<std::string> listenerOpened_;
    bool collectingLua_ = false;
    QByteArray luaPrinted_;
};

}  // namespace vantrel::station
