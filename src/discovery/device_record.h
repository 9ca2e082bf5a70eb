// The instrument's self-description (21 registers at 0xFF00), as answered to
// a device scan, and the table of answers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vantrel::discovery {

struct DeviceRecord {
    std::array<std::uint8_t, 12> cpuId{};
    std::uint16_t hardwareVersion = 0;
    std::uint16_t softwareVersion = 0;
    std::array<std::uint8_t, 6> mac{};
    std::array<std::uint8_t, 4> ip{};
    std::array<std::uint8_t, 4> netmask{};
    std::array<std::uint8_t, 4> gateway{};
    std::uint16_t port = 0;
    std::array<std::uint8_t, 4> systemIp{};
    std::uint16_t systemPort = 0;
};

inline constexpr int kMaxDevices = 200;
inline constexpr std::size_t kRecordFrameLength = 47;  // 03H reply with 42 data bytes

// Decodes a 47-byte 03H reply frame; any other length is refused.
std::optional<DeviceRecord> DecodeDeviceRecord(const std::uint8_t* frame, std::size_t length);
// The 42 data bytes of a record, as the instrument sends them.
std::array<std::uint8_t, 42> EncodeDeviceRecord(const DeviceRecord& record);

}  // namespace vantrel::discovery
