// The runner on a unit in memory and a store in memory: a passing run and
// its records, a failure that skips the rest or goes on, a unit refused as
// passed already, a stop between steps and a unit pulled mid-upgrade.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "calib/calib_file.h"
#include "station/runner.h"
#include "station_fakes.h"

namespace vantrel::station_test {
namespace {

// The unit has to arrive with version 0103 and leaves with 0104. A test that runs the same unit
// again must therefore put 0103 back, or the identify step fails. No step has go_on, so a failure
// skips the rest.
constexpr const char* kPlan = R"toml(
[[step]]
kind = "identify"
ask_serial = true
software_version = "0103"

[[step]]
kind = "upgrade"
image = "fw.bin"
software_version = "0104"

[[step]]
kind = "calibration"
restore_file = "model.cal"

[[step]]
kind = "check"
name = "dc"
  [[step.set]]
  output = "dc_volts"
  value = 2000
  [[step.reading]]
  meter = "ch1_voltage"
  min = 1.95
  max = 2.05
  unit = "V"
  [[step.gpio]]
  write = 0x155

[[step]]
kind = "check"
name = "lua"
  [[step.lua]]
  command = "print('ok')"
  expect = "o."
)toml";

// Records every store call beside the unit's calls, so a test can tell a
// step was kept before the next one began.
class LoggedStore final : public RecordStore {
  public:
    // Keeps a reference to the caller's log, which must outlive the store.
    explicit LoggedStore(std::vector<std::string>& log) : log_(log) {}
    std::int64_t BeginRun(const RunHeader& h) override {
        // The entry is made before the call is passed on, so the log shows the order in which the
        // runner made its calls.
        log_.push_back("BeginRun");
        return store.BeginRun(h);
    }
    void AddStep(std::int64_t run, const StepRecord& s) override {
        log_.push_back("AddStep " + s.name);
        store.AddStep(run, s);
    }
    void AddCalibTable(std::int64_t run, const CalibTableRecord& t) override {
        log_.push_back("AddCalibTable " + t.stage);
        store.AddCalibTable(run, t);
    }
    void EndRun(std::int64_t run, Outcome r, std::int64_t ms) override {
        log_.push_back("EndRun");
        store.EndRun(run, r, ms);
    }
    // Passed on without an entry, since it only asks and keeps nothing.
    bool HasPassingRun(const std::string& cpu) override { return store.HasPassingRun(cpu); }
    MemoryStore store;

  private:
    std::vector<std::string>& log_;
};

// Holds the plan, a unit and a store for the runner. The unit and the store write to one log, so
// the order of calls across both can be checked. The store stays the same through a test, even
// when the plan or the unit is replaced, so runs add up in it.
class RunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QFile image(dir.filePath(QStringLiteral("fw.bin")));
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        image.write(QByteArray(700, '\x42'));
        image.close();
        calib::CalibFile table;
        table.words.fill(0x2222);
        ASSERT_TRUE(
            calib::SaveCalibFile(dir.filePath(QStringLiteral("model.cal")), table).isEmpty());
        // The image and the table have to be on disk by now, because the plan reader rejects a
        // plan whose files it cannot read.
        Load(kPlan);
        unit.readings.meters["ch1_voltage"] = 2.001;
        // The hook belongs to this FakeUnit. A test that assigns a new unit or its own hook no
        // longer gets the unit's calls in the log.
        unit.after = [this](const std::string& call) { log.push_back(call); };
    }
    // The path need not exist: it only gives the folder in which fw.bin and model.cal are found. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void Load(const std::string& text) {
        const LoadedPlan loaded =
            ParsePlan(text, dir.filePath(QStringLiteral("plan.toml")).toStdString());
        ASSERT_TRUE(loaded.plan) << loaded.error.Text();
        plan = *loaded.plan;
    }
    // The station and the operator are always set here, so a caller's context matters only for its
    // other fields, such as retest.
    UnitResult Run(RunContext context = {}) {
        context.station = "st-1";
        context.operatorName = "ann";
        // A clock that moves 10 ms at each reading: 1010, 1020 and so on. Start and end times
        // therefore always differ, and no test depends on the real time.
        std::int64_t now = 1000;
        // The runner watches the fixture's own stop flag, so a hook can set it while the run is
        // going on.
        Runner runner(plan, store, context, stop, [&now] { return now += 10; });
        return runner.Run(unit);
    }
    static RunContext Retest() {
        RunContext c;
        c.retest = true;
        return c;
    }
    static std::vector<Outcome> Results(const std::vector<StepRecord>& steps) {
        std::vector<Outcome> r;
        for (const StepRecord& s : steps) {
            r.push_back(s.result);
        }
        return r;
    }

    QTemporaryDir dir;
    Plan plan;
    FakeUnit unit;
    // Declared before the store, which keeps a reference to it, so it is built first and destroyed
    // last.
    std::vector<std::string> log;
    LoggedStore store{log};
    std::atomic<bool> stop{false};
};

