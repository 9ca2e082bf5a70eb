// identify: the device block (CPU ID, hardware and software versions),
// read by the runner before the run begins since the run is filed under
// the CPU ID; here the versions are checked against the plan's.
#include "station/step_table.h"

namespace vantrel::station {
namespace {

Measurement TextCheck(const std::string& name, const std::string& text,
                      const std::string& expected) {
    Measurement m;
    m.name = name;
    m.text = text;
    m.expected = expected;
    m.result = expected.empty() || text == expected ? Outcome::Pass : Outcome::Fail;
    return m;
}

}  // namespace

void ParseIdentify(PlanKeys& keys, const std::string&, StepConfig& config) {
    IdentifyStep step;
    step.askSerial = keys.Flag("ask_serial").value_or(false);
    step.hardwareVersion = keys.Text("hardware_version").value_or("");
    step.softwareVersion = keys.Text("software_version").value_or("");
    config = step;
}

void RunIdentify(const PlanStep& step, StepEnv& env, StepRecord& record) {
    const auto& identify = std::get<IdentifyStep>(step.config);
    record.measurements.push_back(TextCheck("cpu_id", env.header.cpuId, {}));
    record.measurements.push_back(
        TextCheck("hardware_version", env.header.hardwareVersion, identify.hardwareVersion));
    record.measurements.push_back(
        TextCheck("software_version", env.header.softwareVersion, identify.softwareVersion));
    if (identify.askSerial) {
        Measurement serial = TextCheck("serial", env.header.serial, {});
        // A unit the operator gave no serial for cannot be traced later.
        serial.result = env.header.serial.empty() ? Outcome::Fail : Outcome::Pass;
        record.measurements.push_back(serial);
    }
    ResultFromMeasurements(record);
}

}  // namespace vantrel::station
