// The calibration table (232 registers from 0xC000) as the instrument keeps
// it in flash: the register words themselves, with typed views of each group,
// the computed defaults, and the state file that stands in for the flash.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "analog.h"
#include "registers/register_map.h"

namespace vantrel::sim {

enum class CalibInput {
    LoadVolt,
    LoadCurr120mA,
    LoadCurr1200mA,
    TvccVolt,
    TvccCurr,
    NtcRes,
};

class CalibTable {
  public:
    static constexpr int kWords = reg::kCalibCount;

    std::array<std::uint16_t, kWords> words{};

    // The computed defaults: every point on the nominal design line.
    static CalibTable Defaults();

    PointSet Channel(int channel, int range) const;
    PointSet Input(CalibInput input) const;
    PointSet TvccSet() const;     // x = setting 0..127, y = volts
    PointSet DacVoltage() const;  // x = code, y = millivolts
    PointSet DacCurrent() const;  // x = code, y = microamperes

    // The state file: one "calib" line with the 464 bytes in hexadecimal.
    // Load returns false (and leaves the table alone) when the file is absent
    // or not a complete table.
    bool Load(const QString& path);
    bool Save(const QString& path) const;

  private:
    float FloatAt(int word) const;
    void SetFloat(int word, float value);
    PointSet Floats(int word, int points) const;
    PointSet Shorts(int word) const;
};

}  // namespace vantrel::sim
