// The calibration table behind its registers: the command register 0xBFFF
// (calibration mode, reset to the computed defaults), writes into the table
// at 0xC000 and the state file that stands in for the flash.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "calibration.h"
#include "slave.h"

namespace vantrel::sim {

class CalibStore {
  public:
    using Console = std::function<void(const QString& line)>;

    // Loads the state file when there is one and puts the table into the
    // registers. `console` (may be empty) hears of a state file not written.
    CalibStore(RegisterFile& regs, QString statePath, Console console);

    const CalibTable& Table() const { return table_; }

    void PowerOn();
    // A stored write to the command register.
    void Command(std::uint16_t value);
    // A stored write into the table registers.
    void TableWritten();

  private:
    void PutIntoRegisters();
    void Store();

    RegisterFile& regs_;
    QString statePath_;  // empty: the table lives in memory only
    Console console_;
    CalibTable table_ = CalibTable::Defaults();
    bool calibMode_ = false;
};

}  // namespace vantrel::sim