using O = Outcome;

TEST_F(RunnerTest, APassingRunRecordsEveryStepItsMeasurementsAndBothTables) {
    const UnitResult r = Run();
    // The message comes from the last step, or from the result itself when the run ended before
    // any step.
    ASSERT_EQ(r.result, O::Pass) << (r.steps.empty() ? r.message : r.steps.back().message);
    const auto runs = store.store.Runs();
    ASSERT_EQ(runs.size(), 1U);
    // The reference points into the local copy `runs`, which lives to the end of the test.
    const MemoryStore::Run& run = runs.begin()->second;
    EXPECT_EQ(run.result, O::Pass);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.header.cpuId, "0123456789ABCDEF01234567");
    EXPECT_EQ(run.header.serial, "SN-0001");
    EXPECT_EQ(run.header.station, "st-1");
    EXPECT_EQ(run.header.operatorName, "ann");
    EXPECT_EQ(run.header.planSha256, plan.sha256);
    // A SHA-256 in hex has 64 digits.
    EXPECT_EQ(run.header.firmwareSha256.size(), 64U);
    // The 700 bytes of fw.bin have to reach the unit unchanged.
    EXPECT_EQ(unit.flashed, std::vector<std::uint8_t>(700, 0x42));
    ASSERT_EQ(run.steps.size(), 5U);
    EXPECT_EQ(Results(run.steps), std::vector<O>(5, O::Pass));
    // A strict comparison works because the clock moves on at each reading.
    EXPECT_LT(run.steps[0].startedMs, run.steps[0].endedMs);

    // The check's reading and GPIO pattern, each with its value and limits.
    const StepRecord& dc = run.steps[3];
    // The step's reading comes first and the GPIO pattern after it.
    ASSERT_EQ(dc.measurements.size(), 2U);
    EXPECT_EQ(dc.measurements[0].name, "ch1_voltage");
    EXPECT_EQ(dc.measurements[0].value, 2.001);
    EXPECT_EQ(dc.measurements[0].min, 1.95);
    EXPECT_EQ(dc.measurements[0].max, 2.05);
    EXPECT_EQ(dc.measurements[0].unit, "V");
    EXPECT_EQ(dc.measurements[1].text, "0x155");
    EXPECT_EQ(run.steps[1].measurements.at(0).text, "0104");
    EXPECT_EQ(run.steps[4].measurements.at(0).text, "ok");

    // The table as found, then the model's as restored and read back.
    ASSERT_EQ(run.tables.size(), 2U);
    EXPECT_EQ(run.tables[0].stage, "found");
    // 232 words of two bytes each. The first byte tells the tables apart: 0x11 for the unit's own,
    // 0x22 for the one from model.cal.
    EXPECT_EQ(run.tables[0].bytes.size(), 2 * 232U);
    EXPECT_EQ(run.tables[0].bytes[0], 0x11);
    EXPECT_EQ(run.tables[1].stage, "left");
    EXPECT_EQ(run.tables[1].bytes[0], 0x22);
    ASSERT_EQ(unit.written.size(), 1U);

    // Each step is in the store before the next one touches the unit.
    const auto at = [&](const std::string& what) {
        // Gives the place of the first such entry. One that is missing gives the log's size, which
        // is below nothing, so a step that was never stored fails its comparison.
        return std::find(log.begin(), log.end(), what) - log.begin();
    };
    EXPECT_LT(at("AddStep identify"), at("Upgrade"));
    EXPECT_LT(at("AddStep upgrade"), at("ReadCalib"));
    // The unit's own table has to be kept before it is overwritten, or its values would be lost.
    EXPECT_LT(at("AddCalibTable found"), at("WriteCalib"));
    EXPECT_LT(at("AddStep calibration"), at("SetOutput"));
    EXPECT_LT(at("AddStep dc"), at("RunLua"));
    EXPECT_EQ(log.back(), "EndRun");
}

