// The firmware upgrade as sequencer steps 2000..2099: file information,
// sector erase, 512-byte file records, finish, reset, and in batch mode the
// wait for the cable to be pulled and the next unit to be plugged in.
//
// The machine never blocks and never touches a widget: it runs one step per
// call on the communication thread, sends through UpgradeLink, measures time
// with the link's clock and reports through UpgradeReporter.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include <QString>

#include "link/clock.h"
#include "upgrade/firmware_image.h"

namespace vantrel::upgrade {

// Step numbers. kStepStart is where "3.开始下载" puts the sequencer.
inline constexpr std::int32_t kStepStart = 2000;  // send the file information
inline constexpr std::int32_t kStepInfoWait = 2001;
inline constexpr std::int32_t kStepErase = 2002;  // erase one sector
inline constexpr std::int32_t kStepEraseWait = 2003;
inline constexpr std::int32_t kStepRecord = 2004;  // send one file record
inline constexpr std::int32_t kStepRecordWait = 2005;
inline constexpr std::int32_t kStepFinish = 2006;  // transfer finished
inline constexpr std::int32_t kStepFinishWait = 2007;
inline constexpr std::int32_t kStepReset = 2008;  // reset the instrument
inline constexpr std::int32_t kStepResetWait = 2009;
inline constexpr std::int32_t kStepAwaitRemoval = 2020;  // batch: next unit
inline constexpr std::int32_t kStepRemovalProbe = 2021;
inline constexpr std::int32_t kStepRemovalWait = 2022;
inline constexpr std::int32_t kStepAwaitPlugIn = 2023;
inline constexpr std::int32_t kStepReopenPort = 2024;
inline constexpr std::int32_t kStepPlugInProbe = 2025;
inline constexpr std::int32_t kStepPlugInWait = 2026;
inline constexpr std::int32_t kStepFailed = 2098;
inline constexpr std::int32_t kStepSucceeded = 2099;
inline constexpr std::int32_t kStepIdle = 0;

// Time limits of the waiting steps, in milliseconds.
inline constexpr Tick kInfoTimeout = 500;
inline constexpr Tick kEraseTimeout = 5000;
inline constexpr Tick kRecordTimeout = 1000;
inline constexpr Tick kFinishTimeout = 500;
inline constexpr Tick kResetTimeout = 200;
inline constexpr Tick kProbeTimeout = 100;

// The requests of the upgrade, as the link's builders send them: each
// records the request in flight and clears the reply flag.
class UpgradeLink {
  public:
    virtual ~UpgradeLink() = default;
    virtual void SendWriteRegisters(std::uint16_t reg, std::span<const std::uint16_t> words) = 0;
    virtual void SendWriteRegister(std::uint16_t reg, std::uint16_t value) = 0;
    virtual void SendReadRegisters(std::uint16_t reg, std::uint16_t count) = 0;
    virtual void SendWriteFileRecord(std::uint8_t lengthByte, std::uint16_t record,
                                     std::uint16_t areaLength,
                                     std::span<const std::uint8_t> data) = 0;
    // Set by the reply handler when the request in flight was acknowledged.
    virtual bool ReplyReceived() const = 0;
    // Closes the serial port and opens it again; false when it stays closed.
    virtual bool ReopenSerialPort() = 0;
    // A task queued while the upgrade ran is dropped at its end.
    virtual void DiscardQueuedTask() = 0;
    // "批量自动升级".
    virtual bool BatchMode() const = 0;
};

// What the page shows. Called on the thread that runs the steps.
class UpgradeReporter {
  public:
    virtual ~UpgradeReporter() = default;
    // On LabelUpgrade and as a line of the log.
    virtual void Show(const QString& text) = 0;
    // A line of the log only.
    virtual void Log(const QString& text) = 0;
    // On LabelUpgrade only.
    virtual void SetLabel(const QString& text) = 0;
    // After every acknowledged record: percent of the image acknowledged
    // (100 after the last record) and the seconds of "耗时：%d秒".
    virtual void Progress(int percent, int seconds) = 0;
    // One unit done: written (and reset, outside batch mode), or given up.
    virtual void UnitFinished(bool success) = 0;
};

// "进度：%d%%" on LabelUpgrade and "耗时：%d秒" on LabelUPDTime.
QString ProgressLabel(int percent);
QString ElapsedLabel(int seconds);
// "设备无应答": the file information went unanswered.
QString NoAnswerMessage();

class UpgradeMachine;

// One row of the sequencer's step table.
struct UpgradeStepRow {
    std::int32_t step;
    bool waitsForReply;
    void (UpgradeMachine::*run)(std::int32_t& seqStep);
};

class UpgradeMachine {
  public:
    UpgradeMachine(UpgradeLink& link, UpgradeReporter& reporter, const Clock& clock);

    // "3.开始下载": the image the next kStepStart sends; none sends nothing.
    void Prepare(SharedImage image) { image_ = std::move(image); }
    const FirmwareImage& Image() const;

    // Every step of the upgrade, in step order.
    static std::span<const UpgradeStepRow> Steps();
    static const UpgradeStepRow* FindStep(std::int32_t step);
    // Runs `seqStep` if it is an upgrade step and moves it; false otherwise.
    bool RunStep(std::int32_t& seqStep);
    // The link found the serial port gone at `seqStep`. While the probes wait
    // for the cable to be pulled, that is the answer they wait for; anywhere
    // else the upgrade pauses with the port and its time-outs take it on.
    void PortLost(std::int32_t& seqStep);

    // The steps, one function each.
    void Start(std::int32_t& seqStep);
    void InfoWait(std::int32_t& seqStep);
    void Erase(std::int32_t& seqStep);
    void EraseWait(std::int32_t& seqStep);
    void Record(std::int32_t& seqStep);
    void RecordWait(std::int32_t& seqStep);
    void Finish(std::int32_t& seqStep);
    void FinishWait(std::int32_t& seqStep);
    void Reset(std::int32_t& seqStep);
    void ResetWait(std::int32_t& seqStep);
    void AwaitRemoval(std::int32_t& seqStep);
    void RemovalProbe(std::int32_t& seqStep);
    void RemovalWait(std::int32_t& seqStep);
    void AwaitPlugIn(std::int32_t& seqStep);
    void ReopenPort(std::int32_t& seqStep);
    void PlugInProbe(std::int32_t& seqStep);
    void PlugInWait(std::int32_t& seqStep);
    void Failed(std::int32_t& seqStep);
    void Succeeded(std::int32_t& seqStep);

    std::uint32_t BlockIndex() const { return blockIndex_; }
    int RetryCount() const { return retryCount_; }

  private:
    // "耗时" counter: a one-second timer on from program start, cleared when
    // an upgrade starts, stopped after the last record and started again by
    // the next acknowledged record.
    class SecondsTimer {
      public:
        explicit SecondsTimer(const Clock& clock);
        void Clear();
        void Enable();
        void Disable();
        int Seconds() const;

      private:
        const Clock& clock_;
        bool enabled_ = true;
        Tick since_;
        Tick stoppedMs_ = 0;
    };

    bool TimedOut(Tick limit) const;
    // Back to idle, or on to the next unit in batch mode.
    void End(std::int32_t& seqStep);

    UpgradeLink& link_;
    UpgradeReporter& report_;
    const Clock& clock_;
    SharedImage image_;
    SecondsTimer timer_;
    Tick upgradeTick_ = 0;
    int retryCount_ = 0;
    std::uint32_t sectorIndex_ = 0;
    std::uint32_t blockIndex_ = 0;
};

}  // namespace vantrel::upgrade
