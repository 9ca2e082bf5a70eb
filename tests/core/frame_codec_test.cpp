// The frame codec: CRC, value codecs, request builders and what the link's
// senders record in flight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "frame/modbus_frame.h"
#include "frame/text_codec.h"
#include "link/clock.h"
#include "sequencer/request_sender.h"
#include "support/frames.h"

namespace vantrel::test {
namespace {

using frame::kMaxFrame;

Bytes Built(std::size_t n, const std::uint8_t* out) {
    return Bytes(out, out + n);
}

TEST(Crc, CheckValueGoesOutLowByteFirstAndValidatesToZero) {
    Bytes b{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    b = WithCrc(b);
    ASSERT_EQ(b.size(), 11u);
    EXPECT_EQ(b[9], 0x37);
    EXPECT_EQ(b[10], 0x4B);
    EXPECT_TRUE(frame::CrcValid(b.data(), b.size()));
    for (std::size_t i = 0; i < b.size(); ++i) {
        Bytes damaged = b;
        damaged[i] ^= 0x10;
        EXPECT_FALSE(frame::CrcValid(damaged.data(), damaged.size())) << "byte " << i;
    }
    EXPECT_FALSE(frame::CrcValid(b.data(), 1));
}

// CRC-16/MODBUS bit by bit, as the standard defines it.
std::uint16_t ReferenceCrc(const std::uint8_t* bytes, std::size_t length) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                                  : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

TEST(Crc, AgreesWithTheBitwiseDefinitionAtEveryLength) {
    Bytes data(2100);
    std::uint32_t x = 12345;
    for (std::uint8_t& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    // Every length through a few rounds of 64-byte folding and every
    // remainder of its 16-byte blocks, then longer steps.
    for (std::size_t n = 0; n <= data.size(); n = n < 300 ? n + 1 : n * 3 / 2) {
        Bytes f(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
        f = WithCrc(f);
        const std::uint16_t ref = ReferenceCrc(data.data(), n);
        ASSERT_EQ(f[n], ref & 0xFF) << n;
        ASSERT_EQ(f[n + 1], ref >> 8) << n;
        ASSERT_TRUE(frame::CrcValid(f.data(), f.size())) << n;
    }
    // Frames start anywhere in a receive buffer.
    for (std::size_t offset = 1; offset < 16; ++offset) {
        const std::uint16_t ref = ReferenceCrc(data.data() + offset, 1029);
        const std::uint16_t crc = frame::ModbusCrc16(data.data() + offset, 1029);
        ASSERT_EQ(crc >> 8 | (crc & 0xFF) << 8, ref) << offset;
    }
    for (const std::size_t n : {467u, 1027u, 2046u}) {
        Bytes f = WithCrc(Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n)));
        const std::uint16_t ref = ReferenceCrc(data.data(), n);
        EXPECT_EQ(f[n] | (f[n + 1] << 8), ref) << n;
    }
}

TEST(Builders, ReadAndWriteSingleMatchKnownFrames) {
    std::uint8_t out[kMaxFrame];
    EXPECT_EQ(Built(frame::BuildReadRegisters(out, 0x0008, 24), out),
              (Bytes{0x01, 0x03, 0x00, 0x08, 0x00, 0x18, 0xC4, 0x02}));
    EXPECT_EQ(Built(frame::BuildWriteRegister(out, 0xFF7F, 1), out),
              (Bytes{0x01, 0x06, 0xFF, 0x7F, 0x00, 0x01, 0x49, 0xC6}));
}

TEST(Builders, WriteMultipleCarriesLowByteOfByteCount) {
    std::vector<std::uint16_t> words(200);
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<std::uint16_t>(0x1100 + i);
    }
    std::uint8_t out[kMaxFrame];
    const std::size_t n = frame::BuildWriteRegisters(out, 0x0180, words);
    ASSERT_EQ(n, 9u + 400u);
    EXPECT_EQ(frame::ReadU16BE(out + 2), 0x0180);
    EXPECT_EQ(frame::ReadU16BE(out + 4), 200);
    EXPECT_EQ(out[6], 0x90);
    EXPECT_EQ(frame::ReadU16BE(out + 7), 0x1100);
    EXPECT_EQ(frame::ReadU16BE(out + 7 + 2 * 199), 0x1100 + 199);
    EXPECT_TRUE(frame::CrcValid(out, n));
}

TEST(Builders, WriteCoilsTakesLowByteOfEachWord) {
    const std::uint16_t words[] = {0x1F05, 0xAB03};
    std::uint8_t out[kMaxFrame];
    const std::size_t n = frame::BuildWriteCoils(out, 3, 10, words);
    ASSERT_EQ(n, 11u);
    EXPECT_EQ(Bytes(out, out + 9), (Bytes{0x01, 0x0F, 0x00, 0x03, 0x00, 0x0A, 0x02, 0x05, 0x03}));
    EXPECT_TRUE(frame::CrcValid(out, n));
}

TEST(Builders, BroadcastsPutTheMacInFrontOfAnOrdinaryFrame) {
    const frame::Mac mac{1, 2, 3, 4, 5, 6};
    std::uint8_t out[kMaxFrame];
    std::uint8_t plain[kMaxFrame];

    std::size_t n = frame::BuildBroadcastRead(out, frame::kAllDevices, 0xFF00, 21);
    ASSERT_EQ(n, 14u);
    EXPECT_EQ(Bytes(out, out + 6), Bytes(6, 0xFF));
    EXPECT_EQ(Bytes(out + 6, out + 14), Built(frame::BuildReadRegisters(plain, 0xFF00, 21), plain));

    const std::uint16_t words[] = {0xC0A8, 0x0101, 0xFFFF};
    n = frame::BuildBroadcastWrite(out, mac, 0xFF0B, words);
    ASSERT_EQ(n, 15u + 6u);
    EXPECT_EQ(Bytes(out, out + 6), Bytes(mac.begin(), mac.end()));
    EXPECT_EQ(Bytes(out + 6, out + n),
              Built(frame::BuildWriteRegisters(plain, 0xFF0B, words), plain));
}

TEST(Builders, FileBlockCarriesTotalOffsetAndCount) {
    const Bytes data{'a', 'b', 'c'};
    std::uint8_t out[kMaxFrame];
    const std::size_t n = frame::BuildFileBlock(out, 2500, 2048, data);
    ASSERT_EQ(n, 16u + 3u);
    EXPECT_EQ(out[1], 0x64);
    EXPECT_EQ(frame::ReadU32BE(out + 2), 2500u);
    EXPECT_EQ(frame::ReadU32BE(out + 6), 2048u);
    EXPECT_EQ(frame::ReadU32BE(out + 10), 3u);
    EXPECT_EQ(Bytes(out + 14, out + 17), data);
    EXPECT_TRUE(frame::CrcValid(out, n));
}

TEST(Builders, LuaCommandSendsBits8To23OfTheCountAndATrailingZero) {
    const Bytes text(300, 'x');
    std::uint8_t out[kMaxFrame];
    const std::size_t n = frame::BuildLuaCommand(out, text);
    ASSERT_EQ(n, 307u);
    EXPECT_EQ(out[2], 0x01);
    EXPECT_EQ(out[3], 0x00);
    EXPECT_EQ(Bytes(out + 4, out + 304), text);
    EXPECT_EQ(out[304], 0x00);
    EXPECT_TRUE(frame::CrcValid(out, n));
}

TEST(Builders, TextFramesRefuseMoreThan2032Bytes) {
    std::uint8_t out[kMaxFrame];
    EXPECT_EQ(frame::BuildLuaCommand(out, Bytes(2033, 'x')), 0u);
    EXPECT_EQ(frame::BuildFileBlock(out, 5000, 0, Bytes(2033, 'x')), 0u);
    EXPECT_EQ(frame::BuildLuaCommand(out, Bytes(2032, 'x')), 2039u);
    EXPECT_EQ(frame::BuildFileBlock(out, 5000, 0, Bytes(2032, 'x')), 2048u);
}

TEST(Builders, FileRecordAlwaysFillsItsAreaAndKeepsOlderBytes) {
    std::uint8_t out[kMaxFrame];
    std::memset(out, 0xAA, sizeof out);
    const Bytes data(100, 0x5C);
    const std::size_t n = frame::BuildWriteFileRecord(out, 0x0C, 7, 512, data);
    ASSERT_EQ(n, 524u);
    EXPECT_EQ(Bytes(out, out + 10),
              (Bytes{0x01, 0x15, 0x0C, 0x06, 0x00, 0x01, 0x00, 0x07, 0x00, 100}));
    EXPECT_EQ(Bytes(out + 10, out + 110), data);
    EXPECT_EQ(Bytes(out + 110, out + 522), Bytes(412, 0xAA));
    EXPECT_EQ(frame::ModbusCrc16(out, 522) >> 8, out[522]);
    EXPECT_EQ(frame::ModbusCrc16(out, 522) & 0xFF, out[523]);
}

TEST(ValueCodecs, BigEndianIntegersAndFloats) {
    const std::uint8_t one[] = {0x3F, 0x80, 0x00, 0x00};
    EXPECT_EQ(frame::ReadFloatBE(one), 1.0);
    const std::uint8_t nan[] = {0x7F, 0xC0, 0x00, 0x00};
    EXPECT_EQ(frame::ReadFloatBE(nan), 0.0);
    const std::uint8_t inf[] = {0x7F, 0x80, 0x00, 0x00};
    EXPECT_EQ(frame::ReadFloatBE(inf), std::numeric_limits<double>::infinity());

    std::uint8_t p[4];
    frame::WriteU32BE(0x12345678, p);
    EXPECT_EQ(Bytes(p, p + 4), (Bytes{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(frame::ReadU32BE(p), 0x12345678u);
    EXPECT_EQ(frame::ReadU16BE(p + 2), 0x5678);
    frame::WriteFloatBE(-2.5f, p);
    EXPECT_EQ(frame::ReadFloatBE(p), -2.5);

    const auto words = frame::FloatToWords(1.0f);
    EXPECT_EQ(words[0], 0x3F80);
    EXPECT_EQ(words[1], 0x0000);
    EXPECT_EQ(frame::WordsToFloat(words[0], words[1]), 1.0f);
}

TEST(Clock, ElapsedSinceCountsEveryMillisecondAcrossTheWrap) {
    struct Case {
        Tick start, now, elapsed;
    };
    const Case cases[] = {
        {100, 350, 250},          {7, 7, 0},
        {0xFFFFFFF0u, 0x10u, 32},  // 16 ticks up to the wrap, 16 after it
        {0xFFFFFFFFu, 0u, 1},     {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ElapsedSince(c.start, c.now), c.elapsed) << c.start << " -> " << c.now;
    }
}

TEST(TextCodec, GbkBothWaysWhateverTheLocale) {
    EXPECT_EQ(ToInstrumentText(QStringLiteral("测试")), QByteArray("\xb2\xe2\xca\xd4"));
    const char bytes[] = "\xb2\xe2\xca\xd4\0tail";
    EXPECT_EQ(FromInstrumentText(bytes, sizeof bytes - 1), QStringLiteral("测试"));
}

// The frames a RequestSender hands on, by destination.
struct RecordingOutput final : FrameOutput {
    void SendFrame(const std::uint8_t* bytes, std::size_t length) override {
        unicast.emplace_back(bytes, bytes + length);
    }
    void BroadcastFrame(const std::uint8_t* bytes, std::size_t length) override {
        broadcast.emplace_back(bytes, bytes + length);
    }
    std::vector<Bytes> unicast;
    std::vector<Bytes> broadcast;
};

struct SenderTest : ::testing::Test {
    LinkState state;
    RecordingOutput out;
    RequestSender sender{state, out};
};

TEST_F(SenderTest, RegisterBuildersRecordTheRequestInFlight) {
    state.ReplyReceived = true;
    sender.SendReadRegisters(0xC000, 232);
    EXPECT_EQ(state.PendingRegister, 0xC000);
    EXPECT_EQ(state.PendingCount, 232);
    EXPECT_FALSE(state.ReplyReceived);

    state.ReplyReceived = true;
    sender.SendWriteRegister(0x0081, 1500);
    EXPECT_EQ(state.PendingRegister, 0x0081);
    EXPECT_EQ(state.PendingValue, 1500);
    EXPECT_EQ(state.PendingCount, 232);
    EXPECT_FALSE(state.ReplyReceived);

    const std::uint16_t words[] = {2026, 12, 31};
    sender.SendWriteRegisters(0x0180, 3, words);
    EXPECT_EQ(state.PendingRegister, 0x0180);
    EXPECT_EQ(state.PendingCount, 3);
    EXPECT_EQ(state.PendingWords[2], 31);

    sender.BroadcastReadRegisters(frame::kAllDevices, 0xFF00, 21);
    EXPECT_EQ(state.PendingRegister, 0xFF00);
    EXPECT_EQ(state.PendingCount, 21);
    ASSERT_EQ(out.broadcast.size(), 1u);
    EXPECT_EQ(out.broadcast[0].size(), 14u);
    EXPECT_EQ(out.unicast.size(), 3u);
}

TEST_F(SenderTest, TextBuildersLeaveTheRequestInFlightAlone) {
    sender.SendReadRegisters(0x0040, 18);
    state.ReplyReceived = true;
    sender.SendFileBlock(3, 0, Bytes{'a', 'b', 'c'});
    EXPECT_FALSE(state.ReplyReceived);
    EXPECT_EQ(state.PendingRegister, 0x0040);
    EXPECT_EQ(state.PendingCount, 18);
    EXPECT_EQ(out.unicast.back().size(), 19u);

    // Too long: nothing is sent and the flag stays as it was.
    state.ReplyReceived = true;
    sender.SendFileBlock(5000, 0, Bytes(2033, 'x'));
    EXPECT_TRUE(state.ReplyReceived);
    EXPECT_EQ(out.unicast.size(), 2u);

    sender.SendWriteFileRecord(0x0C, 1, 512, Bytes(100, 1));
    EXPECT_EQ(out.unicast.back().size(), 524u);
    EXPECT_EQ(state.PendingRegister, 0x0040);
}

TEST_F(SenderTest, CoilWriteOfAnyCountStaysInsideItsFrame) {
    std::array<std::uint16_t, kWordSlots> words{};
    words[0] = 0x01;
    sender.SendWriteCoils(0, 65535, words.data());
    ASSERT_EQ(out.unicast.size(), 1u);
    const Bytes& f = out.unicast[0];
    EXPECT_LE(f.size(), kMaxFrame);
    EXPECT_TRUE(frame::CrcValid(f.data(), f.size()));
    // The coil count and the data bytes agree, whatever was asked for.
    EXPECT_EQ(f.size(), 9u + (frame::ReadU16BE(&f[4]) + 7u) / 8u);
    EXPECT_EQ(f[6], (f.size() - 9) & 0xFF);
}

}  // namespace
}  // namespace vantrel::test