TEST_F(RunnerTest, AFailureSkipsTheRestUnlessThePlanSaysGoOn) {
    // Each fault breaks one step, and the list gives the result wanted for all five. The failed
    // step is Fail, those before it Pass, those after it Skipped. Only the last case has go_on:
    // its check fails, but the Lua step still runs and passes, and the run as a whole is a
    // failure. The mask 0x3FB lacks bit 2, which the plan's 0x155 sets, so that pattern cannot
    // read back whole.
    const struct {
        const char* why;
        std::function<void(FakeUnit&)> fault;
        bool goOn;
        std::vector<O> steps;
    } cases[] = {
        {"reading out of limits",
         [](FakeUnit& u) { u.readings.meters["ch1_voltage"] = 2.2; },
         false,
         {O::Pass, O::Pass, O::Pass, O::Fail, O::Skipped}},
        {"a line stuck low",
         [](FakeUnit& u) { u.gpioMask = 0x3FB; },
         false,
         {O::Pass, O::Pass, O::Pass, O::Fail, O::Skipped}},
        {"the wrong version after the upgrade",
         [](FakeUnit& u) { u.deviceAfterUpgrade = "0103"; },
         false,
         {O::Pass, O::Fail, O::Skipped, O::Skipped, O::Skipped}},
        {"a restore the unit refuses",
         [](FakeUnit& u) { u.failing = {"WriteCalib"}; },
         false,
         {O::Pass, O::Pass, O::Fail, O::Skipped, O::Skipped}},
        {"no serial given",
         [](FakeUnit& u) { u.serial.clear(); },
         false,
         {O::Fail, O::Skipped, O::Skipped, O::Skipped, O::Skipped}},
        {"reading out of limits, go on",
         [](FakeUnit& u) { u.readings.meters["ch1_voltage"] = 0; },
         true,
         {O::Pass, O::Pass, O::Pass, O::Fail, O::Pass}},
    };
    for (const auto& c : cases) {
        std::string text = kPlan;
        if (c.goOn) {
            // The 11 characters are the line name = "dc", replaced by itself with go_on after it.
            // Only the fourth step is changed.
            text.replace(text.find("name = \"dc\""), 11, "name = \"dc\"\ngo_on = true");
        }
        Load(text);
        // A new unit for each case, so that neither a fault nor the new firmware version carries
        // over from the one before.
        unit = FakeUnit{};
        unit.readings.meters["ch1_voltage"] = 2.0;
        // Applied after the good reading is set, since some faults replace that reading.
        c.fault(unit);
        const UnitResult r = Run(Retest());
        EXPECT_EQ(r.result, O::Fail) << c.why;
        EXPECT_EQ(Results(r.steps), c.steps) << c.why;
        // Looked up by the run's id, because the store also holds the runs of the earlier cases.
        // The record must agree with what the runner returned.
        const MemoryStore::Run run = store.store.Runs().at(r.run);
        EXPECT_EQ(run.result, O::Fail) << c.why;
        EXPECT_EQ(Results(run.steps), c.steps) << c.why;
        const auto failed = std::find_if(r.steps.begin(), r.steps.end(),
                                         [](const StepRecord& s) { return s.result == O::Fail; });
        EXPECT_FALSE(failed->message.empty()) << c.why;
    }
    // Nothing was done to the unit after a skipped step's place.
    EXPECT_EQ(std::count(unit.calls.begin(), unit.calls.end(), "RunLua"), 1);
}

