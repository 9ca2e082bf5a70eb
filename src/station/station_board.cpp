/*
 * Turns the runner's events into the state that the station page shows. SetPlan has to come first,
 * as it lays out the rows; step events whose index has no row are ignored. UnitStarted resets the
 * rows, the step events update them, and UnitEnded sets the verdict and feeds the counters and the
 * list of last units. The verdict and CPU ID then stay until the next unit starts or a new plan is
 * set.
 */
#include "station/station_board.h"

namespace vantrel::station {

StepState StateOf(Outcome outcome) {
    switch (outcome) {
        case Outcome::Pass:
            return StepState::Pass;
        case Outcome::Skipped:
            return StepState::Skipped;
        case Outcome::Interrupted:
            return StepState::Interrupted;
        case Outcome::Fail:
            // Shares the return below with any value outside the enum, so nothing unknown shows as
            // a pass.
            break;
    }
    return StepState::Fail;
}

void StationBoard::SetPlan(const Plan& plan) {
    steps_.clear();
    for (const PlanStep& s : plan.steps) {
        steps_.push_back({s.name, s.kind, StepState::Waiting, {}});
    }
    verdict_.reset();
    cpuId_.clear();
}

void StationBoard::SetHistory(const std::vector<StoredRun>& runs) {
    last_.clear();
    for (const StoredRun& r : runs) {
        // Each run goes to the front, so the newest ends up first. Of 25 runs the 5 oldest are
        // pushed out again.
        Keep({r.header.cpuId, r.header.serial, r.result, r.header.startedMs});
    }
}

void StationBoard::UnitStarted() {
    for (BoardStep& s : steps_) {
        s.state = StepState::Waiting;
        s.message.clear();
    }
    verdict_.reset();
    cpuId_.clear();
}

void StationBoard::StepStarted(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < steps_.size()) {
        steps_[static_cast<std::size_t>(index)].state = StepState::Running;
    }
}

void StationBoard::StepEnded(const StepRecord& record) {
    if (record.index < 0 || static_cast<std::size_t>(record.index) >= steps_.size()) {
        return;
    }
    BoardStep& s = steps_[static_cast<std::size_t>(record.index)];
    s.state = StateOf(record.result);
    s.message = record.message;
    // The identify step names the unit before its run has ended.
    for (const Measurement& m : record.measurements) {
        if (m.name == "cpu_id" && !m.text.empty()) {
            cpuId_ = m.text;
        }
    }
}

void StationBoard::UnitEnded(const UnitResult& unit, bool seenBefore) {
    // Set before the test for a refused unit, so that one shows its verdict and ID too.
    verdict_ = unit.result;
    cpuId_ = unit.header.cpuId;
    // A refused unit (it passed before) ran nothing and is no unit of the line.
    if (unit.refused) {
        return;
    }
    summary_.Add(unit, seenBefore);
    Keep({unit.header.cpuId, unit.header.serial, unit.result, unit.header.startedMs});
}

void StationBoard::Keep(const BoardUnit& unit) {
    last_.push_front(unit);
    if (last_.size() > kLastUnits) {
        last_.pop_back();
    }
}

}  // namespace vantrel::station
