// calibration: backs the unit's table up as found, restores a table (the
// unit's own from a folder by its CPU ID, or one file for the model),
// verifies it by reading it back, and keeps the table as left.
#include <algorithm>
#include <filesystem>

#include <QString>

#include "calib/calib_file.h"
#include "station/step_table.h"

namespace vantrel::station {
namespace {

CalibTableRecord TableRecord(const std::string& stage, const CalibTable& table) {
    CalibTableRecord record;
    record.stage = stage;
    // Big-endian, as the registers travel.
    for (const std::uint16_t word : table) {
        // The high byte goes first: 0x1234 becomes 0x12, 0x34, and a table of n registers gives 2n
        // bytes.
        record.bytes.push_back(static_cast<std::uint8_t>(word >> 8));
        record.bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
    }
    return record;
}

// Two upper-case digits per byte, so 0x0A gives "0A". TableToRestore compares the text exactly, so
// the run header's CPU ID has to be in the same form.
std::string CpuIdHex(const calib::CpuId& id) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const std::uint8_t b : id) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    return hex;
}

// The table to restore on the unit `cpuId`, or why there is none.
std::string TableToRestore(const CalibrationStep& step, const std::string& cpuId,
                           CalibTable& table) {
    // ParseCalibration refuses a plan that gives both a folder and a file, so this choice is
    // unambiguous. The CPU ID inside the file is compared only for a folder, since one file for
    // the model serves many units.
    const bool perUnit = !step.restoreFolder.empty();
    const std::string path =
        perUnit ? (std::filesystem::path(step.restoreFolder) / (cpuId + ".cal")).string()
                : step.restoreFile;
    const calib::ParsedCalibFile parsed = calib::LoadCalibFile(QString::fromStdString(path));
    if (!parsed.file) {
        return path + ": " + parsed.error.toStdString();
    }
    // A unit's own table on another unit would leave it wrongly calibrated.
    if (perUnit && CpuIdHex(parsed.file->cpuId) != cpuId) {
        return path + " holds the calibration of cpu-id " + CpuIdHex(parsed.file->cpuId);
    }
    table.assign(parsed.file->words.begin(), parsed.file->words.end());
    return {};
}

}  // namespace

void ParseCalibration(PlanKeys& keys, const std::string& folder, StepConfig& config) {
    CalibrationStep step;
    step.restoreFolder = keys.Path("restore_folder", folder).value_or("");
    step.restoreFile = keys.Path("restore_file", folder).value_or("");
    step.verify = keys.Flag("verify").value_or(true);
    if (keys.Ok() && !step.restoreFolder.empty() && !step.restoreFile.empty()) {
        keys.Fail(nullptr, "give \"restore_folder\" or \"restore_file\", not both");
    }
    // Only the folder itself can be checked here, because the file's name needs the CPU ID of a
    // unit. A missing file fails that unit's step later.
    if (keys.Ok() && !step.restoreFolder.empty() &&
        !std::filesystem::is_directory(step.restoreFolder)) {
        keys.Fail(nullptr, "\"restore_folder\" " + step.restoreFolder + " is not a folder");
    }
    if (keys.Ok() && !step.restoreFile.empty()) {
        // Loaded just to find out early whether it can be read. The words are dropped, and
        // TableToRestore loads the file again for each unit.
        const calib::ParsedCalibFile parsed =
            calib::LoadCalibFile(QString::fromStdString(step.restoreFile));
        if (!parsed.file) {
            keys.Fail(nullptr, step.restoreFile + ": " + parsed.error.toStdString());
        }
    }
    config = step;
}

void RunCalibration(const PlanStep& step, StepEnv& env, StepRecord& record) {
    const auto& calibration = std::get<CalibrationStep>(step.config);
    CalibTable found;
    if (const std::string why = env.unit.ReadCalib(found); !why.empty()) {
        return FailStep(record, "reading the table as found: " + why);
    }
    // The backup is stored before anything is written to the unit, so the table as found is kept
    // even if the restore fails. This order must stay.
    env.store.AddCalibTable(env.run, TableRecord("found", found));

    const bool restore = !calibration.restoreFolder.empty() || !calibration.restoreFile.empty();
    CalibTable wanted;
    if (restore) {
        // A failure from here on returns before the second AddCalibTable, so such a run has a
        // "found" table but no "left" one.
        if (const std::string why = TableToRestore(calibration, env.header.cpuId, wanted);
            !why.empty()) {
            return FailStep(record, why);
        }
        if (const std::string why = env.unit.WriteCalib(wanted); !why.empty()) {
            return FailStep(record, "restoring the table: " + why);
        }
    }
    CalibTable left = found;
    if (restore && calibration.verify) {
        if (const std::string why = env.unit.ReadCalib(left); !why.empty()) {
            return FailStep(record, "reading the table back: " + why);
        }
        // Tables of different lengths start from the longer length, so the count cannot come out
        // as 0. With 60 registers read and 64 wanted it starts at 64, and the loop adds the
        // differences among the first 60.
        std::size_t differing =
            left.size() == wanted.size() ? 0 : std::max(left.size(), wanted.size());
        for (std::size_t i = 0; i < std::min(left.size(), wanted.size()); ++i) {
            differing += left[i] != wanted[i] ? 1 : 0;
        }
        Measurement m;
        m.name = "registers_differing";
        m.value = static_cast<double>(differing);
        m.min = 0;
        m.max = 0;
        m.result = differing == 0 ? Outcome::Pass : Outcome::Fail;
        record.measurements.push_back(m);
    } else if (restore) {
        // Without verification the table as left is the one that was written, not one read from
        // the unit, and no measurement is added.
        left = wanted;
    }
    // Reached also when the registers differ, so the record shows what the unit returned and not
    // what it was meant to hold.
    env.store.AddCalibTable(env.run, TableRecord("left", left));
    ResultFromMeasurements(record);
}

}  // namespace vantrel::station
