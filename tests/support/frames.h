// Frame builders shared by the tests: requests built with the core's own
// builders (so a peer is tested with the very bytes the program sends), and
// replies as the instrument sends them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "discovery/device_record.h"
#include "frame/modbus_frame.h"
#include "registers/register_map.h"

namespace vantrel::test {

using Bytes = std::vector<std::uint8_t>;

// Any bytes with a valid CRC appended.
inline Bytes WithCrc(Bytes b) {
    // The length is taken before the resize because the CRC covers only the original bytes and is
    // written right behind them.
    const std::size_t n = b.size();
    b.resize(n + 2);
    frame::AppendCrc(b.data(), n);
    return b;
}

// ---- requests ---------------------------------------------------------------

inline Bytes Trim(Bytes b, std::size_t length) {
    // Cuts the buffer to its first `length` bytes. A length beyond the buffer's size would pad it
    // with zeros instead.
    b.resize(length);
    return b;
}

// The builder gets a bare pointer without a capacity, hence a buffer of kMaxFrame bytes, the room
// the other request builders here take too.
inline Bytes ReadRequest(std::uint16_t reg, std::uint16_t count) {
    Bytes b(frame::kMaxFrame);
    return Trim(b, frame::BuildReadRegisters(b.data(), reg, count));
}

inline Bytes WriteRequest(std::uint16_t reg, std::uint16_t value) {
    Bytes b(frame::kMaxFrame);
    return Trim(b, frame::BuildWriteRegister(b.data(), reg, value));
}

inline Bytes WriteBlock(std::uint16_t reg, std::span<const std::uint16_t> words) {
    Bytes b(frame::kMaxFrame);
    return Trim(b, frame::BuildWriteRegisters(b.data(), reg, words));
}

// Lets a test write the words in braces. The span points into the list, which lives until the call
// is over.
inline Bytes WriteBlock(std::uint16_t reg, std::initializer_list<std::uint16_t> words) {
    return WriteBlock(reg, std::span<const std::uint16_t>(words.begin(), words.size()));
}

// `count` is the number of coils, not of values, and the caller keeps the two in step: ten coils
// need two bytes.
inline Bytes WriteCoils(std::uint16_t first, std::uint16_t count,
                        std::initializer_list<std::uint16_t> bytes) {
    Bytes b(frame::kMaxFrame);
    return Trim(
        b, frame::BuildWriteCoils(b.data(), first, count,
                                  std::span<const std::uint16_t>(bytes.begin(), bytes.size())));
}

// MacOf(n) gives the same MAC that ScanRecord(n) puts before its reply, so a test can match a
// request with its answer.
inline Bytes BroadcastRead(const frame::Mac& mac, std::uint16_t reg, std::uint16_t count) {
    Bytes b(frame::kMaxFrame);
    return Trim(b, frame::BuildBroadcastRead(b.data(), mac, reg, count));
}

inline Bytes BroadcastWrite(const frame::Mac& mac, std::uint16_t reg,
                            std::span<const std::uint16_t> words) {
    Bytes b(frame::kMaxFrame);
    return Trim(b, frame::BuildBroadcastWrite(b.data(), mac, reg, words));
}

// `data` is this piece alone, while `total` and `offset` are handed on unchanged. The piece must
// leave room for the rest of the frame within kMaxFrame.
inline Bytes FileBlock(std::uint32_t total, std::uint32_t offset,
                       std::span<const std::uint8_t> data) {
    Bytes b(frame::kMaxFrame);
    return Trim(b, frame::BuildFileBlock(b.data(), total, offset, data));
}

// The length comes from the view, so the text needs no terminating zero and none is added.
inline Bytes LuaCommand(std::string_view text) {
    Bytes b(frame::kMaxFrame);
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    return Trim(b, frame::BuildLuaCommand(b.data(), std::span<const std::uint8_t>(p, text.size())));
}

// A firmware record as the upgrade sends it: always a 512-byte area.
inline Bytes FileRecord(std::uint16_t record, std::span<const std::uint8_t> data) {
    Bytes b(frame::kMaxFrame);
    return Trim(b, frame::BuildWriteFileRecord(b.data(), 0x0C, record, 512, data));
}

// ---- replies ----------------------------------------------------------------

// A 03H reply carrying `data`; the byte-count field holds the low 8 bits of
// its length, as the instrument sends long reads.
inline Bytes ReadReply(const Bytes& data) {
    // A reply with 300 data bytes carries 0x2C (300 - 256 = 44) as its count, so a reader of long
    // replies must go by the length received.
    Bytes b{reg::kSlaveAddress, reg::kFnReadHolding, static_cast<std::uint8_t>(data.size() & 0xFF)};
    b.insert(b.end(), data.begin(), data.end());
    return WithCrc(b);
}

// The acknowledgement of a single write repeats the request, so the request builder makes it.
// Eight bytes hold address, function, register, value and CRC.
inline Bytes WriteSingleAck(std::uint16_t r, std::uint16_t value) {
    Bytes b(8);
    b.resize(frame::BuildWriteRegister(b.data(), r, value));
    return b;
}

// `function` goes out as given, so the caller passes it with the error bit already set, such as
// 0x83 for a failed 03H.
inline Bytes ExceptionReply(std::uint8_t function, std::uint8_t code) {
    return WithCrc({reg::kSlaveAddress, function, code});
}

// Appends four bytes, which fill two registers. Use it on the data before ReadReply, which closes
// the frame with the CRC.
inline void PutFloat(Bytes& b, float v) {
    std::uint8_t p[4];
    frame::WriteFloatBE(v, p);
    b.insert(b.end(), p, p + 4);
}

// Instruments differ only in the last byte. The leading 0x02 marks a locally administered address.
inline frame::Mac MacOf(std::uint8_t last) {
    return {0x02, 0x00, 0x00, 0x00, 0x00, last};
}

// A scan answer: the replying instrument's MAC, then the 47-byte 03H reply.
inline Bytes ScanRecord(std::uint8_t last) {
    // `last` ends both the MAC and the IP address, so records made with different values are
    // different instruments in both.
    discovery::DeviceRecord r;
    r.mac = MacOf(last);
    r.ip = {127, 0, 0, last};
    r.hardwareVersion = 0x0102;
    r.softwareVersion = 0x0203;
    r.port = 30010;
    const auto data = discovery::EncodeDeviceRecord(r);
    Bytes b(r.mac.begin(), r.mac.end());
    // The CRC is finished before the MAC goes in front, so it covers the reply alone. Six MAC
    // bytes and the 47 of the reply make 53.
    const Bytes reply = ReadReply(Bytes(data.begin(), data.end()));
    b.insert(b.end(), reply.begin(), reply.end());
    return b;
}

// ---- reading replies --------------------------------------------------------

inline std::uint16_t WordAt(const Bytes& reply, int index) {
    // Skips the address, function and byte count, so register 2 of the reply starts at byte 7. The
    // reply must be long enough to hold the register asked for.
    return frame::ReadU16BE(reply.data() + 3 + 2 * index);
}

// `index` counts registers, not floats: the second float of a reply is at index 2.
inline float FloatAt(const Bytes& reply, int index) {
    return static_cast<float>(frame::ReadFloatBE(reply.data() + 3 + 2 * index));
}

inline bool IsException(const Bytes& reply, std::uint8_t function, std::uint8_t code) {
    // The size is compared first, so a short or empty reply is never indexed. The error bit is
    // added here, so a plain 0x03 matches a reply with 0x83.
    return reply.size() == 5 && reply[1] == (function | 0x80) && reply[2] == code &&
           frame::CrcValid(reply.data(), reply.size());
}

}  // namespace vantrel::test
