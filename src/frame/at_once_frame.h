// A frame to send at once, between the sequencer's requests.
#pragma once

#include <array>
#include <cstdint>

#include "frame/modbus_frame.h"

namespace vantrel {

// A frame built on the main thread and sent by the communication thread
// between sequencer requests, with the in-flight record its builder makes.
struct AtOnceFrame {
    std::uint64_t order = 0;  // when the user asked for it, among tasks and frames
    bool broadcast = false;
    bool recordsInFlight = false;  // 03H/06H/10H/0FH builders record; 64H/65H do not
    std::uint16_t reg = 0;
    std::uint16_t value = 0;
    std::uint16_t count = 0;
    std::uint16_t length = 0;
    std::array<std::uint8_t, frame::kMaxFrame> bytes{};
};

}  // namespace vantrel
