// upgrade: the firmware upgrade over USB on the link's own upgrade steps,
// for one unit or, with --batch N, for N units plugged in one after another.
#include <cstdio>

#include <unistd.h>

#include "command_helpers.h"
#include "commands.h"
#include "stop_signals.h"
#include "upgrade/firmware_image.h"
#include "upgrade/upgrade_extension.h"

namespace vantrel::cli {
namespace {

constexpr int kMaxBatch = 100000;
constexpr int kBarWidth = 40;

// Shows the upgrade's reports as they come: every step's text as a line,
// the progress as a bar redrawn in place on a terminal or as one line per
// percent elsewhere, and one result line per unit.
class UpgradeOutput {
  public:
    explicit UpgradeOutput(bool terminal) : terminal_(terminal) {}

    // Returns true for a unit done.
    bool Show(const Reports::Upgrade& u) {
        switch (u.kind) {
            case Reports::Upgrade::Kind::Message:
                EndBar();
                PrintLine(u.text);
                return false;
            case Reports::Upgrade::Kind::Progress:
                ShowProgress(u.percent, u.seconds);
                return false;
            case Reports::Upgrade::Kind::UnitDone:
                EndBar();
                ++units_;
                failed_ += u.ok ? 0 : 1;
                PrintLine(QStringLiteral("unit %1: cpu %2, %3 bytes, %4 s, %5")
                              .arg(units_)
                              .arg(u.text.isEmpty() ? QStringLiteral("unknown")
                                                    : QString(u.text).remove(QLatin1Char(' ')))
                              .arg(u.bytes)
                              .arg(u.unitSeconds, 0, 'f', 1)
                              .arg(u.ok ? QStringLiteral("ok") : QStringLiteral("failed")));
                return true;
        }
        return false;
    }
    int Units() const { return units_; }
    int Failed() const { return failed_; }
    // Ends a progress bar drawn in place, so that what follows starts on
    // its own line.
    void EndBar() {
        if (barShown_) {
            PrintText(QStringLiteral("\n"));
            barShown_ = false;
        }
        lastPercent_ = -1;
    }

  private:
    void ShowProgress(int percent, int seconds) {
        if (!terminal_) {
            if (percent != lastPercent_) {
                PrintLine(upgrade::ProgressLabel(percent));
            }
            lastPercent_ = percent;
            return;
        }
        const int filled = percent * kBarWidth / 100;
        PrintText(QStringLiteral("\r[%1%2] %3 %4")
                      .arg(QString(filled, QLatin1Char('#')))
                      .arg(QString(kBarWidth - filled, QLatin1Char(' ')))
                      .arg(upgrade::ProgressLabel(percent), -8)
                      .arg(upgrade::ElapsedLabel(seconds)));
        barShown_ = true;
    }
    bool terminal_;
    bool barShown_ = false;
    int lastPercent_ = -1;
    int units_ = 0;
    int failed_ = 0;
};

}  // namespace

int RunUpgrade(const Invocation& inv) {
    const CommandArgs a(QStringLiteral("upgrade"), inv.args, {{QStringLiteral("batch"), true}});
    a.ExpectPositional(1, 1, QStringLiteral("the firmware FILE"));
    const std::optional<QString> batchText = a.Value(QStringLiteral("batch"));
    const int units = batchText
                          ? static_cast<int>(ParseNumber(*batchText, 1, kMaxBatch,
                                                         QStringLiteral("--batch"), a.Command()))
                          : 1;
    if (!inv.target) {
        throw UsageError{QStringLiteral("choose the instrument's USB port: --serial PATH"),
                         a.Command()};
    }
    if (!inv.target->serial) {
        throw UsageError{
            QStringLiteral("升级固件，需要选择USB通信接口: upgrade runs over --serial PATH only"),
            a.Command()};
    }
    const QString& path = a.Positional()[0];
    upgrade::FirmwareFile file;
    const upgrade::LoadResult loaded = file.Load(path);
    if (loaded == upgrade::LoadResult::TooLarge) {
        return Refuse(upgrade::LoadMessage(loaded) + QStringLiteral(": %1 is larger than %2 bytes")
                                                         .arg(path)
                                                         .arg(upgrade::kMaxFirmwareSize));
    }
    if (loaded != upgrade::LoadResult::Loaded) {
        return Refuse(QStringLiteral("cannot read %1").arg(path));
    }
    if (file.Image().Empty()) {
        return Refuse(QStringLiteral("%1 is empty: there is no firmware to write").arg(path));
    }

    // Made before the link starts (see StopSignals): a stopped run still
    // tells how far it got.
    const StopSignals stop;
    if (!stop.Ok()) {
        return Refuse(QStringLiteral("cannot watch for SIGINT and SIGTERM"));
    }
    // Declared before the session, which stops the link before it goes.
    upgrade::UpgradeExtension steps(true);
    Session session(*inv.target, inv.timeoutMs, &steps);
    LinkSettings settings = session.BaseSettings();
    // Batch mode: no reset after a transfer, then wait for the next unit.
    settings.batchUpgrade = batchText.has_value();
    if (!session.Start(settings)) {
        return kExitFailed;
    }
    steps.Start(file.Shared());

    UpgradeOutput out(::isatty(::fileno(stdout)) == 1);
    Reports& got = session.Got();
    std::size_t shown = 0;
    // While the port of a single unit is away the link pauses the upgrade
    // and opens the port again by itself; it has --timeout to come back.
    bool portAway = false;
    QDeadlineTimer portBack(QDeadlineTimer::Forever);
    // Every phase of the upgrade ends by its own time-out; between units a
    // batch waits for as long as it takes the operator to plug the next in.
    while (out.Units() < units) {
        const int serialSeen = got.serialChanges;
        const bool woke = session.WaitUntilDeadline(
            [&] {
                return got.upgrade.size() > shown || got.serialChanges != serialSeen ||
                       stop.Raised();
            },
            portBack);
        while (shown < got.upgrade.size() && out.Units() < units) {
            out.Show(got.upgrade[shown++]);
        }
        if (out.Units() >= units) {
            break;
        }
        if (stop.Raised()) {
            out.EndBar();
            PrintLine(QStringLiteral("units done: %1 of %2 (%3 ok, %4 failed)")
                          .arg(out.Units())
                          .arg(units)
                          .arg(out.Units() - out.Failed())
                          .arg(out.Failed()));
            PrintError(QStringLiteral("upgrade stopped by %1 before unit %2 was done")
                           .arg(stop.Name())
                           .arg(out.Units() + 1));
            steps.Stop();
            return kExitFailed;
        }
        // In a batch the cable is pulled between units on purpose.
        if (!settings.batchUpgrade && got.serialChanges != serialSeen && got.serial) {
            if (got.serial->open) {
                portAway = false;
                portBack = QDeadlineTimer(QDeadlineTimer::Forever);
            } else if (!portAway) {
                portAway = true;
                portBack = QDeadlineTimer(inv.timeoutMs, Qt::PreciseTimer);
            }
        }
        if (!woke) {
            out.EndBar();
            PrintError(QStringLiteral("%1 went away during the upgrade and was not back after %2 "
                                      "ms: upgrade given up")
                           .arg(inv.target->path)
                           .arg(inv.timeoutMs));
            steps.Stop();
            return kExitFailed;
        }
    }
    steps.Stop();
    return out.Failed() > 0 ? kExitFailed : kExitOk;
}

}  // namespace vantrel::cli
