// What the reply to the request in flight looks like. A 03H reply does not
// name its register, so a reply that arrives late, twice or out of turn
// would be decoded as the answer to whatever was asked last; comparing it
// with the request catches every such reply whose shape differs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantrel {

struct ExpectedReply {
    // False when any reply is taken: nothing sent yet, or a broadcast (the
    // scan's answers come from anyone, as MAC-prefixed records).
    bool checked = false;
    std::uint8_t function = 0;
    // Whole length of the reply; 0 when only the splitter can tell (64H,
    // 65H, 15H).
    std::size_t length = 0;
    // 06H, 10H and 0FH acknowledgements echo bytes 2..5 of the request
    // (register and value, or register and count).
    bool echoes = false;
    std::array<std::uint8_t, 4> echo{};
};

// The reply `request` (a finished frame, CRC included) asks for.
ExpectedReply ExpectReplyTo(const std::uint8_t* request, std::size_t length, bool broadcast);

// True when `frame` (a complete, CRC-valid frame) is the reply expected.
bool IsExpectedReply(const ExpectedReply& expected, const std::uint8_t* frame, std::size_t length);

// True when the `n` bytes at `p` may be the start of the expected reply,
// which has not arrived whole yet: the only bytes worth keeping for a
// later serial read.
bool MayBecomeExpectedReply(const ExpectedReply& expected, const std::uint8_t* p, std::size_t n);

}  // namespace vantrel
