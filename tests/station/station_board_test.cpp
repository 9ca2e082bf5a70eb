// What the station page shows, without the window: a unit's steps as the
// runner reports them, its verdict, the last units and the line's counters.
#include <gtest/gtest.h>

#include "station/station_board.h"

using namespace vantrel::station;

namespace {

Plan TwoSteps() {
    Plan plan;
    plan.steps = {{"identify", "识别", false, 1, {}}, {"check", "dc", false, 5, {}}};
    return plan;
}

UnitResult Result(const std::string& cpu, Outcome outcome, bool refused = false) {
    UnitResult r;
    r.header.cpuId = cpu;
    r.result = outcome;
    r.refused = refused;
    return r;
}

TEST(StationBoard, FollowsAUnitStepByStep) {
    StationBoard board;
    board.SetPlan(TwoSteps());
    board.UnitStarted();
    board.StepStarted(0);
    EXPECT_EQ(board.Steps()[0].state, StepState::Running);
    StepRecord identify;
    identify.index = 0;
    identify.result = Outcome::Pass;
    identify.measurements.push_back({"cpu_id", {}, {}, {}, {}, "3F00AA", {}, Outcome::Pass});
    board.StepEnded(identify);
    // The unit is named as soon as it is identified, before its run ends.
    EXPECT_EQ(board.CurrentCpuId(), "3F00AA");
    StepRecord dc;
    dc.index = 1;
    dc.result = Outcome::Fail;
    dc.message = "out of its limits";
    board.StepStarted(1);
    board.StepEnded(dc);
    EXPECT_FALSE(board.Verdict());
    board.UnitEnded(Result("3F00AA", Outcome::Fail), false);
    EXPECT_EQ(board.Verdict(), Outcome::Fail);
    EXPECT_EQ(board.Steps()[0].state, StepState::Pass);
    EXPECT_EQ(board.Steps()[1].state, StepState::Fail);
    EXPECT_EQ(board.Steps()[1].message, "out of its limits");

    // The next unit starts from waiting steps and no verdict.
    board.UnitStarted();
    EXPECT_EQ(board.Steps()[1].state, StepState::Waiting);
    EXPECT_TRUE(board.Steps()[1].message.empty());
    EXPECT_FALSE(board.Verdict());
    EXPECT_TRUE(board.CurrentCpuId().empty());
    // A report of a step the plan does not have changes nothing.
    StepRecord stray;
    stray.index = 7;
    board.StepEnded(stray);
    board.StepStarted(-1);
    EXPECT_EQ(board.Steps().size(), 2U);
}

TEST(StationBoard, CountsTheLineAndKeepsTheLastUnits) {
    StationBoard board;
    board.SetPlan(TwoSteps());
    StoredRun earlier;
    earlier.header.cpuId = "OLD";
    earlier.result = Outcome::Pass;
    board.SetHistory({earlier});
    board.UnitEnded(Result("A", Outcome::Fail), false);
    board.UnitEnded(Result("A", Outcome::Pass), true);  // retested: no first pass
    board.UnitEnded(Result("B", Outcome::Pass), false);
    board.UnitEnded(Result("OLD", Outcome::Fail, true), false);  // refused: not counted
    EXPECT_EQ(board.Summary().units, 3);
    EXPECT_EQ(board.Summary().passed, 2);
    EXPECT_EQ(board.Summary().passedFirstTime, 1);
    ASSERT_EQ(board.LastUnits().size(), 4U);
    EXPECT_EQ(board.LastUnits().front().cpuId, "B");
    EXPECT_EQ(board.LastUnits().back().cpuId, "OLD");

    for (int i = 0; i < 30; ++i) {
        board.UnitEnded(Result("U" + std::to_string(i), Outcome::Pass), false);
    }
    EXPECT_EQ(board.LastUnits().size(), StationBoard::kLastUnits);
    EXPECT_EQ(board.LastUnits().front().cpuId, "U29");
}

}  // namespace
