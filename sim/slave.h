// What the instrument's parts share with its Modbus slave: the register
// file they read and write, and the exception codes a request can end with.
#pragma once

#include <cstdint>
#include <vector>

namespace vantrel::sim {

// The 65536 holding registers, indexed by address.
using RegisterFile = std::vector<std::uint16_t>;

inline constexpr std::uint8_t kIllegalFunction = 1;
inline constexpr std::uint8_t kIllegalAddress = 2;
inline constexpr std::uint8_t kIllegalValue = 3;
inline constexpr std::uint8_t kDeviceFailure = 4;
inline constexpr std::uint8_t kBusy = 6;

// Whether a write of `count` registers from `first` covers any of `regs`
// registers from `reg`.
inline bool Touches(int first, int count, int reg, int regs = 1) {
    return first < reg + regs && reg < first + count;
}

}  // namespace vantrel::sim
