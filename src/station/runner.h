// Runs a plan on one unit: its steps in order through the step table, each
// step recorded by the store as soon as it ends, a failed step skipping the
// rest unless the plan says to go on, and a stop asked for between steps
// (or one that cut a step short) recording the run as interrupted.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "station/plan.h"
#include "station/station_record.h"
#include "station/unit.h"

namespace vantrel::station {

// Who runs the plan and where: goes into every run's header.
struct RunContext {
    std::string station;
    std::string operatorName;
    bool retest = false;  // run a unit whose CPU ID already passed
};

// What one unit's run came to.
struct UnitResult {
    Outcome result = Outcome::Fail;
    bool refused = false;  // already passed, and no retest: nothing recorded
    std::int64_t run = 0;  // the store's id; 0 when nothing was recorded
    std::string message;   // why nothing was recorded, when refused or unreadable
    RunHeader header;
    std::vector<StepRecord> steps;
};

// Told of each step as it starts and as it ends, so that a view can follow
// the run live. Called on the thread that runs the plan.
class RunListener {
  public:
    virtual ~RunListener() = default;
    virtual void StepStarted(const PlanStep& step, int index) = 0;
    virtual void StepEnded(const StepRecord& record) = 0;
};

// The milliseconds since the epoch, UTC; a test sets its own.
using WallClock = std::function<std::int64_t()>;

class Runner {
  public:
    // `plan`, `store` and `stop` must outlive the runner. `stop` may be set
    // from any thread (a signal handler's flag, the window's button).
    Runner(const Plan& plan, RecordStore& store, const RunContext& context,
           const std::atomic<bool>& stop, WallClock clock = {});

    UnitResult Run(Unit& unit, RunListener* listener = nullptr);

  private:
    const Plan& plan_;
    RecordStore& store_;
    RunContext context_;
    const std::atomic<bool>& stop_;
    WallClock clock_;
    std::string firmwareSha256_;
};

// The first-pass yield and pace of a line's run so far.
struct LineSummary {
    int units = 0;  // runs, a unit run again counted again
    int passed = 0;
    int distinct = 0;         // units by their CPU ID
    int passedFirstTime = 0;  // passed without a run before it on this line
    double seconds = 0;       // the line's time so far, kept by whoever runs it
    // Of the distinct units, those that passed on their first run.
    double FirstPassYield() const;
    double UnitsPerHour() const;
    // A unit's run; `seenBefore`: its CPU ID already ran on this line.
    void Add(const UnitResult& unit, bool seenBefore);
};

}  // namespace vantrel::station
