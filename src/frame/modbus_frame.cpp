#include "frame/modbus_frame.h"

#include <bit>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "registers/register_map.h"

namespace vantrel::frame {
namespace {

struct CrcTables {
    std::array<std::uint8_t, 256> high{};
    std::array<std::uint8_t, 256> low{};
};

// The two byte tables of the reflected polynomial 0xA001: `high` is the low
// byte of each 16-bit table entry, `low` its high byte.
constexpr CrcTables MakeTables() {
    CrcTables t;
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) ? (crc >> 1) ^ 0xA001U : crc >> 1;
        }
        t.high[i] = static_cast<std::uint8_t>(crc & 0xFFU);
        t.low[i] = static_cast<std::uint8_t>(crc >> 8);
    }
    return t;
}

constexpr CrcTables kTables = MakeTables();

// The same CRC eight bytes at a time (slicing-by-8), for the 1029-byte wave
// blocks that every capture checks: entry k of a table is the CRC register
// after a byte followed by k zero bytes.
using SliceTables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr SliceTables MakeSliceTables() {
    SliceTables t{};
    for (unsigned i = 0; i < 256; ++i) {
        t[0][i] = static_cast<std::uint16_t>(kTables.high[i] | (kTables.low[i] << 8));
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (unsigned i = 0; i < 256; ++i) {
            const std::uint16_t prev = t[k - 1][i];
            t[k][i] = static_cast<std::uint16_t>((prev >> 8) ^ t[0][prev & 0xFF]);
        }
    }
    return t;
}

constexpr SliceTables kSlices = MakeSliceTables();

std::uint8_t* PutHeader(std::uint8_t* out, std::uint8_t function, std::uint16_t reg,
                        std::uint16_t second) {
    out[0] = reg::kSlaveAddress;
    out[1] = function;
    WriteU16BE(reg, out + 2);
    WriteU16BE(second, out + 4);
    return out + 6;
}

// `crc` is the register to start from (0xFFFF for a whole frame); the result
// is in ModbusCrc16's byte order.
std::uint16_t TableCrc16(const std::uint8_t* bytes, std::size_t length, std::uint16_t crc) {
    // The register's low byte is `hi`, its high byte `lo`.
    std::size_t n = 0;
    for (; n + 8 <= length; n += 8) {
        const std::uint8_t* b = bytes + n;
        crc = static_cast<std::uint16_t>(kSlices[7][(crc ^ b[0]) & 0xFF] ^
                                         kSlices[6][((crc >> 8) ^ b[1]) & 0xFF] ^ kSlices[5][b[2]] ^
                                         kSlices[4][b[3]] ^ kSlices[3][b[4]] ^ kSlices[2][b[5]] ^
                                         kSlices[1][b[6]] ^ kSlices[0][b[7]]);
    }
    std::uint8_t hi = static_cast<std::uint8_t>(crc & 0xFF);
    std::uint8_t lo = static_cast<std::uint8_t>(crc >> 8);
    for (; n < length; ++n) {
        const std::uint8_t i = hi ^ bytes[n];
        hi = lo ^ kTables.high[i];
        lo = kTables.low[i];
    }
    return static_cast<std::uint16_t>((hi << 8) | lo);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VANTREL_CRC_FOLDING 1

// The wave blocks' CRC by carry-less multiplication, 64 bytes a round: the
// byte tables need about 0.55 ns a byte, and every reply waits for its check
// before the next request goes out.
//
// The CRC depends only on the message modulo the generator G = x^16 + x^15 +
// x^2 + 1, so a 16-byte block A followed by 16-byte B may be replaced by one
// block congruent to A * x^128 + B. The bytes are bit-reflected: loaded as a
// little-endian 128-bit number, bit i is the coefficient of x^(127 - i), the
// low 64 bits are the upper half of A. For those halves the fold multiplies
// by x^(d + 64) and x^d mod G (d the distance folded over), each reflected
// into a 64-bit constant; a 64 x 64 product of reflected operands comes out
// shifted by one place, so the constants are those of x^(d + 63) and
// x^(d - 1). A product has at most 80 bits and stays inside the block.

// x^n mod G, coefficient j in bit j.
constexpr std::uint32_t XPowerModG(unsigned n) {
    std::uint32_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if ((r & 0x10000U) != 0) {
            r ^= 0x18005U;
        }
    }
    return r;
}

// A residue reflected into the top 16 bits of 64: coefficient j in bit 63 - j.
constexpr long long Reflected64(std::uint32_t residue) {
    std::uint64_t v = 0;
    for (int j = 0; j < 16; ++j) {
        if (((residue >> j) & 1U) != 0) {
            v |= std::uint64_t{1} << (63 - j);
        }
    }
    return static_cast<long long>(v);
}

