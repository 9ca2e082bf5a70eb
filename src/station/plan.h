// A production plan: the steps every unit on the line goes through, each
// with its limits, read from a TOML file (docs/station.md describes it).
// Plain data; the runner carries it out on one unit after another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantrel::station {

// A checked value's limits: either side may be left open.
struct Limits {
    std::optional<double> min;
    std::optional<double> max;
    std::string unit;
};

struct IdentifyStep {
    bool askSerial = false;  // the operator types or scans a serial number
    // Expected versions, as the device details show them ("0200"); empty:
    // any.
    std::string hardwareVersion;
    std::string softwareVersion;
};

struct UpgradeStep {
    std::string image;            // absolute path
    std::string softwareVersion;  // what the unit must report afterwards
};

// The table as found is always backed up and the table as left kept; a
// restore comes from `restoreFolder`/<CPU ID>.cal or from `restoreFile`.
struct CalibrationStep {
    std::string restoreFolder;  // absolute paths; at most one of the two set
    std::string restoreFile;
    bool verify = true;  // read the restored table back and compare
};

enum class OutputKind { DcVolts, DcCurrent, Tvcc, Generator, GeneratorOff };

struct OutputSetting {
    OutputKind kind = OutputKind::DcVolts;
    // DcVolts: millivolts; DcCurrent: microamperes; Tvcc: volts.
    double value = 0;
    // Generator only.
    std::string wave = "sine";
    int vppMv = 1000;
    int offsetMv = 0;
    std::int64_t frequencyHz = 1000;
    int dutyPercent = 50;
};

enum class ReadingSource { Meter, Adc, Capture };

// One reading checked against its limits: a meter ("ch1_voltage"), the raw
// ADC value behind a meter, or a capture measurement of a channel
// ("peak_to_peak_v" of CH1).
struct ReadingCheck {
    ReadingSource source = ReadingSource::Meter;
    std::string name;
    int channel = 1;  // Capture only
    Limits limits;
};

// Writes `write` to lines D0..D9 and expects `expect` back.
struct GpioCheck {
    std::uint16_t write = 0;
    std::uint16_t expect = 0;
};

// Runs a Lua command and matches what it printed (a regular expression
// that must match the whole output, trailing line ends aside).
struct LuaCheck {
    std::string command;
    std::string expect;
    int waitMs = 500;  // how long the output is collected after the answer
};

struct CheckStep {
    std::vector<OutputSetting> outputs;  // set first, in order
    int settleMs = 0;                    // then waited for
    std::vector<ReadingCheck> readings;
    std::vector<GpioCheck> gpio;
    std::vector<LuaCheck> lua;
};

using StepConfig = std::variant<IdentifyStep, UpgradeStep, CalibrationStep, CheckStep>;

struct PlanStep {
    std::string kind;   // the step table's name for it: "identify", "upgrade", ...
    std::string name;   // the plan's name, or the kind when it gives none
    bool goOn = false;  // a failure does not skip the steps after it
    int line = 0;       // where the step starts in the file
    StepConfig config;
};

struct Plan {
    std::string path;    // as given
    std::string folder;  // absolute; relative paths in the plan start here
    std::string name;
    std::string sha256;  // of the file's bytes, lower-case hex
    std::vector<PlanStep> steps;
};

// "plan.toml:12: step 3 (check): min 5 is above max 4".
struct PlanError {
    std::string file;
    int line = 0;  // 0: the file as a whole
    std::string what;
    std::string Text() const;
};

struct LoadedPlan {
    std::optional<Plan> plan;
    PlanError error;  // when there is no plan
};

LoadedPlan LoadPlan(const std::string& path);
// `text` as if read from `path`: for messages and relative paths.
LoadedPlan ParsePlan(std::string_view text, const std::string& path);

}  // namespace vantrel::station
