// The firmware upgrade on the communication thread: UpgradeMachine as an
// extension of the sequencer. Its requests go out through the link's
// builders, its reports through the link's events; the main thread hands
// it an image and a start, or a stop, from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "reports/link_events.h"
#include "sequencer/sequencer.h"
#include "transport/wakeup.h"
#include "upgrade/upgrade_machine.h"

namespace vantrel::upgrade {

// Read the unit's CPU id before its file information (the command line's
// result lines name each unit); the desktop program does not.
inline constexpr std::int32_t kStepIdentify = 2010;
inline constexpr std::int32_t kStepIdentifyWait = 2011;
inline constexpr Tick kIdentifyTimeout = 200;

class UpgradeExtension final : public SequencerExtension,
                               private UpgradeLink,
                               private UpgradeReporter {
  public:
    explicit UpgradeExtension(bool identifyUnits = false) : identify_(identifyUnits) {}

    // Any thread. "3.开始下载": the upgrade of `image` starts at the next
    // step of the sequencer, whatever it was doing; a loop waiting for
    // input is woken for it. A start or a stop not yet taken is replaced.
    void Start(SharedImage image);
    // "终止升级": the sequencer goes idle at its next step.
    void Stop();

    std::span<const StepRow> Steps() const override;
    void Attach(const ExtensionLink& link) override;
    void Detach() override;
    void BeforeStep(LinkState& s, const LinkSettings& settings) override;
    void RunStep(LinkState& s) override;
    void PortLost(LinkState& s) override;

  private:
    enum class Command { None, Start, Stop };

    void SendWriteRegisters(std::uint16_t reg, std::span<const std::uint16_t> words) override;
    void SendWriteRegister(std::uint16_t reg, std::uint16_t value) override;
    void SendReadRegisters(std::uint16_t reg, std::uint16_t count) override;
    void SendWriteFileRecord(std::uint8_t lengthByte, std::uint16_t record,
                             std::uint16_t areaLength, std::span<const std::uint8_t> data) override;
    bool ReplyReceived() const override;
    bool ReopenSerialPort() override;
    void DiscardQueuedTask() override;
    bool BatchMode() const override;

    void Show(const QString& text) override;
    void Log(const QString& text) override;
    void SetLabel(const QString& text) override;
    void Progress(int percent, int seconds) override;
    void UnitFinished(bool success) override;
    void ForgetShownProgress();
    // Ends the wait of the loop attached, if any, so that a start or a stop
    // does not wait for the loop's next tick.
    void WakeLoop();

    void Identify(std::int32_t& seqStep);
    void IdentifyWait(std::int32_t& seqStep);

    const bool identify_;

    // Handed over by the main thread.
    std::mutex mutex_;
    Command command_ = Command::None;
    SharedImage handed_;
    // The attached loop's wake-up, held under its own lock so that the loop
    // can end while a start is being handed over.
    std::mutex wakeMutex_;
    Wakeup* wake_ = nullptr;

    // Communication thread only.
    std::optional<ExtensionLink> link_;
    std::optional<UpgradeMachine> machine_;
    LinkState* state_ = nullptr;
    bool batch_ = false;
    Tick unitStart_ = 0;
    Tick identifyTick_ = 0;
    QString cpuId_;
    int shownPercent_ = -1;
    int shownSeconds_ = -1;
};

}  // namespace vantrel::upgrade
