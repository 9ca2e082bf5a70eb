// The kinds of plan step: one row each, with how the plan's table for it is
// read and how it runs on a unit. A new kind adds a row here and a file of
// its own (step_<kind>.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include <toml++/toml.h>

#include "station/plan.h"
#include "station/station_record.h"
#include "station/unit.h"

namespace vantrel::station {

// What a running step may use besides its unit.
struct StepEnv {
    const Plan& plan;
    Unit& unit;
    RecordStore& store;
    std::int64_t run;
    RunHeader& header;
};

// Reads a plan table's keys one by one, keeping the first error and its
// line; whatever was not read at the end is an error too, so a misspelt
// limit is never silently left out.
class PlanKeys {
  public:
    PlanKeys(const toml::table& table, std::string& error, int& line);
    bool Ok() const { return error_.empty(); }
    void Fail(const toml::node* at, const std::string& what);
    // The keys of a table inside this one, sharing its error.
    PlanKeys Sub(const toml::table& table) { return PlanKeys(table, error_, line_); }

    std::optional<std::string> Text(std::string_view key, bool required = false);
    std::optional<double> Number(std::string_view key, bool required = false);
    // A whole number within [min, max].
    std::optional<std::int64_t> Integer(std::string_view key, std::int64_t min, std::int64_t max,
                                        bool required = false);
    std::optional<bool> Flag(std::string_view key);
    // An array of tables under `key` (each element a table), or nothing.
    std::vector<const toml::table*> Tables(std::string_view key);
    // A path: resolved against `folder` unless it is absolute.
    std::optional<std::string> Path(std::string_view key, const std::string& folder,
                                    bool required = false);
    // Limits: "min", "max" (at least one) and "unit".
    std::optional<Limits> ReadLimits();
    // Ends the reading: the first key that was not read is the error.
    void NoOthers(std::string_view what);

  private:
    const toml::node* Take(std::string_view key, bool required);

    const toml::table& table_;
    std::string& error_;
    int& line_;
    std::vector<std::string> read_;
};

// Line of a node in its file (0 when it has none).
int LineOf(const toml::node& node);

// Reads a step's own keys into `config`, resolving paths against `folder`;
// an error is left in `keys`.
using StepParse = void (*)(PlanKeys& keys, const std::string& folder, StepConfig& config);
// Runs a step: fills `record` (its result, message and measurements).
using StepRun = void (*)(const PlanStep& step, StepEnv& env, StepRecord& record);

struct StepKindRow {
    const char* kind;
    StepParse parse;
    StepRun run;
};

std::span<const StepKindRow> StepKinds();
const StepKindRow* FindStepKind(std::string_view kind);

// The step kinds, one file each.
void ParseIdentify(PlanKeys&, const std::string&, StepConfig&);
void RunIdentify(const PlanStep&, StepEnv&, StepRecord&);
void ParseUpgrade(PlanKeys&, const std::string&, StepConfig&);
void RunUpgrade(const PlanStep&, StepEnv&, StepRecord&);
void ParseCalibration(PlanKeys&, const std::string&, StepConfig&);
void RunCalibration(const PlanStep&, StepEnv&, StepRecord&);
void ParseCheck(PlanKeys&, const std::string&, StepConfig&);
void RunCheck(const PlanStep&, StepEnv&, StepRecord&);

// Shared by the step files: a measurement's result from its limits.
Outcome WithinLimits(double value, const Limits& limits);
// "ch1_voltage 2.3 V in [1.95, 2.05]", "software_version 0103, expected 0104".
std::string MeasurementText(const Measurement& m);
// A failed call of the unit: the step fails with `why`.
void FailStep(StepRecord& record, const std::string& why);
// The step passes when every measurement does.
void ResultFromMeasurements(StepRecord& record);

}  // namespace vantrel::station
