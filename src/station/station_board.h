// What the station page shows of a line's run, kept apart from the window so
// that a test follows it without one: the plan's steps with the current
// unit's progress through them, the unit's verdict, the last units and the
// line's counters. Fed on the main thread with what the runner reports.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "station/plan.h"
#include "station/runner.h"
#include "station/sql_store.h"

namespace vantrel::station {

enum class StepState { Waiting, Running, Pass, Fail, Skipped, Interrupted };

struct BoardStep {
    std::string name;
    std::string kind;
    StepState state = StepState::Waiting;
    std::string message;
};

struct BoardUnit {
    std::string cpuId;
    std::string serial;
    Outcome result = Outcome::Fail;
    std::int64_t startedMs = 0;
};

class StationBoard {
  public:
    // The units the table keeps, newest first.
    static constexpr std::size_t kLastUnits = 20;

    void SetPlan(const Plan& plan);
    // The line's earlier runs from the database, oldest first: the table
    // starts with them; the counters count this session's units only.
    void SetHistory(const std::vector<StoredRun>& runs);
    void UnitStarted();
    void StepStarted(int index);
    void StepEnded(const StepRecord& record);
    void UnitEnded(const UnitResult& unit, bool seenBefore);
    // The line's time so far, for the units per hour.
    void SetLineSeconds(double seconds) { summary_.seconds = seconds; }

    const std::vector<BoardStep>& Steps() const { return steps_; }
    // Empty while a unit runs or before the first.
    std::optional<Outcome> Verdict() const { return verdict_; }
    // The unit's CPU ID once its identify step has read it.
    const std::string& CurrentCpuId() const { return cpuId_; }
    const std::deque<BoardUnit>& LastUnits() const { return last_; }
    const LineSummary& Summary() const { return summary_; }

  private:
    void Keep(const BoardUnit& unit);

    std::vector<BoardStep> steps_;
    std::optional<Outcome> verdict_;
    std::string cpuId_;
    std::deque<BoardUnit> last_;
    LineSummary summary_;
};

StepState StateOf(Outcome outcome);

}  // namespace vantrel::station
