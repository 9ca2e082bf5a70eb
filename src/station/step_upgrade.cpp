// upgrade: writes the plan's image and checks the software version the
// unit reports afterwards.
#include <QString>

#include "station/step_table.h"
#include "upgrade/firmware_image.h"

namespace vantrel::station {
namespace {

// Why `path` cannot be flashed, empty when it can; `image` gets its bytes.
std::string LoadImage(const std::string& path, upgrade::FirmwareImage* image) {
    upgrade::FirmwareFile file;
    switch (file.Load(QString::fromStdString(path))) {
        case upgrade::LoadResult::TooLarge:
            return "the image " + path + " is larger than " +
                   std::to_string(upgrade::kMaxFirmwareSize) + " bytes";
        case upgrade::LoadResult::Unreadable:
            return "cannot read the image " + path;
        case upgrade::LoadResult::Loaded:
            break;
    }
    if (file.Image().Empty()) {
        return "the image " + path + " is empty";
    }
    if (image) {
        *image = file.Image();
    }
    return {};
}

}  // namespace

void ParseUpgrade(PlanKeys& keys, const std::string& folder, StepConfig& config) {
    UpgradeStep step;
    step.image = keys.Path("image", folder, true).value_or("");
    step.softwareVersion = keys.Text("software_version", true).value_or("");
    if (keys.Ok()) {
        // Found out now rather than at the first unit.
        if (const std::string why = LoadImage(step.image, nullptr); !why.empty()) {
            keys.Fail(nullptr, why);
        }
    }
    config = step;
}

void RunUpgrade(const PlanStep& step, StepEnv& env, StepRecord& record) {
    const auto& upgrade = std::get<UpgradeStep>(step.config);
    upgrade::FirmwareImage image;
    if (const std::string why = LoadImage(upgrade.image, &image); !why.empty()) {
        return FailStep(record, why);
    }
    if (const std::string why = env.unit.Upgrade(image.bytes); !why.empty()) {
        return FailStep(record, why);
    }
    DeviceInfo after;
    if (const std::string why = env.unit.ReadDevice(after); !why.empty()) {
        return FailStep(record, "after the upgrade: " + why);
    }
    Measurement version;
    version.name = "software_version";
    version.text = after.softwareVersion;
    version.expected = upgrade.softwareVersion;
    version.result =
        after.softwareVersion == upgrade.softwareVersion ? Outcome::Pass : Outcome::Fail;
    record.measurements.push_back(version);
    ResultFromMeasurements(record);
}

}  // namespace vantrel::station