TEST_F(RunnerTest, AUnitThatPassedIsRefusedUnlessRetested) {
    ASSERT_EQ(Run().result, O::Pass);
    // Back on the station with the firmware it came with.
    const auto backOnStation = [this] { unit.device.softwareVersion = "0103"; };
    backOnStation();
    unit.calls.clear();
    const UnitResult again = Run();
    EXPECT_TRUE(again.refused);
    // A refused unit gets no record, which run id 0 stands for.
    EXPECT_EQ(again.run, 0);
    EXPECT_NE(again.message.find("0123456789ABCDEF01234567"), std::string::npos);
    // The refusal needs only the CPU id, so it comes before the operator is asked for a serial and
    // before anything is changed on the unit.
    EXPECT_EQ(unit.calls, std::vector<std::string>{"ReadDevice"});
    EXPECT_EQ(store.store.Runs().size(), 1U);

    backOnStation();
    const UnitResult retest = Run(Retest());
    EXPECT_FALSE(retest.refused);
    EXPECT_EQ(retest.result, O::Pass);
    EXPECT_EQ(store.store.Runs().size(), 2U);

    // A unit that only failed before is run again without asking.
    unit.device.cpuId = "FFFFFFFFFFFFFFFFFFFFFFFF";
    unit.failing = {"RunLua"};
    backOnStation();
    ASSERT_EQ(Run().result, O::Fail);
    unit.failing.clear();
    backOnStation();
    // Run without retest: an earlier failure does not block a unit, only an earlier pass does.
    EXPECT_EQ(Run().result, O::Pass);
}

TEST_F(RunnerTest, AStopEndsTheRunAfterTheCurrentStepAsInterrupted) {
    // Asked for while the calibration step writes the table.
    unit.after = [this](const std::string& call) {
        if (call == "WriteCalib") {
            stop = true;
        }
    };
    const UnitResult r = Run();
    EXPECT_EQ(r.result, O::Interrupted);
    // The extra parentheses keep the commas of the list from being read as separate macro
    // arguments.
    EXPECT_EQ(Results(r.steps),
              (std::vector<O>{O::Pass, O::Pass, O::Pass, O::Interrupted, O::Interrupted}));
    // The step under way finished: its read-back and the table as left.
    EXPECT_EQ(store.store.Runs().at(r.run).tables.size(), 2U);
    // The first check step sets its outputs before it measures, so no such call means that the
    // step never began.
    EXPECT_EQ(std::count(unit.calls.begin(), unit.calls.end(), "SetOutput"), 0);
    EXPECT_EQ(store.store.Runs().at(r.run).result, O::Interrupted);
    EXPECT_TRUE(store.store.Runs().at(r.run).ended);
}

