#include "upgrade/upgrade_machine.h"

#include <algorithm>
#include <array>

#include <QCoreApplication>

#include "registers/register_map.h"

namespace vantrel::upgrade {
namespace {

// Failures each phase tolerates before the upgrade ends.
constexpr int kEraseAttempts = 3;      // over the whole erase phase
constexpr int kRetriesPerRequest = 2;  // a record, the finish, the reset
constexpr int kRemovalTimeouts = 3;    // the third means the cable is out
constexpr int kPlugInTimeouts = 10;    // then the port is opened anew

using M = UpgradeMachine;
constexpr std::array<UpgradeStepRow, 19> kSteps{{
    {kStepStart, false, &M::Start},
    {kStepInfoWait, true, &M::InfoWait},
    {kStepErase, false, &M::Erase},
    {kStepEraseWait, true, &M::EraseWait},
    {kStepRecord, false, &M::Record},
    {kStepRecordWait, true, &M::RecordWait},
    {kStepFinish, false, &M::Finish},
    {kStepFinishWait, true, &M::FinishWait},
    {kStepReset, false, &M::Reset},
    {kStepResetWait, true, &M::ResetWait},
    {kStepAwaitRemoval, false, &M::AwaitRemoval},
    {kStepRemovalProbe, false, &M::RemovalProbe},
    {kStepRemovalWait, true, &M::RemovalWait},
    {kStepAwaitPlugIn, false, &M::AwaitPlugIn},
    {kStepReopenPort, false, &M::ReopenPort},
    {kStepPlugInProbe, false, &M::PlugInProbe},
    {kStepPlugInWait, true, &M::PlugInWait},
    {kStepFailed, false, &M::Failed},
    {kStepSucceeded, false, &M::Succeeded},
}};

}  // namespace

QString ProgressLabel(int percent) {
    return QCoreApplication::translate("Upgrade", "进度：%1%").arg(percent);
}

QString ElapsedLabel(int seconds) {
    return QCoreApplication::translate("Upgrade", "耗时：%1秒").arg(seconds);
}

QString NoAnswerMessage() {
    return QCoreApplication::translate("Upgrade", "设备无应答");
}

UpgradeMachine::SecondsTimer::SecondsTimer(const Clock& clock)
    : clock_(clock), since_(clock.TickNow()) {}

void UpgradeMachine::SecondsTimer::Clear() {
    since_ = clock_.TickNow();
    stoppedMs_ = 0;
}

void UpgradeMachine::SecondsTimer::Enable() {
    if (!enabled_) {
        enabled_ = true;
        // Carry on from the seconds already counted.
        since_ = clock_.TickNow() - stoppedMs_;
    }
}

void UpgradeMachine::SecondsTimer::Disable() {
    if (enabled_) {
        stoppedMs_ = ElapsedSince(since_, clock_.TickNow());
        enabled_ = false;
    }
}

int UpgradeMachine::SecondsTimer::Seconds() const {
    const Tick ms = enabled_ ? ElapsedSince(since_, clock_.TickNow()) : stoppedMs_;
    return static_cast<int>(ms / 1000);
}

UpgradeMachine::UpgradeMachine(UpgradeLink& link, UpgradeReporter& reporter, const Clock& clock)
    : link_(link), report_(reporter), clock_(clock), timer_(clock) {}

const FirmwareImage& UpgradeMachine::Image() const {
    static const FirmwareImage none;
    return image_ ? *image_ : none;
}

std::span<const UpgradeStepRow> UpgradeMachine::Steps() {
    return kSteps;
}

const UpgradeStepRow* UpgradeMachine::FindStep(std::int32_t step) {
    const auto it = std::find_if(kSteps.begin(), kSteps.end(),
                                 [step](const UpgradeStepRow& row) { return row.step == step; });
    return it == kSteps.end() ? nullptr : &*it;
}

bool UpgradeMachine::RunStep(std::int32_t& seqStep) {
    const UpgradeStepRow* row = FindStep(seqStep);
    if (row == nullptr) {
        return false;
    }
    (this->*row->run)(seqStep);
    return true;
}

void UpgradeMachine::PortLost(std::int32_t& seqStep) {
    if (seqStep >= kStepAwaitRemoval && seqStep <= kStepRemovalWait) {
        report_.Show(QCoreApplication::translate("Upgrade", "-USB线已经移除"));
        seqStep = kStepAwaitPlugIn;
    }
}

bool UpgradeMachine::TimedOut(Tick limit) const {
    return ElapsedSince(upgradeTick_, clock_.TickNow()) > limit;
}

// A waiting step whose time ran out ignores a reply that came too late: the
// request is sent again (or the phase given up), so every acknowledgement
// counted belongs to the request just sent.

void UpgradeMachine::Start(std::int32_t& seqStep) {
    blockIndex_ = 0;
    if (Image().Empty()) {
        report_.SetLabel(QCoreApplication::translate("Upgrade", "请打开文件！"));
        seqStep = kStepIdle;
        return;
    }
    report_.Log(QCoreApplication::translate("Upgrade", "程序文件名:%1").arg(Image().fileName));
    link_.SendWriteRegisters(reg::kFirmwareInfo, FileInfoWords(Image().Size()));
    timer_.Clear();
    report_.Show(QCoreApplication::translate("Upgrade", "1.传送文件信息"));
    upgradeTick_ = clock_.TickNow();
    seqStep = kStepInfoWait;
}

void UpgradeMachine::InfoWait(std::int32_t& seqStep) {
    if (TimedOut(kInfoTimeout)) {
        report_.Show(NoAnswerMessage());
        seqStep = kStepFailed;
    } else if (link_.ReplyReceived()) {
        report_.Show(QCoreApplication::translate("Upgrade", " -- 文件信息传送OK"));
        seqStep = kStepErase;
        sectorIndex_ = 0;
        report_.Log(QCoreApplication::translate("Upgrade", "2.开始擦除Flash"));
        retryCount_ = 0;
    }
}

void UpgradeMachine::Erase(std::int32_t& seqStep) {
    link_.SendWriteRegister(reg::kEraseSector, static_cast<std::uint16_t>(sectorIndex_));
    upgradeTick_ = clock_.TickNow();
    seqStep = kStepEraseWait;
}

void UpgradeMachine::EraseWait(std::int32_t& seqStep) {
    if (TimedOut(kEraseTimeout)) {
        report_.Log(QCoreApplication::translate("Upgrade", " --擦除失败, %1").arg(sectorIndex_));
        ++retryCount_;
        seqStep = retryCount_ < kEraseAttempts ? kStepErase : kStepFailed;
    } else if (link_.ReplyReceived()) {
        report_.Log(
            QCoreApplication::translate("Upgrade", " --擦除扇区成功, %1").arg(sectorIndex_));
        ++sectorIndex_;
        if (sectorIndex_ < SectorCount(Image().Size())) {
            seqStep = kStepErase;
        } else {
            seqStep = kStepRecord;
            retryCount_ = 0;
            report_.Log(QCoreApplication::translate("Upgrade", "3.开始传输程序文件..."));
        }
    }
}

void UpgradeMachine::Record(std::int32_t& seqStep) {
    const auto record = static_cast<std::uint16_t>(blockIndex_);
    link_.SendWriteFileRecord(kRecordLengthByte, record, kRecordSize, RecordData(Image(), record));
    upgradeTick_ = clock_.TickNow();
    seqStep = kStepRecordWait;
}

void UpgradeMachine::RecordWait(std::int32_t& seqStep) {
    if (TimedOut(kRecordTimeout)) {
        report_.Show(QCoreApplication::translate("Upgrade", " --应答超时"));
        ++retryCount_;
        if (retryCount_ > kRetriesPerRequest) {
            report_.Show(QCoreApplication::translate("Upgrade", " --程序写入异常"));
            seqStep = kStepFailed;
        } else {
            seqStep = kStepRecord;
        }
        return;
    }
    if (!link_.ReplyReceived()) {
        return;
    }
    ++blockIndex_;
    retryCount_ = 0;
    if (blockIndex_ > LastRecord(Image().Size())) {
        timer_.Disable();
        seqStep = kStepFinish;
    } else {
        timer_.Enable();
        seqStep = kStepRecord;
    }
    report_.Progress(ProgressPercent(blockIndex_, Image().Size()), timer_.Seconds());
}

void UpgradeMachine::Finish(std::int32_t& seqStep) {
    link_.SendWriteRegister(reg::kProgramEnd, 1);
    upgradeTick_ = clock_.TickNow();
    seqStep = kStepFinishWait;
}

void UpgradeMachine::FinishWait(std::int32_t& seqStep) {
    if (TimedOut(kFinishTimeout)) {
        ++retryCount_;
        if (retryCount_ > kRetriesPerRequest) {
            report_.Log(QCoreApplication::translate("Upgrade", "程序写入异常"));
            seqStep = kStepFailed;
        } else {
            seqStep = kStepFinish;
        }
        return;
    }
    if (!link_.ReplyReceived()) {
        return;
    }
    report_.Log(QCoreApplication::translate("Upgrade", "4.程序传输完成"));
    retryCount_ = 0;
    if (link_.BatchMode()) {
        // The next unit waits; this one is not reset.
        report_.UnitFinished(true);
        seqStep = kStepAwaitRemoval;
    } else {
        seqStep = kStepReset;
    }
}

void UpgradeMachine::Reset(std::int32_t& seqStep) {
    link_.SendWriteRegister(reg::kCpuControl, reg::kCpuReset);
    upgradeTick_ = clock_.TickNow();
    seqStep = kStepResetWait;
}

void UpgradeMachine::ResetWait(std::int32_t& seqStep) {
    if (TimedOut(kResetTimeout)) {
        ++retryCount_;
        if (retryCount_ > kRetriesPerRequest) {
            report_.Show(QCoreApplication::translate("Upgrade", "复位失败"));
            seqStep = kStepFailed;
        } else {
            seqStep = kStepReset;
        }
        return;
    }
    if (link_.ReplyReceived()) {
        report_.Show(QCoreApplication::translate("Upgrade", "5.升级成功，已复位"));
        seqStep = kStepSucceeded;
    }
}

void UpgradeMachine::Failed(std::int32_t& seqStep) {
    report_.UnitFinished(false);
    End(seqStep);
}

void UpgradeMachine::Succeeded(std::int32_t& seqStep) {
    report_.UnitFinished(true);
    End(seqStep);
}

void UpgradeMachine::End(std::int32_t& seqStep) {
    if (link_.BatchMode()) {
        seqStep = kStepAwaitRemoval;
    } else {
        seqStep = kStepIdle;
        link_.DiscardQueuedTask();
    }
}

void UpgradeMachine::AwaitRemoval(std::int32_t& seqStep) {
    report_.Show(QCoreApplication::translate("Upgrade", "6.等待USB线移除"));
    seqStep = kStepRemovalProbe;
    retryCount_ = 0;
}

void UpgradeMachine::RemovalProbe(std::int32_t& seqStep) {
    link_.SendReadRegisters(reg::kPresenceProbe, 1);
    upgradeTick_ = clock_.TickNow();
    seqStep = kStepRemovalWait;
}

void UpgradeMachine::RemovalWait(std::int32_t& seqStep) {
    // Replies do not clear the count: only time-outs since the last
    // clearing tell that the cable is out.
    if (TimedOut(kProbeTimeout)) {
        ++retryCount_;
        if (retryCount_ >= kRemovalTimeouts) {
            report_.Show(QCoreApplication::translate("Upgrade", "-USB线已经移除"));
            seqStep = kStepAwaitPlugIn;
        } else {
            seqStep = kStepRemovalProbe;
        }
        return;
    }
    if (link_.ReplyReceived()) {
        seqStep = kStepRemovalProbe;
    }
}

void UpgradeMachine::AwaitPlugIn(std::int32_t& seqStep) {
    report_.Show(QCoreApplication::translate("Upgrade", "7.等待USB线插上"));
    seqStep = kStepReopenPort;
    retryCount_ = 0;
}

void UpgradeMachine::ReopenPort(std::int32_t& seqStep) {
    // A port that stays closed pauses the link; this step runs again once
    // the communication loop has it open.
    if (!link_.ReopenSerialPort()) {
        return;
    }
    seqStep = kStepPlugInProbe;
    retryCount_ = 0;
}

void UpgradeMachine::PlugInProbe(std::int32_t& seqStep) {
    link_.SendReadRegisters(reg::kPresenceProbe, 1);
    upgradeTick_ = clock_.TickNow();
    seqStep = kStepPlugInWait;
}

void UpgradeMachine::PlugInWait(std::int32_t& seqStep) {
    if (TimedOut(kProbeTimeout)) {
        ++retryCount_;
        if (retryCount_ >= kPlugInTimeouts) {
            if (link_.BatchMode()) {
                seqStep = kStepReopenPort;
            } else {
                seqStep = kStepIdle;
                link_.DiscardQueuedTask();
            }
        } else {
            seqStep = kStepPlugInProbe;
        }
        return;
    }
    if (link_.ReplyReceived()) {
        // The unit now connected gets the same image.
        seqStep = kStepStart;
    }
}

}  // namespace vantrel::upgrade
