/*
 * Keeps the calibration table, its registers and its state file in step. A reset flows from table
 * to registers, a register write from registers to table, and both end in Store.
 */
#include "calib_store.h"

#include <algorithm>

#include "registers/register_map.h"

namespace vantrel::sim {

using namespace reg;

CalibStore::CalibStore(RegisterFile& regs, QString statePath, Console console)
    : regs_(regs), statePath_(std::move(statePath)), console_(std::move(console)) {
    // Load's result can be ignored: on failure the table still holds the defaults it was
    // initialised with.
    if (!statePath_.isEmpty()) {
        table_.Load(statePath_);
    }
    PutIntoRegisters();
}

void CalibStore::PowerOn() {
    calibMode_ = false;
    regs_[kCalibCommand] = kCalibOff;
}

void CalibStore::Command(std::uint16_t value) {
    if (value == kCalibReset) {
        table_ = CalibTable::Defaults();
        PutIntoRegisters();
        Store();
    } else {
        // Values other than the reset and on commands switch the mode off; a reset leaves it
        // unchanged.
        calibMode_ = value == kCalibOn;
    }
    // Reads back as the mode, not as the last command.
    regs_[kCalibCommand] = calibMode_ ? kCalibOn : kCalibOff;
}

void CalibStore::TableWritten() {
    std::copy(regs_.begin() + kCalibTable, regs_.begin() + kCalibTable + kCalibCount,
              table_.words.begin());
    Store();
}

void CalibStore::PutIntoRegisters() {
    std::copy(table_.words.begin(), table_.words.end(), regs_.begin() + kCalibTable);
}

void CalibStore::Store() {
    if (!statePath_.isEmpty() && !table_.Save(statePath_) && console_) {
        console_(QStringLiteral("state file %1 not written").arg(statePath_));
    }
}

}  // namespace vantrel::sim
