/*
 * Takes a unit through a plan and writes what happened to the store, then adds up a line's
 * results. Run() first identifies the unit and may turn it away before the store is told to begin
 * a run. From then on each plan step gets one record, whether it ran or not, and the run is closed
 * with an outcome worked out from those records and the interrupted flag. The stop flag is shared
 * with other threads and only read here. LineSummary works apart from the runner, on finished
 * UnitResults handed to it.
 */
#include "station/runner.h"

#include <chrono>

#include <QCryptographicHash>
#include <QFile>

#include "station/step_table.h"

namespace vantrel::station {
namespace {

std::int64_t SystemMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The SHA-256 of the plan's last image, as the unit is left running it.
std::string FirmwareSha256(const Plan& plan) {
    std::string sha;
    // Each image read replaces the hash of the one before, so the last one counts.
    for (const PlanStep& step : plan.steps) {
        if (const auto* upgrade = std::get_if<UpgradeStep>(&step.config)) {
            QFile file(QString::fromStdString(upgrade->image));
            if (file.open(QIODevice::ReadOnly)) {
                sha = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                          .toHex()
                          .toStdString();
            }
        }
    }
    return sha;
}

// One such step is enough: Run() asks once, before the run begins, so that the serial number is
// already in the header given to BeginRun().
bool AsksSerial(const Plan& plan) {
    for (const PlanStep& step : plan.steps) {
        if (const auto* identify = std::get_if<IdentifyStep>(&step.config)) {
            if (identify->askSerial) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// The images are read and hashed once here, so every run of this runner carries the same firmware
// hash.
Runner::Runner(const Plan& plan, RecordStore& store, const RunContext& context,
               const std::atomic<bool>& stop, WallClock clock)
    : plan_(plan),
      store_(store),
      context_(context),
      stop_(stop),
      clock_(clock ? std::move(clock) : WallClock(SystemMs)),
      firmwareSha256_(FirmwareSha256(plan)) {}

// The returns before BeginRun() leave `result.run` at 0, which tells the caller that nothing was
// recorded.
UnitResult Runner::Run(Unit& unit, RunListener* listener) {
    UnitResult result;
    RunHeader& header = result.header;
    header.station = context_.station;
    header.operatorName = context_.operatorName;
    header.planFile = plan_.path;
    header.planSha256 = plan_.sha256;
    header.firmwareSha256 = firmwareSha256_;

    // The run is filed under the CPU ID, so the unit is identified before
    // it begins; a unit that cannot even say who it is leaves no record.
    DeviceInfo device;
    if (const std::string why = unit.ReadDevice(device); !why.empty()) {
        result.message = "reading the device block: " + why;
        // A unit that vanished is not blamed for the failed read; one that is still there but
        // cannot be read fails.
        result.result = unit.Gone() ? Outcome::Interrupted : Outcome::Fail;
        return result;
    }
    header.cpuId = device.cpuId;
    header.hardwareVersion = device.hardwareVersion;
    header.softwareVersion = device.softwareVersion;
    // Checked before the serial number is asked for, so the operator is not asked about a unit
    // that will be refused.
    if (!context_.retest && store_.HasPassingRun(header.cpuId)) {
        result.refused = true;
        result.message = "cpu " + header.cpuId + " has passed already (--retest runs it again)";
        return result;
    }
    bool interrupted = false;
    std::string interruptedWhy = "stopped before this step";
    if (AsksSerial(plan_)) {
        if (const std::string why = unit.AskSerial(header.serial); !why.empty()) {
            result.message = "asking for the serial number: " + why;
            // Stopped while the operator was asked: the run is kept as
            // interrupted, as one stopped before its first step is.
            if (!stop_.load()) {
                return result;
            }
            interrupted = true;
            interruptedWhy = result.message;
        }
    }
    // Taken after the operator has answered, so the wait for the serial number is not part of the
    // run's time.
    header.startedMs = clock_();
    result.run = store_.BeginRun(header);

    // The steps get the run's id and header, so this has to follow BeginRun().
    StepEnv env{plan_, unit, store_, result.run, header};
    bool failed = false;
    for (std::size_t i = 0; i < plan_.steps.size(); ++i) {
        const PlanStep& step = plan_.steps[i];
        StepRecord record;
        record.index = static_cast<int>(i);
        record.name = step.name;
        record.kind = step.kind;
        // Checked only between steps: a step half done would leave the
        // unit in a state nobody recorded.
        interrupted = interrupted || stop_.load();
        if (interrupted || failed) {
            // Interruption wins over an earlier failure: if step 1 fails and a stop comes before
            // step 3, step 2 is Skipped and step 3 Interrupted.
            record.result = interrupted ? Outcome::Interrupted : Outcome::Skipped;
            record.message = interrupted ? interruptedWhy : "skipped after a failure";
            record.startedMs = record.endedMs = clock_();
            store_.AddStep(result.run, record);
            result.steps.push_back(record);
            if (listener) {
                listener->StepEnded(record);
            }
            continue;
        }
        if (listener) {
            listener->StepStarted(step, record.index);
        }
        record.startedMs = clock_();
        FindStepKind(step.kind)->run(step, env, record);
        record.endedMs = clock_();
        // A step that passed keeps its result even if the unit has gone by now.
        if (record.result != Outcome::Pass && unit.Gone()) {
            record.result = Outcome::Interrupted;
            interrupted = true;
            interruptedWhy = "the unit went away";
        }
        // A stop that cut the step short interrupts the run, as one
        // between steps does.
        interrupted = interrupted || (record.result != Outcome::Pass && stop_.load());
        // A failure with `goOn` set does not skip the later steps, but its record still fails the
        // run below.
        failed = failed || (record.result == Outcome::Fail && !step.goOn);
        store_.AddStep(result.run, record);
        result.steps.push_back(record);
        if (listener) {
            listener->StepEnded(record);
        }
    }
    bool anyFailed = false;
    for (const StepRecord& r : result.steps) {
        anyFailed = anyFailed || r.result == Outcome::Fail;
    }
    // A stop during the last step does not matter if that step passed: the loop ends without
    // another check, and the run can still pass.
    result.result = interrupted ? Outcome::Interrupted : anyFailed ? Outcome::Fail : Outcome::Pass;
    store_.EndRun(result.run, result.result, clock_());
    return result;
}

// A fraction, not a percentage: 9 first-time passes among 10 distinct units give 0.9.
double LineSummary::FirstPassYield() const {
    return distinct > 0 ? static_cast<double>(passedFirstTime) / distinct : 0.0;
}

// 30 units in 1800 seconds give 60 an hour; before any time has passed the pace is 0.
double LineSummary::UnitsPerHour() const {
    return seconds > 0 ? units * 3600.0 / seconds : 0.0;
}

// A unit that fails and then passes on a second run adds 2 to `units`, 1 to `passed`, 1 to
// `distinct` and nothing to `passedFirstTime`.
void LineSummary::Add(const UnitResult& unit, bool seenBefore) {
    ++units;
    const bool pass = unit.result == Outcome::Pass;
    passed += pass ? 1 : 0;
    passedFirstTime += pass && !seenBefore ? 1 : 0;
    distinct += seenBefore ? 0 : 1;
}

}  // namespace vantrel::station
