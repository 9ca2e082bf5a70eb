// What a production station records about one unit: the run, its steps and
// each step's measurements, and the unit's calibration tables as found and
// as left. The runner fills these in; a RecordStore keeps them. Plain data,
// so the runner and the stores are tested apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::station {

enum class Outcome { Pass, Fail, Skipped, Interrupted };

// One checked value: "dc1_volts" 1.998 in [1.95, 2.05] "V" -> Pass. A check
// without a lower or upper limit leaves that side empty; a text check (a Lua
// command's output) keeps its text in `text` and its expected pattern in
// `expected`.
struct Measurement {
    std::string name;
    std::optional<double> value;
    std::optional<double> min;
    std::optional<double> max;
    std::string unit;
    std::string text;
    std::string expected;
    Outcome result = Outcome::Fail;
};

struct StepRecord {
    int index = 0;     // position in the plan, from 0
    std::string name;  // the plan's name for the step
    std::string kind;  // "identify", "upgrade", "calibration", "check", ...
    Outcome result = Outcome::Fail;
    std::string message;         // why it failed, in the line's words; empty on a pass
    std::int64_t startedMs = 0;  // milliseconds since the epoch, UTC
    std::int64_t endedMs = 0;
    std::vector<Measurement> measurements;
};

struct RunHeader {
    std::string cpuId;  // 24 hex digits, as the scan list shows it
    std::string serial;
    std::string station;
    std::string operatorName;
    std::string planFile;
    std::string planSha256;
    std::string firmwareSha256;  // empty when the plan flashes nothing
    std::string hardwareVersion;
    std::string softwareVersion;
    std::int64_t startedMs = 0;
};

// A calibration table as the instrument holds it: "found" before the
// station touched it, "left" after.
struct CalibTableRecord {
    std::string stage;  // "found" or "left"
    std::vector<std::uint8_t> bytes;
};

// Where runs are kept. Every call is its own transaction: a run that has
// begun and not ended reads back as interrupted, never half-written.
class RecordStore {
  public:
    virtual ~RecordStore() = default;
    // Returns the new run's id; the run reads back as Interrupted until
    // EndRun is called.
    virtual std::int64_t BeginRun(const RunHeader& header) = 0;
    virtual void AddStep(std::int64_t run, const StepRecord& step) = 0;
    virtual void AddCalibTable(std::int64_t run, const CalibTableRecord& table) = 0;
    virtual void EndRun(std::int64_t run, Outcome result, std::int64_t endedMs) = 0;
    // Whether this CPU ID already has a run that passed.
    virtual bool HasPassingRun(const std::string& cpuId) = 0;
};

}  // namespace vantrel::station
