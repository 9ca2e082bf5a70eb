// The lines the calibration window's log shows for the instrument's answers:
// the calibration writes it acknowledged, and the exception replies that
// refuse a read or a write.
#pragma once

#include <cstdint>
#include <optional>

#include <QString>

namespace vantrel::calib {

// "写入成功. 06H指令, 寄存器0x%04X = 0x%04X" (06H) or "写入成功. 10H指令,
// 寄存器0x%04X" (10H) for a calibration register; none for any other
// register or function.
std::optional<QString> WriteAckLine(std::uint8_t function, std::uint16_t reg, std::uint16_t value);
// "执行异常 0x%X" for an exception reply to 03H, 06H or 10H; none for others.
std::optional<QString> ExceptionLine(std::uint8_t function);

}  // namespace vantrel::calib