// Folding over 128 bits (the next block) and over 512 (four lanes apart).
constexpr long long kFold128Upper = Reflected64(XPowerModG(128 + 63));
constexpr long long kFold128Lower = Reflected64(XPowerModG(128 - 1));
constexpr long long kFold512Upper = Reflected64(XPowerModG(512 + 63));
constexpr long long kFold512Lower = Reflected64(XPowerModG(512 - 1));
constexpr std::size_t kFoldingMin = 64;

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i block, __m128i constants) {
    return _mm_xor_si128(_mm_clmulepi64_si128(block, constants, 0x00),
                         _mm_clmulepi64_si128(block, constants, 0x11));
}

__attribute__((target("pclmul,sse2"))) inline __m128i Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// `length` >= kFoldingMin.
__attribute__((target("pclmul,sse2"))) std::uint16_t FoldingCrc16(const std::uint8_t* bytes,
                                                                  std::size_t length) {
    const __m128i by128 = _mm_set_epi64x(kFold128Lower, kFold128Upper);
    const __m128i by512 = _mm_set_epi64x(kFold512Lower, kFold512Upper);
    // The start value 0xFFFF is the same as the message's first two bytes
    // inverted and a start from 0.
    __m128i lane0 = _mm_xor_si128(Load(bytes), _mm_cvtsi32_si128(0xFFFF));
    __m128i lane1 = Load(bytes + 16);
    __m128i lane2 = Load(bytes + 32);
    __m128i lane3 = Load(bytes + 48);
    std::size_t n = 64;
    for (; n + 64 <= length; n += 64) {
        lane0 = _mm_xor_si128(Fold(lane0, by512), Load(bytes + n));
        lane1 = _mm_xor_si128(Fold(lane1, by512), Load(bytes + n + 16));
        lane2 = _mm_xor_si128(Fold(lane2, by512), Load(bytes + n + 32));
        lane3 = _mm_xor_si128(Fold(lane3, by512), Load(bytes + n + 48));
    }
    __m128i block = _mm_xor_si128(Fold(lane0, by128), lane1);
    block = _mm_xor_si128(Fold(block, by128), lane2);
    block = _mm_xor_si128(Fold(block, by128), lane3);
    for (; n + 16 <= length; n += 16) {
        block = _mm_xor_si128(Fold(block, by128), Load(bytes + n));
    }
    // The last block and what is left of the message, from a start of 0.
    std::uint8_t rest[32];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), block);
    std::memcpy(rest + 16, bytes + n, length - n);
    return TableCrc16(rest, 16 + (length - n), 0);
}

bool CanFold() {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") != 0;
    }();
    return supported;
}
#endif
}  // namespace

std::uint16_t ModbusCrc16(const std::uint8_t* bytes, std::size_t length) {
#ifdef VANTREL_CRC_FOLDING
    if (length >= kFoldingMin && CanFold()) {
        return FoldingCrc16(bytes, length);
    }
#endif
    return TableCrc16(bytes, length, 0xFFFF);
}

bool CrcValid(const std::uint8_t* bytes, std::size_t length) {
    return length >= 2 && ModbusCrc16(bytes, length) == 0;
}

void AppendCrc(std::uint8_t* bytes, std::size_t length) {
    const std::uint16_t crc = ModbusCrc16(bytes, length);
    bytes[length] = static_cast<std::uint8_t>(crc >> 8);
    bytes[length + 1] = static_cast<std::uint8_t>(crc & 0xFF);
}

void WriteU16BE(std::uint16_t value, std::uint8_t* p) {
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value & 0xFF);
}

void WriteU32BE(std::uint32_t value, std::uint8_t* p) {
    p[0] = static_cast<std::uint8_t>(value >> 24);
    p[1] = static_cast<std::uint8_t>(value >> 16);
    p[2] = static_cast<std::uint8_t>(value >> 8);
    p[3] = static_cast<std::uint8_t>(value);
}

void WriteFloatBE(float value, std::uint8_t* p) {
    WriteU32BE(std::bit_cast<std::uint32_t>(value), p);
}

std::array<std::uint16_t, 2> FloatToWords(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits & 0xFFFF)};
}

float WordsToFloat(std::uint16_t high, std::uint16_t low) {
    return std::bit_cast<float>((std::uint32_t{high} << 16) | low);
}

