#include "upgrade/upgrade_extension.h"

#include <utility>
#include <vector>

#include "discovery/scan_list.h"
#include "link/reply_handler.h"
#include "registers/register_map.h"

namespace vantrel::upgrade {
namespace {

// The machine's rows plus the identification's. None is a quiet point, so a
// frame sent at once waits for the upgrade's end and never takes its reply.
std::vector<StepRow> MakeRows() {
    std::vector<StepRow> rows;
    for (const UpgradeStepRow& machineRow : UpgradeMachine::Steps()) {
        rows.push_back(StepRow{machineRow.step, machineRow.waitsForReply, false});
    }
    rows.push_back(StepRow{kStepIdentify, false, false});
    rows.push_back(StepRow{kStepIdentifyWait, true, false});
    return rows;
}

}  // namespace

void UpgradeExtension::Start(SharedImage image) {
    {
        std::lock_guard lock(mutex_);
        handed_ = std::move(image);
        command_ = Command::Start;
    }
    WakeLoop();
}

void UpgradeExtension::Stop() {
    {
        std::lock_guard lock(mutex_);
        command_ = Command::Stop;
    }
    WakeLoop();
}

void UpgradeExtension::WakeLoop() {
    // After the command's lock is let go: the loop only tries that lock, so
    // woken while it is held it would sleep again until its next tick.
    std::lock_guard lock(wakeMutex_);
    if (wake_ != nullptr) {
        wake_->Signal();
    }
}

std::span<const StepRow> UpgradeExtension::Steps() const {
    static const std::vector<StepRow> rows = MakeRows();
    return rows;
}

void UpgradeExtension::Attach(const ExtensionLink& link) {
    link_.emplace(link);
    UpgradeLink& sends = *this;
    UpgradeReporter& reports = *this;
    machine_.emplace(sends, reports, link.clock);
    std::lock_guard lock(wakeMutex_);
    wake_ = &link.inbox.WakeSignal();
}

void UpgradeExtension::Detach() {
    std::lock_guard lock(wakeMutex_);
    wake_ = nullptr;
}

void UpgradeExtension::BeforeStep(LinkState& s, const LinkSettings& settings) {
    state_ = &s;
    batch_ = settings.batchUpgrade;
    Command command = Command::None;
    {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock() || command_ == Command::None) {
            return;  // a hand-over under way is taken at the next step
        }
        command = std::exchange(command_, Command::None);
        if (command == Command::Start) {
            machine_->Prepare(std::move(handed_));
        }
    }
    if (command == Command::Start) {
        s.SeqStep = identify_ ? kStepIdentify : kStepStart;
        unitStart_ = link_->clock.TickNow();
    } else {
        s.SeqStep = kStepIdle;
    }
}

void UpgradeExtension::RunStep(LinkState& s) {
    state_ = &s;
    const std::int32_t before = s.SeqStep;
    if (before == kStepIdentify) {
        Identify(s.SeqStep);
        return;
    }
    if (before == kStepIdentifyWait) {
        IdentifyWait(s.SeqStep);
        return;
    }
    machine_->RunStep(s.SeqStep);
    if (before == kStepPlugInWait && s.SeqStep == kStepStart) {
        // The next unit of a batch: its own time, and its own id first.
        unitStart_ = link_->clock.TickNow();
        if (identify_) {
            s.SeqStep = kStepIdentify;
        }
    }
}

void UpgradeExtension::PortLost(LinkState& s) {
    machine_->PortLost(s.SeqStep);
}

void UpgradeExtension::Identify(std::int32_t& seqStep) {
    link_->replies.Devices().Clear();
    cpuId_.clear();
    link_->sender.SendReadRegisters(reg::kDeviceRecord, reg::kDeviceRecordCount);
    identifyTick_ = link_->clock.TickNow();
    seqStep = kStepIdentifyWait;
}

void UpgradeExtension::IdentifyWait(std::int32_t& seqStep) {
    if (state_->ReplyReceived && link_->replies.Devices().Count() > 0) {
        cpuId_ = discovery::DeviceDetailTexts(link_->replies.Devices()[0]).cpuId;
        seqStep = kStepStart;
    } else if (ElapsedSince(identifyTick_, link_->clock.TickNow()) > kIdentifyTimeout) {
        // An unnamed unit is still upgraded; the information step finds out
        // whether anyone is there.
        seqStep = kStepStart;
    }
}

void UpgradeExtension::SendWriteRegisters(std::uint16_t reg, std::span<const std::uint16_t> words) {
    link_->sender.SendWriteRegisters(reg, static_cast<std::uint16_t>(words.size()), words.data());
}

void UpgradeExtension::SendWriteRegister(std::uint16_t reg, std::uint16_t value) {
    link_->sender.SendWriteRegister(reg, value);
}

void UpgradeExtension::SendReadRegisters(std::uint16_t reg, std::uint16_t count) {
    link_->sender.SendReadRegisters(reg, count);
}

void UpgradeExtension::SendWriteFileRecord(std::uint8_t lengthByte, std::uint16_t record,
                                           std::uint16_t areaLength,
                                           std::span<const std::uint8_t> data) {
    link_->sender.SendWriteFileRecord(lengthByte, record, areaLength, data);
}

bool UpgradeExtension::ReplyReceived() const {
    return state_->ReplyReceived;
}

bool UpgradeExtension::ReopenSerialPort() {
    return link_->reopenSerial();
}

void UpgradeExtension::DiscardQueuedTask() {
    // Everything queued while the upgrade ran is dropped, however many wait.
    link_->inbox.DiscardTasks();
}

bool UpgradeExtension::BatchMode() const {
    return batch_;
}

void UpgradeExtension::Show(const QString& text) {
    ForgetShownProgress();
    link_->events.Report(report::UpgradeMessage{UpgradeShow::LabelAndLog, text});
}

void UpgradeExtension::Log(const QString& text) {
    link_->events.Report(report::UpgradeMessage{UpgradeShow::Log, text});
}

void UpgradeExtension::SetLabel(const QString& text) {
    ForgetShownProgress();
    link_->events.Report(report::UpgradeMessage{UpgradeShow::Label, text});
}

void UpgradeExtension::ForgetShownProgress() {
    // The label now holds another text: the next record's progress must
    // replace it even if its figures are the ones shown before.
    shownPercent_ = -1;
    shownSeconds_ = -1;
}

void UpgradeExtension::Progress(int percent, int seconds) {
    // One report per change the page can show, not one per record: each
    // report waits for the main thread.
    if (percent == shownPercent_ && seconds == shownSeconds_) {
        return;
    }
    shownPercent_ = percent;
    shownSeconds_ = seconds;
    link_->events.Report(report::UpgradeProgress{percent, seconds});
}

void UpgradeExtension::UnitFinished(bool success) {
    const Tick ms = ElapsedSince(unitStart_, link_->clock.TickNow());
    ForgetShownProgress();
    link_->events.Report(
        report::UpgradeUnitDone{cpuId_, static_cast<std::uint32_t>(machine_->Image().Size()),
                                static_cast<double>(ms) / 1000.0, success});
}

}  // namespace vantrel::upgrade
