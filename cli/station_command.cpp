// station run: a production plan on units connected one after another,
// a line per step, a verdict per unit and the line's figures at the end.
#include <chrono>
#include <cstdio>
#include <set>

#include "command_helpers.h"
#include "commands.h"
#include "station/plan.h"
#include "station/record_store_open.h"
#include "station/runner.h"
#include "station_unit.h"
#include "stop_signals.h"
#include "upgrade/upgrade_extension.h"

namespace vantrel::cli {
namespace {

constexpr int kMaxUnits = 100000;

const char* OutcomeText(station::Outcome o) {
    switch (o) {
        case station::Outcome::Pass:
            return "PASS";
        case station::Outcome::Fail:
            return "FAIL";
        case station::Outcome::Skipped:
            return "SKIPPED";
        case station::Outcome::Interrupted:
            return "INTERRUPTED";
    }
    return "FAIL";
}

// A line per step as it ends: its number, name, verdict, time and, when it
// did not pass, why.
class StepLines final : public station::RunListener {
  public:
    void StepStarted(const station::PlanStep&, int) override {}
    void StepEnded(const station::StepRecord& r) override {
        std::string line =
            "  " + std::to_string(r.index + 1) + ". " + r.name + ": " + OutcomeText(r.result);
        if (r.result == station::Outcome::Pass || r.result == station::Outcome::Fail) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, " (%.2f s)",
                          static_cast<double>(r.endedMs - r.startedMs) / 1000.0);
            line += seconds;
        }
        if (!r.message.empty()) {
            line += ": " + r.message;
        }
        PrintLine(QString::fromStdString(line));
    }
};

}  // namespace

int RunStation(const Invocation& inv) {
    const CommandArgs a(QStringLiteral("station run"), inv.args,
                        {{QStringLiteral("db"), true},
                         {QStringLiteral("units"), true},
                         {QStringLiteral("station"), true},
                         {QStringLiteral("operator"), true},
                         {QStringLiteral("lua-port"), true},
                         {QStringLiteral("retest"), false}});
    a.ExpectPositional(1, 1, QStringLiteral("the PLAN"));
    const int units =
        static_cast<int>(ParseNumber(a.Value(QStringLiteral("units")).value_or(QStringLiteral("1")),
                                     1, kMaxUnits, QStringLiteral("--units"), a.Command()));
    const auto luaPort = static_cast<quint16>(ParseNumber(
        a.Value(QStringLiteral("lua-port")).value_or(QString::number(reg::kLuaOutputPort)), 1,
        65535, QStringLiteral("--lua-port"), a.Command()));
    if (!inv.target) {
        throw UsageError{QStringLiteral("choose how the units are reached: --serial PATH, "
                                        "--udp HOST[:PORT] or both"),
                         a.Command()};
    }
    const std::string planPath = a.Positional()[0].toStdString();
    const station::LoadedPlan loaded = station::LoadPlan(planPath);
    if (!loaded.plan) {
        return Refuse(QString::fromStdString(loaded.error.Text()));
    }
    std::string storeError;
    const std::unique_ptr<station::RecordStore> store = station::OpenRecordStore(
        a.Value(QStringLiteral("db")).value_or(QString()).toStdString(), planPath, &storeError);
    if (!store) {
        return Refuse(QString::fromStdString(storeError));
    }

    // Made before the links start (see StopSignals): SIGINT ends the run
    // after the current step.
    const StopSignals stopSignals;
    if (!stopSignals.Ok()) {
        return Refuse(QStringLiteral("cannot watch for SIGINT and SIGTERM"));
    }
    // Declared before the sessions, which stop their links before it goes.
    upgrade::UpgradeExtension upgradeSteps(false);
    std::optional<Session> usb;
    std::optional<Session> network;
    if (inv.target->serial) {
        usb.emplace(*inv.target, inv.timeoutMs, &upgradeSteps);
        if (!usb->Start(usb->BaseSettings())) {
            return kExitFailed;
        }
    }
    const std::optional<Target>& udp = inv.target->serial ? inv.network : inv.target;
    if (udp) {
        network.emplace(*udp, inv.timeoutMs);
        if (!network->Start(network->BaseSettings())) {
            return kExitFailed;
        }
    }

    std::atomic<bool> stop{false};
    StationUnit unit(usb ? &*usb : nullptr, network ? &*network : nullptr,
                     usb ? &upgradeSteps : nullptr, luaPort, stopSignals, stop);
    station::RunContext context;
    context.station = a.Value(QStringLiteral("station")).value_or(QString()).toStdString();
    context.operatorName = a.Value(QStringLiteral("operator")).value_or(QString()).toStdString();
    context.retest = a.Flag(QStringLiteral("retest"));
    station::Runner runner(*loaded.plan, *store, context, stop);
    StepLines lines;
    station::LineSummary summary;
    std::set<std::string> seen;
    int refused = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int n = 1; n <= units && !stop; ++n) {
        if (n > 1) {
            PrintLine(QStringLiteral("connect unit %1 of %2").arg(n).arg(units));
            if (!unit.AwaitNext()) {
                break;
            }
        }
        PrintLine(QStringLiteral("unit %1:").arg(n));
        const station::UnitResult r = runner.Run(unit, &lines);
        const QString cpu = r.header.cpuId.empty() ? QStringLiteral("unknown")
                                                   : QString::fromStdString(r.header.cpuId);
        if (r.refused) {
            ++refused;
            PrintLine(QStringLiteral("unit %1: cpu %2 REFUSED: %3")
                          .arg(n)
                          .arg(cpu, QString::fromStdString(r.message)));
            continue;
        }
        summary.Add(r, seen.contains(r.header.cpuId));
        seen.insert(r.header.cpuId);
        PrintLine(QStringLiteral("unit %1: cpu %2 %3%4")
                      .arg(n)
                      .arg(cpu, QString::fromLatin1(OutcomeText(r.result)),
                           r.message.empty()
                               ? QString()
                               : QStringLiteral(": ") + QString::fromStdString(r.message)));
    }
    summary.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (stop) {
        PrintError(QStringLiteral("station run stopped by %1").arg(stopSignals.Name()));
    }
    PrintLine(QStringLiteral("units: %1, passed: %2, refused: %3, first-pass yield: %4 %, units "
                             "per hour: %5")
                  .arg(summary.units)
                  .arg(summary.passed)
                  .arg(refused)
                  .arg(summary.FirstPassYield() * 100.0, 0, 'f', 1)
                  .arg(summary.UnitsPerHour(), 0, 'f', 1));
    return summary.passed == units && refused == 0 ? kExitOk : kExitFailed;
}

}  // namespace vantrel::cli