std::size_t BuildReadRegisters(std::uint8_t* out, std::uint16_t reg, std::uint16_t count) {
    PutHeader(out, reg::kFnReadHolding, reg, count);
    AppendCrc(out, 6);
    return 8;
}

std::size_t BuildWriteRegister(std::uint8_t* out, std::uint16_t reg, std::uint16_t value) {
    PutHeader(out, reg::kFnWriteSingle, reg, value);
    AppendCrc(out, 6);
    return 8;
}

std::size_t BuildWriteRegisters(std::uint8_t* out, std::uint16_t reg,
                                std::span<const std::uint16_t> words) {
    const auto count = static_cast<std::uint16_t>(words.size());
    std::uint8_t* p = PutHeader(out, reg::kFnWriteMultiple, reg, count);
    *p++ = static_cast<std::uint8_t>((2 * count) & 0xFF);
    for (const std::uint16_t w : words) {
        WriteU16BE(w, p);
        p += 2;
    }
    const auto length = static_cast<std::size_t>(p - out);
    AppendCrc(out, length);
    return length + 2;
}

std::size_t BuildWriteCoils(std::uint8_t* out, std::uint16_t firstCoil, std::uint16_t coilCount,
                            std::span<const std::uint16_t> words) {
    const std::size_t n = (std::size_t{coilCount} + 7) / 8;
    std::uint8_t* p = PutHeader(out, reg::kFnWriteCoils, firstCoil, coilCount);
    *p++ = static_cast<std::uint8_t>(n & 0xFF);
    for (std::size_t i = 0; i < n; ++i) {
        *p++ = i < words.size() ? static_cast<std::uint8_t>(words[i] & 0xFF) : 0;
    }
    const auto length = static_cast<std::size_t>(p - out);
    AppendCrc(out, length);
    return length + 2;
}

std::size_t BuildBroadcastRead(std::uint8_t* out, const Mac& mac, std::uint16_t reg,
                               std::uint16_t count) {
    std::memcpy(out, mac.data(), mac.size());
    return mac.size() + BuildReadRegisters(out + mac.size(), reg, count);
}

std::size_t BuildBroadcastWrite(std::uint8_t* out, const Mac& mac, std::uint16_t reg,
                                std::span<const std::uint16_t> words) {
    std::memcpy(out, mac.data(), mac.size());
    return mac.size() + BuildWriteRegisters(out + mac.size(), reg, words);
}

std::size_t BuildFileBlock(std::uint8_t* out, std::uint32_t totalLength, std::uint32_t offset,
                           std::span<const std::uint8_t> data) {
    if (data.size() > kMaxTextBytes) {
        return 0;
    }
    out[0] = reg::kSlaveAddress;
    out[1] = reg::kFnLuaFile;
    WriteU32BE(totalLength, out + 2);
    WriteU32BE(offset, out + 6);
    WriteU32BE(static_cast<std::uint32_t>(data.size()), out + 10);
    if (!data.empty()) {
        std::memcpy(out + 14, data.data(), data.size());
    }
    AppendCrc(out, 14 + data.size());
    return 16 + data.size();
}

std::size_t BuildLuaCommand(std::uint8_t* out, std::span<const std::uint8_t> text) {
    if (text.size() > kMaxTextBytes) {
        return 0;
    }
    const auto count = static_cast<std::uint32_t>(text.size());
    out[0] = reg::kSlaveAddress;
    out[1] = reg::kFnLuaCommand;
    out[2] = static_cast<std::uint8_t>(count >> 8);
    out[3] = static_cast<std::uint8_t>(count >> 16);
    if (!text.empty()) {
        std::memcpy(out + 4, text.data(), text.size());
    }
    out[4 + text.size()] = 0;
    AppendCrc(out, 5 + text.size());
    return 7 + text.size();
}

std::size_t BuildWriteFileRecord(std::uint8_t* out, std::uint8_t lengthByte,
                                 std::uint16_t recordNumber, std::uint16_t areaLength,
                                 std::span<const std::uint8_t> data) {
    out[0] = reg::kSlaveAddress;
    out[1] = reg::kFnWriteFileRecord;
    out[2] = lengthByte;
    out[3] = 0x06;
    WriteU16BE(0x0001, out + 4);
    WriteU16BE(recordNumber, out + 6);
    WriteU16BE(static_cast<std::uint16_t>(data.size()), out + 8);
    const std::size_t n = data.size() < areaLength ? data.size() : areaLength;
    if (n > 0) {
        std::memcpy(out + 10, data.data(), n);
    }
    AppendCrc(out, std::size_t{areaLength} + 10);
    return std::size_t{areaLength} + 12;
}

}  // namespace vantrel::frame
