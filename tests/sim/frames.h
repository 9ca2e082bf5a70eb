// Request frames for the tests, built with the core's builders so the
// simulator is tested with the very bytes the program sends.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "link/modbus_frame.h"

namespace vantrel::sim::test {

using Bytes = std::vector<std::uint8_t>;

// Takes its own copy, so the caller's buffer keeps its size. A length above the present size would
// add zero bytes instead of cutting.
inline Bytes Trim(Bytes b, std::size_t length) {
    b.resize(length);
    return b;
}

// `count` is in 16-bit registers, not bytes or values: a float takes two, and 24 registers come
// back as 48 data bytes.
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

// Lets a test write the words in braces. The span only borrows the list's storage, which lasts
// until the caller's full expression ends.
inline Bytes WriteBlock(std::uint16_t reg, std::initializer_list<std::uint16_t> words) {
    return WriteBlock(reg, std::span<const std::uint16_t>(words.begin(), words.size()));
}

inline Bytes WriteCoils(std::uint16_t first, std::uint16_t count,
                        std::initializer_list<std::uint16_t> bytes) {
    Bytes b(frame::kMaxFrame);
    return Trim(
        b, frame::BuildWriteCoils(b.data(), first, count,
                                  std::span<const std::uint16_t>(bytes.begin(), bytes.size())));
}

inline Bytes BroadcastRead(const frame::Mac& mac, std::uint16_t reg, std::uint16_t count) {
    Bytes b(frame::kMaxFrame);
    return Trim(b, frame::BuildBroadcastRead(b.data(), mac, reg, count));
}

inline Bytes BroadcastWrite(const frame::Mac& mac, std::uint16_t reg,
                            std::span<const std::uint16_t> words) {
    Bytes b(frame::kMaxFrame);
    return Trim(b, frame::BuildBroadcastWrite(b.data(), mac, reg, words));
}

// `total` is the size of the whole file and `offset` the place of this block in it: a 2500-byte
// file goes out at offsets 0, 1024 and 2048.
inline Bytes FileBlock(std::uint32_t total, std::uint32_t offset,
                       std::span<const std::uint8_t> data) {
    Bytes b(frame::kMaxFrame);
    return Trim(b, frame::BuildFileBlock(b.data(), total, offset, data));
}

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

// Any bytes with a valid CRC appended.
inline Bytes WithCrc(Bytes b) {
    // The length is taken before the buffer grows, because the CRC covers only the original bytes
    // and goes into the two added ones.
    const std::size_t n = b.size();
    b.resize(n + 2);
    frame::AppendCrc(b.data(), n);
    return b;
}

// `index` counts 16-bit words after the three header bytes, so word 6 starts at byte 15. The reply
// must hold at least 5 + 2 * index bytes.
inline std::uint16_t WordAt(const Bytes& reply, int index) {
    return frame::ReadU16BE(reply.data() + 3 + 2 * index);
}

// The index still counts words, not floats: the k-th float of a block is at index 2 * k, and it
// needs four bytes from there.
inline float FloatAt(const Bytes& reply, int index) {
    return static_cast<float>(frame::ReadFloatBE(reply.data() + 3 + 2 * index));
}

inline bool IsException(const Bytes& reply, std::uint8_t function, std::uint8_t code) {
    // The size is tested first, so a short or empty reply is not indexed. The function comes back
    // with its top bit set: 0x03 as 0x83.
    return reply.size() == 5 && reply[1] == (function | 0x80) && reply[2] == code &&
           frame::CrcValid(reply.data(), reply.size());
}

}  // namespace vantrel::sim::test
