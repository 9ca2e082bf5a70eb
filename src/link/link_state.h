// The communication thread's own state: the one request in flight and the
// byte buffers. The communication thread owns LinkState outright; the main
// thread reaches the link only through LinkInbox and CaptureHandOver.
#pragma once

#include <array>
#include <cstdint>

#include "frame/expected_reply.h"
#include "frame/modbus_frame.h"
#include "sequencer/queued_task.h"

namespace vantrel {

inline constexpr std::size_t kRxBufferSize = 16384;

// Owned by the communication thread.
struct LinkState {
    std::int32_t SeqStep = 0;
    // The request in flight: replies are decoded against it.
    std::uint16_t PendingRegister = 0;
    std::uint16_t PendingValue = 0;
    std::uint16_t PendingCount = 0;
    std::array<std::uint16_t, kWordSlots> PendingWords{};
    bool ReplyReceived = false;
    // The shape of the reply the request in flight asks for; set at every send.
    ExpectedReply Expected;
    // Replies that were not the one awaited: out of turn, duplicated or
    // late, serial bytes that could not become the one awaited, and replies
    // found waiting when a request went out. Junk datagrams (not from the
    // instrument, a bad CRC, a length no request can have) are not replies
    // and are not counted. Only ever counts up; a capture compares it before
    // and after.
    std::uint32_t StaleReplies = 0;

    std::array<std::uint8_t, kRxBufferSize> RxBuffer{};
    std::uint32_t RxLength = 0;
    std::array<std::uint8_t, kRxBufferSize> EchoBuffer{};
    std::uint32_t EchoLength = 0;
    // Construction area of the 64H, 65H and 15H frames. A 15H record keeps
    // the bytes of the previous frame beyond its data, so this persists.
    std::array<std::uint8_t, frame::kTxBufferSize> TxBuffer{};
    std::uint16_t TxLength = 0;
};

}  // namespace vantrel
