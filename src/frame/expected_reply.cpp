/*
 * Derives from a sent request the shape its reply must have, then tests received bytes against it,
 * either as a complete frame or as a beginning that may still grow. An unchecked expectation
 * accepts everything in both tests.
 */
#include "frame/expected_reply.h"

#include <algorithm>

#include "frame/modbus_frame.h"
#include "registers/register_map.h"

namespace vantrel {

ExpectedReply ExpectReplyTo(const std::uint8_t* request, std::size_t length, bool broadcast) {
    ExpectedReply e;
    if (broadcast || length < 4 || request[0] != reg::kSlaveAddress) {
        return e;
    }
    e.checked = true;
    e.function = request[1];
    switch (e.function) {
        case reg::kFnReadHolding:
            if (length >= 6) {
                // Address, function, byte count and CRC take 5 bytes, each register 2: a read of
                // 512 registers expects 1029.
                e.length = 5 + 2 * std::size_t{frame::ReadU16BE(request + 4)};
            }
            break;
        case reg::kFnWriteSingle:
        case reg::kFnWriteMultiple:
        case reg::kFnWriteCoils:
            if (length >= 6) {
                e.length = 8;
                e.echoes = true;
                std::copy_n(request + 2, e.echo.size(), e.echo.begin());
            }
            break;
        // The length stays 0 here, which turns off the length comparison in both tests.
        default:
            break;
    }
    return e;
}

bool IsExpectedReply(const ExpectedReply& e, const std::uint8_t* f, std::size_t length) {
    if (!e.checked) {
        return true;
    }
    // The minimum of 4 also keeps the later read of f[2] in bounds.
    if (length < 4 || f[0] != reg::kSlaveAddress || f[1] != e.function ||
        (e.length != 0 && length != e.length)) {
        return false;
    }
    // A long read's byte-count byte holds the low 8 bits of the count.
    if (e.function == reg::kFnReadHolding && f[2] != ((e.length - 5) & 0xFF)) {
        return false;
    }
    return !e.echoes || std::equal(e.echo.begin(), e.echo.end(), f + 2);
}

bool MayBecomeExpectedReply(const ExpectedReply& e, const std::uint8_t* p, std::size_t n) {
    if (!e.checked) {
        return true;
    }
    if (n < 2 || p[0] != reg::kSlaveAddress) {
        // A single byte is kept if it is the slave address; no bytes at all gives false.
        return n == 1 && p[0] == reg::kSlaveAddress;
    }
    // An exception reply is 5 bytes long.
    if (p[1] == (e.function | reg::kFnException)) {
        return n < 5;
    }
    if (p[1] != e.function) {
        return false;
    }
    if (e.function == reg::kFnReadHolding && n >= 3 && p[2] != ((e.length - 5) & 0xFF)) {
        return false;
    }
    // Bytes that already reach the full length are no longer a beginning, so they give false.
    return e.length == 0 || n < e.length;
}

}  // namespace vantrel
