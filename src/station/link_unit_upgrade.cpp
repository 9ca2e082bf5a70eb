// LinkUnit's upgrade step: the window's own upgrade, started here and
// followed through its reports, which the upgrade page shows meanwhile as
// it does for an upgrade started by hand.
#include <QCoreApplication>
#include <chrono>
#include <memory>

#include "link/link_settings.h"
#include "registers/register_map.h"
#include "sequencer/link_inbox.h"
#include "sequencer/queued_task.h"
#include "station/link_unit.h"
#include "upgrade/upgrade_extension.h"
#include "upgrade/upgrade_machine.h"

namespace vantrel::station {
namespace {

// Longer than any phase of the upgrade goes without a report: a sector's
// erase, which has the longest time-out.
constexpr int kUpgradeQuietMs = 2 * static_cast<int>(upgrade::kEraseTimeout);

}  // namespace

void LinkUnit::UpgradeFollower::Report(const LinkReport& report) {
    bool followed = false;
    {
        const std::lock_guard lock(unit_.mutex_);
        if (!unit_.followUpgrade_) {
            return;
        }
        TakeReport(
            report,
            [&](const report::UpgradeMessage&) {
                ++unit_.upgradeReportCount_;
                followed = true;
            },
            [&](const report::UpgradeProgress&) {
                ++unit_.upgradeReportCount_;
                followed = true;
            },
            [&](const report::UpgradeUnitDone& r) {
                ++unit_.upgradeReportCount_;
                unit_.upgradeSucceeded_ = r.ok;
                followed = true;
            });
    }
    if (followed) {
        unit_.changed_.notify_all();
    }
}

std::string LinkUnit::Upgrade(const std::vector<std::uint8_t>& bytes) {
    if (upgrade_ == nullptr) {
        return "this window does not upgrade in a plan";
    }
    const LinkSettings settings = inbox_.Settings();
    if (settings.commInterface != kUsbInterface) {
        // The upgrade page's own words for it.
        return QCoreApplication::translate("UpgradePage", "升级固件，需要选择USB通信接口")
            .toStdString();
    }
    if (settings.batchUpgrade) {
        // A batch upgrade leaves the unit unreset, waiting to be unplugged.
        return "the upgrade of a plan resets the unit: switch \"批量自动升级\" off";
    }
    auto image = std::make_shared<const upgrade::FirmwareImage>(
        upgrade::FirmwareImage{bytes, QStringLiteral("firmware.bin")});
    {
        const std::lock_guard lock(mutex_);
        followUpgrade_ = true;
        upgradeReportCount_ = 0;
        upgradeSucceeded_.reset();
    }
    upgrade_->Start(std::move(image));
    // Each phase of the upgrade ends by its own time-out; a pulled cable
    // ends it here at once, since the unit under test has gone.
    // An upgrade stopped by "终止升级" ends without a word: one that says
    // nothing for longer than its slowest phase may take has ended.
    std::unique_lock lock(mutex_);
    const auto ended = [&] { return upgradeSucceeded_ || portLost_ || stopWaiting_; };
    for (int seen = -1; !ended() && upgradeReportCount_ != seen;) {
        seen = upgradeReportCount_;
        changed_.wait_for(lock, std::chrono::milliseconds(kUpgradeQuietMs),
                          [&] { return ended() || upgradeReportCount_ != seen; });
    }
    followUpgrade_ = false;
    const std::optional<bool> succeeded = upgradeSucceeded_;
    const bool lost = portLost_;
    const bool stopped = stopWaiting_;
    lock.unlock();
    if (!succeeded) {
        // "终止升级": nothing is left to wait for it, and a line that stops
        // (the window closing) has its link stopped next.
        upgrade_->Stop();
        return lost      ? "串口已断开: the unit went away during the upgrade"
               : stopped ? "upgrading: " + StoppedText()
                         : "the upgrade stopped without an end";
    }
    if (!*succeeded) {
        return "the upgrade failed (see the upgrade's log)";
    }
    return AwaitAnswer() ? std::string() : "no answer after the reset";
}

bool LinkUnit::AwaitAnswer() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(answerMs_);
    do {
        // Each look has its own short wait: one queued while the upgrade
        // was ending is dropped with no report at all.
        if (Answers()) {
            return true;
        }
        if (Gone()) {
            return false;
        }
    } while (std::chrono::steady_clock::now() < until && Pause(kProbeEveryMs));
    return false;
}

}  // namespace vantrel::station
