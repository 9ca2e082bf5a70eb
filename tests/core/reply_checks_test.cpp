// The reply handler checks every reply against the request in flight: what
// does not fit it answers nothing, and bytes that can no longer become it
// are not kept for a later read.
#include <gtest/gtest.h>

#include "reply_handler_fixture.h"

namespace vantrel::test {
namespace {

// A reply is checked against the request in flight; one that does not fit
// it (late, duplicated, out of turn) answers nothing and is counted.
TEST_F(HandlerTest, OnlyTheReplyToTheRequestInFlightCompletesIt) {
    const Bytes gpio = ReadReply(Bytes(48, 0));
    const Bytes wave = ReadReply(WaveData(0, 1, 512));
    struct Case {
        const char* name;
        Bytes request;
        Bytes reply;
        bool expected;
    };
    const Case cases[] = {
        {"03H of the length asked for", ReadRequest(reg::kGpioMeterBlock, 24), gpio, true},
        {"03H of another length", ReadRequest(reg::kAdcBlock, 18), gpio, false},
        {"wave block for a short read", ReadRequest(reg::kGpioMeterBlock, 24), wave, false},
        {"wave block for a wave read", ReadRequest(reg::kWaveCh1 + 1, 512), wave, true},
        {"wave block for a write", WriteRequest(reg::kCaptureTrigger, 1), wave, false},
        {"06H echo", WriteRequest(0x0081, 7), WriteSingleAck(0x0081, 7), true},
        {"06H of another value", WriteRequest(0x0081, 7), WriteSingleAck(0x0081, 8), false},
        {"06H of another register", WriteRequest(0x0081, 7), WriteSingleAck(0x0082, 7), false},
        {"10H echo", WriteBlock(0x0180, {1, 2}), WithCrc({0x01, 0x10, 0x01, 0x80, 0x00, 0x02}),
         true},
        {"10H of another count", WriteBlock(0x0180, {1, 2}),
         WithCrc({0x01, 0x10, 0x01, 0x80, 0x00, 0x03}), false},
        {"65H for a 65H", LuaCommand("x=1"), WithCrc({0x01, 0x65, 0x00}), true},
        {"65H for a read", ReadRequest(reg::kGpioMeterBlock, 24), WithCrc({0x01, 0x65, 0x00}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sent(c.request);
        events.gpioBlocks.clear();
        const std::uint32_t stale = state.StaleReplies;
        Feed(c.reply);
        EXPECT_EQ(state.ReplyReceived, c.expected);
        EXPECT_EQ(state.StaleReplies, stale + (c.expected ? 0 : 1));
        EXPECT_EQ(state.RxLength, 0u);
        // Not decoded against a register it does not belong to.
        EXPECT_EQ(events.gpioBlocks.size(), c.expected && c.reply == gpio ? 1u : 0u);
    }
    // An acknowledgement names what it acknowledges: still reported.
    Sent(ReadRequest(reg::kGpioMeterBlock, 24));
    events.acks.clear();
    Feed(WriteSingleAck(0xC0C0, 5));
    ASSERT_EQ(events.acks.size(), 1u);
    EXPECT_EQ(events.acks[0].reg, 0xC0C0);
    EXPECT_FALSE(state.ReplyReceived);
}

// Serial pieces of a long reply: a piece whose last two bytes happen to be
// the CRC of the bytes before them is not a frame of its own.
TEST_F(HandlerTest, PieceThatLooksLikeAFrameDoesNotEndALongRead) {
    Bytes data(1024, 0x11);
    const Bytes head = WithCrc({0x01, 0x03, 0x00, data[0], data[1]});
    data[2] = head[5];
    data[3] = head[6];
    const Bytes reply = ReadReply(data);
    ASSERT_TRUE(frame::CrcValid(reply.data(), 7));
    Sent(ReadRequest(reg::kWaveCh1, 512));
    const auto pieces = Pieces(reply, 7);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        Feed(pieces[i]);
        ASSERT_FALSE(state.ReplyReceived) << "after piece " << i;
    }
    Feed(pieces.back());
    EXPECT_TRUE(state.ReplyReceived);
    EXPECT_EQ(state.RxLength, 0u);
    EXPECT_EQ(state.StaleReplies, 0u);
}

// What can no longer become the reply in flight is dropped at once, so the
// acknowledgement that follows it is not stuck behind it.
TEST_F(HandlerTest, BytesThatCannotBecomeTheAwaitedReplyAreNotKept) {
    const Bytes wave = ReadReply(WaveData(0, 3, 512));
    struct Case {
        const char* name;
        Bytes request;
        Bytes junk;
        bool datagram;
    };
    const Case cases[] = {
        {"serial: a header promising 245 bytes during a write",
         WriteRequest(0x0081, 1),
         {0x01, 0x03, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         false},
        {"serial: the start of a wave block during a write", WriteRequest(0x0081, 1),
         Trim(wave, 100), false},
        {"datagram: the start of the wave block awaited", ReadRequest(reg::kWaveCh1 + 3, 512),
         Trim(wave, 100), true},
        {"datagram: a header promising 245 bytes",
         WriteRequest(0x0081, 1),
         {0x01, 0x03, 0xF0, 0x00, 0x00, 0x00},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sent(c.request);
        const std::uint32_t stale = state.StaleReplies;
        if (c.datagram) {
            FeedDatagram(c.junk);
        } else {
            Feed(c.junk);
        }
        EXPECT_EQ(state.RxLength, 0u);
        // Serial bytes may be the start of a late reply; a datagram is whole.
        EXPECT_EQ(state.StaleReplies, stale + (c.datagram ? 0 : 1));
        EXPECT_FALSE(state.ReplyReceived);
    }
    // The start of the reply in flight does wait for the next serial read.
    Sent(ReadRequest(reg::kWaveCh1 + 3, 512));
    Feed(Trim(wave, 100));
    EXPECT_EQ(state.RxLength, 100u);
    Feed(Bytes(wave.begin() + 100, wave.end()));
    EXPECT_TRUE(state.ReplyReceived);
}

// Only a reply of the instrument that answers another request is counted
// as stale (what makes a capture unsure); a junk datagram is dropped
// without a trace, and the reply after it still completes the request.
TEST_F(HandlerTest, JunkDatagramsAreNotCountedAsReplies) {
    Bytes badCrc = WriteSingleAck(0x0081, 7);
    badCrc.back() ^= 0x5A;
    struct Case {
        const char* name;
        Bytes datagram;
        bool stale;
    };
    const Case cases[] = {
        {"random bytes", {0x37, 0x00, 0xFF, 0x12, 0x9C}, false},
        {"a frame of another address", WithCrc({0x07, 0x06, 0x00, 0x81, 0x00, 0x07}), false},
        {"a bad CRC", badCrc, false},
        {"a 03H frame longer than its byte count",
         WithCrc({0x01, 0x03, 0x02, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03}), false},
        {"a 06H frame of 7 bytes", WithCrc({0x01, 0x06, 0x00, 0x81, 0x00}), false},
        {"a 10H acknowledgement of 6 bytes", WithCrc({0x01, 0x10, 0x00, 0x81}), false},
        {"an acknowledgement of another write", WriteSingleAck(0x0082, 7), true},
        {"a read reply of another length", ReadReply(Bytes(36, 0)), true},
        {"a wave block during a write", ReadReply(WaveData(0, 1, 512)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sent(WriteRequest(0x0081, 7));
        const std::uint32_t stale = state.StaleReplies;
        FeedDatagram(c.datagram);
        EXPECT_FALSE(state.ReplyReceived);
        EXPECT_EQ(state.StaleReplies, stale + (c.stale ? 1 : 0));
        FeedDatagram(WriteSingleAck(0x0081, 7));
        EXPECT_TRUE(state.ReplyReceived);
    }
}

}  // namespace
}  // namespace vantrel::test
