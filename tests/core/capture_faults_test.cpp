// Captures against an instrument whose replies go wrong once: late,
// duplicated, cut short, or followed by junk. No capture handed over (what
// the display and the command line read) holds a sample of another capture
// or of another block, and the link goes on within one time-out. Junk costs
// no capture: it is no reply, so it cannot have been taken for one.
#include <gtest/gtest.h>

#include "loop_harness.h"

namespace vantrel::test {
namespace {

// Every sample carries the number of the capture it was taken in.
float Stamped(int channel, std::size_t index, int capture) {
    return SampleValue(channel, index) + static_cast<float>(capture) * 1024.0f;
}

enum class Fault {
    None,
    DuplicateWaiting,
    DuplicateLater,
    Late,
    Truncated,
    JunkAfter,          // bytes with a bad CRC
    ForeignFrameAfter,  // a frame of another address
    BadLengthAfter,     // a CRC-valid 03H frame longer than its byte count
};

struct Case {
    const char* name;
    Fault fault;
    std::uint16_t reg;  // the request whose reply goes wrong, in the second capture
    Tick timeout;       // the time-out of the step it hits; 0 for junk, which costs nothing
};

class CaptureFaults : public ::testing::TestWithParam<Case> {};

TEST_P(CaptureFaults, OnlyCapturesOfTheirOwnRepliesAreHandedOver) {
    const Case c = GetParam();
    LoopHarness h;
    h.Change([](LinkSettings& s) { s.autoRefresh = true; });  // 1024 samples: 4 blocks each
    int triggers = 0;
    Tick faultAt = 0;
    bool faulted = false;
    h.udp.onSend = [&](const Datagram& d) {
        const Request r = Describe(d.bytes);
        if (r.function == reg::kFnWriteSingle && r.reg == reg::kCaptureTrigger) {
            ++triggers;
        }
        Bytes reply = InstrumentReply(d.bytes);
        if (const int ch = scope::WaveChannel(r.reg);
            ch >= 0 && r.function == reg::kFnReadHolding) {
            const std::size_t first = std::size_t{r.reg & 0x1FFu} * 256;
            Bytes data;
            for (std::size_t i = 0; i < 256; ++i) {
                PutFloat(data, Stamped(ch, first + i, triggers));
            }
            reply = ReadReply(data);
        }
        const auto deliver = [&](Bytes b, Tick delay) {
            h.udp.Deliver(std::move(b), h.instrument, delay);
        };
        if (faulted || triggers != 2 || r.reg != c.reg || c.fault == Fault::None) {
            deliver(reply, 2);
            return;
        }
        faulted = true;
        faultAt = h.clock.now;
        switch (c.fault) {
            case Fault::DuplicateWaiting:  // both there before the next request
                deliver(reply, 2);
                deliver(reply, 2);
                break;
            case Fault::DuplicateLater:  // the copy comes after the next request went out
                deliver(reply, 2);
                deliver(reply, 3);
                break;
            case Fault::Late:
                deliver(reply, c.timeout + 50);
                break;
            case Fault::Truncated:
                deliver(Trim(reply, 100), 2);
                break;
            case Fault::JunkAfter:
                deliver(reply, 2);
                deliver({0x01, 0x03, 0xF0, 0x00, 0x11, 0x22}, 3);
                break;
            case Fault::ForeignFrameAfter:
                deliver(reply, 2);
                deliver(WithCrc({0x07, 0x03, 0x02, 0x00, 0x01}), 3);
                break;
            case Fault::BadLengthAfter:
                deliver(reply, 2);
                deliver(WithCrc({0x01, 0x03, 0x02, 0x00, 0x01, 0x00, 0x02}), 3);
                break;
            case Fault::None:
                break;
        }
    };
    int good = 0;
    Tick recoveredAt = 0;
    h.events.onCapture = [&] {
        const CaptureHandOver& got = h.capture;
        const int number = static_cast<int>((got.Ch1()[0] - SampleValue(0, 0)) / 1024.0f);
        for (std::size_t i = 0; i < 1024; ++i) {
            ASSERT_EQ(got.Ch1()[i], Stamped(0, i, number)) << "capture " << good << " CH1 " << i;
            ASSERT_EQ(got.Ch2()[i], Stamped(1, i, number)) << "capture " << good << " CH2 " << i;
        }
        ++good;
        if (faulted && recoveredAt == 0) {
            recoveredAt = h.clock.now;
        }
        h.capture.ClearWaveReady();
    };
    ASSERT_TRUE(h.RunUntil([&] { return good >= 4 || HasFatalFailure(); }));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(h.capture.Discarded(), h.events.abandoned.size());
    if (c.fault == Fault::None) {
        EXPECT_EQ(h.capture.Discarded(), 0u);
        return;
    }
    ASSERT_TRUE(faulted);
    if (c.timeout == 0) {  // junk
        EXPECT_EQ(h.capture.Discarded(), 0u);
        return;
    }
    EXPECT_GE(h.capture.Discarded(), 1u);
    EXPECT_LE(recoveredAt - faultAt, c.timeout + 200) << "from the fault to the next capture";
}

INSTANTIATE_TEST_SUITE_P(
    Replies, CaptureFaults,
    ::testing::Values(
        Case{"None", Fault::None, 0, 0},
        Case{"DuplicateWaiting", Fault::DuplicateWaiting, reg::kWaveCh1 + 1, 2000},
        Case{"DuplicateLater", Fault::DuplicateLater, reg::kWaveCh1 + 1, 2000},
        Case{"DuplicateOfTheLastBlock", Fault::DuplicateLater, reg::kWaveCh2 + 3, 100},
        Case{"LateCh2Block", Fault::Late, reg::kWaveCh2 + 1, 100},
        Case{"LateTrigger", Fault::Late, reg::kCaptureTrigger, 1000},
        Case{"TruncatedBlock", Fault::Truncated, reg::kWaveCh2 + 3, 100},
        Case{"TruncatedCh1Block", Fault::Truncated, reg::kWaveCh1 + 2, 2000},
        Case{"JunkAfterABlock", Fault::JunkAfter, reg::kWaveCh1, 0},
        Case{"ForeignFrameAfterABlock", Fault::ForeignFrameAfter, reg::kWaveCh2, 0},
        Case{"BadLengthAfterTheTrigger", Fault::BadLengthAfter, reg::kCaptureTrigger, 0}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vantrel::test
