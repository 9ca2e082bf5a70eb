// The calibration table (232 registers at 0xC000) as the program keeps it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "registers/register_map.h"

namespace vantrel::calib {

// Two calibration points: x1, y1, x2, y2 (x raw, y physical).
struct CalibGroup {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct CalibBlock {
    std::array<CalibGroup, 8> ch1{};
    std::array<CalibGroup, 8> ch2{};
    CalibGroup loadVolt{};
    std::array<CalibGroup, 2> loadCurr1{};  // 120 mA range, four points
    std::array<CalibGroup, 2> loadCurr2{};  // 1200 mA range
    CalibGroup tvccVolt{};
    std::array<CalibGroup, 2> tvccCurr{};
    CalibGroup tvccSet{};
    std::array<std::int16_t, 8> dac10V{};  // X1, Y1 .. X4, Y4
    std::array<std::int16_t, 8> dac20mA{};
    std::array<CalibGroup, 2> ntcRes{};
};

// The 232 registers of the table, in wire order.
using CalibWords = std::array<std::uint16_t, reg::kCalibCount>;

inline constexpr std::size_t kCalibDataBytes = 2 * reg::kCalibCount;       // 464
inline constexpr std::size_t kCalibFrameLength = 3 + kCalibDataBytes + 2;  // 469

// Decodes the 03H reply (byte count 0xD0, the low 8 bits of 464).
std::optional<CalibBlock> DecodeCalibBlock(const std::uint8_t* frame, std::size_t length);
// The 232 registers of a block, in wire order.
std::array<std::uint16_t, reg::kCalibCount> EncodeCalibBlock(const CalibBlock& block);
CalibBlock CalibFromWords(const std::array<std::uint16_t, reg::kCalibCount>& words);

}  // namespace vantrel::calib
