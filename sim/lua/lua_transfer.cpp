/*
 * Unpacks the two Lua requests and hands their text to the callbacks given at construction. File
 * copies each block into one buffer allocated up front, and open_, total_ and next_ carry the
 * progress from block to block; Command keeps no state. An empty callback counts as acceptance.
 */
#include "lua_transfer.h"

#include <algorithm>
#include <cstring>

#include "frame/modbus_frame.h"
#include "registers/register_map.h"
#include "slave.h"

namespace vantrel::sim {

using frame::ReadU32BE;

LuaTransfer::LuaTransfer(Run runProgram, Run runCommand)
    : runProgram_(std::move(runProgram)),
      runCommand_(std::move(runCommand)),
      program_(kMaxProgramBytes) {}

std::uint8_t LuaTransfer::File(const std::uint8_t* p, std::size_t n, const Peer& from) {
    if (n < 16) {
        return kIllegalValue;
    }
    const std::uint32_t total = ReadU32BE(p + 2);
    const std::uint32_t offset = ReadU32BE(p + 6);
    const std::uint32_t count = ReadU32BE(p + 10);
    // The order of the tests matters: count is bounded before 16 + count is formed, and offset
    // before total - offset, so neither wraps.
    if (count > reg::kLuaMaxTextBytes || n != 16 + count || total > kMaxProgramBytes ||
        offset > total || count > total - offset) {
        return kIllegalValue;
    }
    if (offset == 0) {
        open_ = true;
        total_ = total;
        next_ = 0;
    } else if (!open_ || total != total_ || offset > next_) {
        // A block of another file, or one after a gap: the file is not whole.
        return kIllegalValue;
    }
    std::memcpy(program_.data() + offset, p + 14, count);
    // A block may be sent again, so next_ must not move back: at 300, repeating bytes 100..199
    // leaves it at 300.
    next_ = std::max(next_, offset + count);
    if (offset + count == total) {
        open_ = false;
        const QByteArray code(reinterpret_cast<const char*>(program_.data()),
                              static_cast<qsizetype>(total));
        if (runProgram_ && !runProgram_(code, from)) {
            return kBusy;
        }
    }
    return 0;
}

std::uint8_t LuaTransfer::Command(const std::uint8_t* p, std::size_t n, const Peer& from) {
    if (n < 7) {
        return kIllegalValue;
    }
    // Bytes 2-3 carry bits 8..23 of the text length; a zero ends the text.
    const std::size_t text = n - 7;
    // With n = 307 the text is 300 bytes, so p[2] must be 1 and p[3] 0.
    if (text > reg::kLuaMaxTextBytes || p[2] != ((text >> 8) & 0xFF) ||
        p[3] != ((text >> 16) & 0xFF) || p[n - 3] != 0) {
        return kIllegalValue;
    }
    const QByteArray code(reinterpret_cast<const char*>(p + 4), static_cast<qsizetype>(text));
    if (runCommand_ && !runCommand_(code, from)) {
        return kBusy;
    }
    return 0;
}

}  // namespace vantrel::sim
