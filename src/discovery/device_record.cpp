/*
 * Converts between a device record and its 42 data bytes. Both directions spell out the same
 * offsets, so a field moved in one must move in the other. Decoding takes the whole reply frame,
 * while encoding gives the data bytes alone, without header or CRC.
 */
#include "discovery/device_record.h"

#include <algorithm>

#include "frame/modbus_frame.h"

namespace vantrel::discovery {

std::optional<DeviceRecord> DecodeDeviceRecord(const std::uint8_t* frame, std::size_t length) {
    // The exact length keeps the fixed offsets below inside the frame: 3 header bytes + 42 data +
    // 2 CRC = 47.
    if (length != kRecordFrameLength) {
        return std::nullopt;
    }
    // Skips address, function code and byte count; the last field, at d + 40, ends right before
    // the CRC.
    const std::uint8_t* d = frame + 3;
    DeviceRecord r;
    std::copy_n(d, 12, r.cpuId.begin());
    r.hardwareVersion = frame::ReadU16BE(d + 12);
    r.softwareVersion = frame::ReadU16BE(d + 14);
    std::copy_n(d + 16, 6, r.mac.begin());
    std::copy_n(d + 22, 4, r.ip.begin());
    std::copy_n(d + 26, 4, r.netmask.begin());
    std::copy_n(d + 30, 4, r.gateway.begin());
    r.port = frame::ReadU16BE(d + 34);
    std::copy_n(d + 36, 4, r.systemIp.begin());
    r.systemPort = frame::ReadU16BE(d + 40);
    return r;
}

std::array<std::uint8_t, 42> EncodeDeviceRecord(const DeviceRecord& r) {
    std::array<std::uint8_t, 42> d{};
    std::copy(r.cpuId.begin(), r.cpuId.end(), d.begin());
    frame::WriteU16BE(r.hardwareVersion, d.data() + 12);
    frame::WriteU16BE(r.softwareVersion, d.data() + 14);
    std::copy(r.mac.begin(), r.mac.end(), d.begin() + 16);
    std::copy(r.ip.begin(), r.ip.end(), d.begin() + 22);
    std::copy(r.netmask.begin(), r.netmask.end(), d.begin() + 26);
    std::copy(r.gateway.begin(), r.gateway.end(), d.begin() + 30);
    frame::WriteU16BE(r.port, d.data() + 34);
    std::copy(r.systemIp.begin(), r.systemIp.end(), d.begin() + 36);
    frame::WriteU16BE(r.systemPort, d.data() + 40);
    return d;
}

}  // namespace vantrel::discovery
