// The ten GPIO lines D0..D9, shared between the Modbus side and Lua programs,
// which run on their own thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace vantrel::sim {

struct GpioLines {
    static constexpr int kLines = 10;

    std::atomic<std::uint16_t> xRow{0};  // the check-box registers 0x0140..0x0149
    std::atomic<std::uint16_t> yRow{0};  // the coils

    static void SetBit(std::atomic<std::uint16_t>& row, int line, bool on) {
        const auto bit = static_cast<std::uint16_t>(1U << line);
        if (on) {
            row.fetch_or(bit);
        } else {
            row.fetch_and(static_cast<std::uint16_t>(~bit));
        }
    }
};

}  // namespace vantrel::sim
