// Modbus-RTU framing: the CRC, the big-endian value codecs and the request
// builders. The builders are pure: they write a frame into a caller's buffer
// and return its length, so the program, the command line and the virtual
// instrument build byte-identical frames.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vantrel::frame {

// Largest frame any builder produces (0FH with 2043 data bytes).
inline constexpr std::size_t kMaxFrame = 2052;
// Limits of the builders' data areas.
inline constexpr std::uint16_t kMaxWriteWords = 1019;
inline constexpr std::uint16_t kMaxBroadcastWords = 120;
inline constexpr std::uint16_t kMaxCoilBytes = 2043;
inline constexpr std::uint32_t kMaxTextBytes = 2032;
inline constexpr std::uint16_t kMaxRecordArea = 2036;
inline constexpr std::size_t kTxBufferSize = 2048;

using Mac = std::array<std::uint8_t, 6>;
inline constexpr Mac kAllDevices{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// CRC-16/MODBUS: by folding with carry-less multiplication where the
// processor has it and the frame is long, by the byte tables otherwise. The
// result holds the byte that goes first on the wire in its high half, so
// builders append the high byte, then the low byte.
std::uint16_t ModbusCrc16(const std::uint8_t* bytes, std::size_t length);
// True when the CRC over the frame including its two CRC bytes is 0.
bool CrcValid(const std::uint8_t* bytes, std::size_t length);
// Appends the CRC of bytes[0..length) at bytes[length], bytes[length + 1].
void AppendCrc(std::uint8_t* bytes, std::size_t length);

// The readers are inline: decoders call them for every sample of a capture.
inline std::uint16_t ReadU16BE(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline std::uint32_t ReadU32BE(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

void WriteU16BE(std::uint16_t value, std::uint8_t* p);
void WriteU32BE(std::uint32_t value, std::uint8_t* p);
// IEEE-754 single precision, high byte first, widened to double. A NaN
// pattern reads as 0, as the instrument's tools always did.
inline double ReadFloatBE(const std::uint8_t* p) {
    const float f = std::bit_cast<float>(ReadU32BE(p));
    return std::isnan(f) ? 0.0 : static_cast<double>(f);
}
void WriteFloatBE(float value, std::uint8_t* p);
// A float as two registers, high half first.
std::array<std::uint16_t, 2> FloatToWords(float value);
float WordsToFloat(std::uint16_t high, std::uint16_t low);

// Request builders. `out` must hold the returned length; kMaxFrame always does.
std::size_t BuildReadRegisters(std::uint8_t* out, std::uint16_t reg, std::uint16_t count);
std::size_t BuildWriteRegister(std::uint8_t* out, std::uint16_t reg, std::uint16_t value);
// At most kMaxWriteWords words.
std::size_t BuildWriteRegisters(std::uint8_t* out, std::uint16_t reg,
                                std::span<const std::uint16_t> words);
// One data byte per word, taken from its low byte; (coilCount + 7) / 8 words.
std::size_t BuildWriteCoils(std::uint8_t* out, std::uint16_t firstCoil, std::uint16_t coilCount,
                            std::span<const std::uint16_t> words);
std::size_t BuildBroadcastRead(std::uint8_t* out, const Mac& mac, std::uint16_t reg,
                               std::uint16_t count);
// At most kMaxBroadcastWords words.
std::size_t BuildBroadcastWrite(std::uint8_t* out, const Mac& mac, std::uint16_t reg,
                                std::span<const std::uint16_t> words);
// 64H: returns 0 (nothing built) for more than kMaxTextBytes bytes.
std::size_t BuildFileBlock(std::uint8_t* out, std::uint32_t totalLength, std::uint32_t offset,
                           std::span<const std::uint8_t> data);
// 65H: returns 0 for more than kMaxTextBytes bytes. Bytes 2-3 carry bits
// 8..23 of the count; the text is followed by one zero byte.
std::size_t BuildLuaCommand(std::uint8_t* out, std::span<const std::uint8_t> text);
// 15H: always areaLength + 12 bytes. Bytes between the data and the CRC that
// this call does not write keep what `out` held before; the CRC covers them.
std::size_t BuildWriteFileRecord(std::uint8_t* out, std::uint8_t lengthByte,
                                 std::uint16_t recordNumber, std::uint16_t areaLength,
                                 std::span<const std::uint8_t> data);

}  // namespace vantrel::frame
