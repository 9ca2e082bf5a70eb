#include "request_framer.h"

#include <array>

#include "frame/modbus_frame.h"
#include "registers/register_map.h"

namespace vantrel::sim {
namespace {

// The most candidate lengths any function has: 65H frames give their length
// only to the 256 byte, so each of the 256 possible lengths is tried.
constexpr std::size_t kMaxCandidates = 256;
// A frame of an unknown function is at most a standard Modbus ADU.
constexpr std::size_t kMaxUnknownFrame = 256;
// The firmware records always carry a 512-byte area.
constexpr std::size_t kRecordFrame = 512 + 12;
// Lengths no request can have are not waited for: noise that happens to
// announce one is skipped instead of holding up the requests behind it.
static_assert(frame::kMaxFrame < RequestFramer::kCapacity);

struct Candidates {
    std::array<std::size_t, kMaxCandidates> length{};
    std::size_t count = 0;
    bool needHeader = false;  // too few bytes to know the lengths
    void Add(std::size_t n) { length[count++] = n; }
};

Candidates CandidatesFor(const std::uint8_t* p, std::size_t n) {
    using namespace reg;
    Candidates c;
    auto need = [&](std::size_t header) {
        c.needHeader = n < header;
        return !c.needHeader;
    };
    switch (p[1]) {
        case kFnReadCoils:
        case kFnReadDiscrete:
        case kFnReadHolding:
        case kFnReadInput:
        case kFnWriteCoil:
        case kFnWriteSingle:
            c.Add(8);
            break;
        case kFnWriteCoils:
            if (need(6) && frame::ReadU16BE(p + 4) <= 8U * frame::kMaxCoilBytes) {
                c.Add(9 + (frame::ReadU16BE(p + 4) + 7U) / 8U);
            }
            break;
        case kFnWriteMultiple:
            if (need(6) && frame::ReadU16BE(p + 4) <= frame::kMaxWriteWords) {
                c.Add(9 + 2U * frame::ReadU16BE(p + 4));
            }
            break;
        case kFnWriteFileRecord:
            if (need(10)) {
                c.Add(std::size_t{p[2]} + 5);
                if (frame::ReadU16BE(p + 8) <= frame::kMaxRecordArea) {
                    c.Add(12 + std::size_t{frame::ReadU16BE(p + 8)});
                }
                c.Add(kRecordFrame);
            }
            break;
        case kFnLuaFile:
            if (need(14)) {
                const std::uint32_t count = frame::ReadU32BE(p + 10);
                if (count <= kLuaMaxTextBytes) {
                    c.Add(16 + std::size_t{count});
                }
            }
            break;
        case kFnLuaCommand:
            if (need(4) && p[3] == 0) {
                for (std::size_t low = 0; low < 256; ++low) {
                    const std::size_t text = std::size_t{p[2]} * 256 + low;
                    if (text <= kLuaMaxTextBytes) {
                        c.Add(text + 7);
                    }
                }
            }
            break;
        default:
            for (std::size_t len = 4; len <= kMaxUnknownFrame; ++len) {
                c.Add(len);
            }
            break;
    }
    return c;
}

}  // namespace

RequestFramer::Scan RequestFramer::Examine(std::size_t start, std::size_t& length) const {
    const std::uint8_t* p = buffer_.data() + start;
    const std::size_t n = buffer_.size() - start;
    if (p[0] != reg::kSlaveAddress) {
        return Scan::Garbage;
    }
    if (n < 2) {
        return Scan::NeedMore;
    }
    const Candidates c = CandidatesFor(p, n);
    if (c.needHeader) {
        return Scan::NeedMore;
    }
    bool longer = false;
    for (std::size_t i = 0; i < c.count; ++i) {
        const std::size_t len = c.length[i];
        if (len > n) {
            longer = true;
            continue;
        }
        // The 65H text ends with a zero byte before the CRC.
        if (p[1] == reg::kFnLuaCommand && p[len - 3] != 0) {
            continue;
        }
        if (frame::CrcValid(p, len)) {
            length = len;
            return Scan::Frame;
        }
    }
    return longer ? Scan::NeedMore : Scan::Garbage;
}

}  // namespace vantrel::sim
