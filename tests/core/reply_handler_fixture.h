// The reply handler on a link state of its own, fed as the communication
// loop feeds it: serial reads or datagrams, after requests sent.
#pragma once

#include <gtest/gtest.h>

#include "frame/expected_reply.h"
#include "link/reply_handler.h"
#include "loop_harness.h"

namespace vantrel::test {

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Cuts `b` into pieces of `size` bytes (the last one shorter).
inline std::vector<Bytes> Pieces(const Bytes& b, std::size_t size) {
    std::vector<Bytes> out;
    for (std::size_t i = 0; i < b.size(); i += size) {
        out.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(i),
                         b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), i + size)));
    }
    return out;
}

struct HandlerTest : ::testing::Test {
    // One receive: the bytes of one read or datagram, then the handler.
    void Feed(const Bytes& b) {
        ASSERT_LE(state.RxLength + b.size(), kRxBufferSize);
        std::copy(b.begin(), b.end(), state.RxBuffer.begin() + state.RxLength);
        state.RxLength += static_cast<std::uint32_t>(b.size());
        handler.ProcessReceived();
    }
    void Pending(std::uint16_t r, std::uint16_t count) {
        state.PendingRegister = r;
        state.PendingCount = count;
    }
    // `request` goes out, as the link sends it: the in-flight record, an
    // empty buffer and the shape of its reply.
    void Sent(const Bytes& request) {
        if (request[1] == reg::kFnReadHolding) {
            Pending(frame::ReadU16BE(&request[2]), frame::ReadU16BE(&request[4]));
        }
        state.ReplyReceived = false;
        state.RxLength = 0;
        state.Expected = ExpectReplyTo(request.data(), request.size(), false);
    }
    void FeedDatagram(const Bytes& b) {
        std::copy(b.begin(), b.end(), state.RxBuffer.begin());
        state.RxLength = static_cast<std::uint32_t>(b.size());
        handler.ProcessReceived(ReplyHandler::Input::Datagram);
    }

    LinkState state;
    scope::WaveBuffers waves;
    RecordingEvents events;
    discovery::ScanTable devices;
    ReplyHandler handler{state, waves, devices, events};
};

}  // namespace vantrel::test