// A stop that ends a call's wait (the window's "停止") fails that call: the
// run is interrupted as by a stop between steps, the last step too, and a
// stop while the operator is asked for the serial still leaves a record.
TEST_F(RunnerTest, AStopThatCutsACallShortInterruptsTheRun) {
    // In each case one call fails and the stop is set at the same moment. A cut check or Lua step
    // is Fail, but the run is Interrupted. A stop during the serial question marks all five steps
    // Interrupted.
    const struct {
        const char* call;
        std::vector<O> steps;
    } cases[] = {
        {"RunLua", {O::Pass, O::Pass, O::Pass, O::Pass, O::Fail}},
        {"Read", {O::Pass, O::Pass, O::Pass, O::Fail, O::Interrupted}},
        {"AskSerial",
         {O::Interrupted, O::Interrupted, O::Interrupted, O::Interrupted, O::Interrupted}},
    };
    for (const auto& c : cases) {
        // The flag is still set from the case before and would end this run too early.
        stop = false;
        unit = FakeUnit{};
        unit.readings.meters["ch1_voltage"] = 2.001;
        unit.failing = {c.call};
        unit.after = [this, &c](const std::string& call) {
            if (call == c.call) {
                stop = true;
            }
        };
        const UnitResult r = Run(Retest());
        EXPECT_EQ(r.result, O::Interrupted) << c.call;
        EXPECT_EQ(Results(r.steps), c.steps) << c.call;
        // Even a run stopped at its first question has a record, and the lookups below need its
        // id.
        ASSERT_NE(r.run, 0) << c.call;
        EXPECT_EQ(store.store.Runs().at(r.run).result, O::Interrupted) << c.call;
        EXPECT_TRUE(store.store.Runs().at(r.run).ended) << c.call;
    }
    // The steps say why they did not run.
    const MemoryStore::Run unasked = store.store.Runs().rbegin()->second;
    // This is the run with the highest id, from the AskSerial case. It was stored without a
    // serial, since none was given.
    EXPECT_TRUE(unasked.header.serial.empty());
    EXPECT_EQ(unasked.steps.front().message, "asking for the serial number: AskSerial refused");
}

TEST_F(RunnerTest, AUnitPulledMidUpgradeIsRecordedInterrupted) {
    // The unit disappears during the upgrade. Unlike a call that fails, this makes the step itself
    // Interrupted, as the unit was not found faulty.
    unit.goneAt = "Upgrade";
    const UnitResult r = Run();
    EXPECT_EQ(r.result, O::Interrupted);
    EXPECT_EQ(Results(r.steps), (std::vector<O>{O::Pass, O::Interrupted, O::Interrupted,
                                                O::Interrupted, O::Interrupted}));
    EXPECT_EQ(r.steps[1].message, "the unit went away");
    // Nothing more is tried on a unit that is gone.
    EXPECT_EQ(unit.calls.back(), "Upgrade");
    EXPECT_EQ(store.store.Runs().at(r.run).result, O::Interrupted);

    // A unit gone before it said who it is leaves no record.
    FakeUnit absent;
    absent.goneAt = "ReadDevice";
    // No clock is passed, so the runner uses its default one. The CPU id is never read, so there
    // is nothing to store a run under, and the store still holds only the run above.
    Runner runner(plan, store, {}, stop);
    const UnitResult none = runner.Run(absent);
    EXPECT_EQ(none.result, O::Interrupted);
    EXPECT_EQ(none.run, 0);
    // Still the one run of the unit pulled during its upgrade.
    EXPECT_EQ(store.store.Runs().size(), 1U);
}

TEST(LineSummaryTest, YieldCountsFirstPassesOnly) {
    LineSummary line;
    UnitResult pass;
    pass.result = Outcome::Pass;
    // A result that was never set does not count as a pass, so this one serves as the failure.
    UnitResult fail;
    line.Add(pass, false);
    line.Add(fail, false);
    // The second argument says that the unit has been on the line before. It adds to the units and
    // the passes, but not to the distinct units or the first passes.
    line.Add(pass, true);  // the failed unit, passing on its second try
    line.Add(pass, false);
    line.seconds = 1800;
    EXPECT_EQ(line.units, 4);
    EXPECT_EQ(line.passed, 3);
    EXPECT_EQ(line.distinct, 3);
    // Three distinct units, two of which passed on their first try. The later pass of the failed
    // one does not raise the yield.
    EXPECT_DOUBLE_EQ(line.FirstPassYield(), 2.0 / 3.0);
    // Four units in 1800 seconds, half an hour, make 8 an hour; the repeated one counts here.
    EXPECT_DOUBLE_EQ(line.UnitsPerHour(), 8.0);
    // An empty line gives 0 and does not divide by zero.
    EXPECT_EQ(LineSummary{}.FirstPassYield(), 0.0);
}

}  // namespace
}  // namespace vantrel::station_test
