// The serial request splitter: frames however the reads cut them, and
// recovery from noise, truncation and bad CRCs.
#include "request_framer.h"

#include <gtest/gtest.h>

#include "rng.h"
#include "support/frames.h"

namespace vantrel::sim::test {

using namespace vantrel::test;
namespace {

std::vector<Bytes> Feed(RequestFramer& framer, const Bytes& stream, std::size_t piece) {
    std::vector<Bytes> frames;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        const std::size_t n = std::min(piece, stream.size() - at);
        framer.Push(stream.data() + at, n, [&](const std::uint8_t* f, std::size_t len) {
            frames.emplace_back(f, f + len);
        });
    }
    return frames;
}

std::vector<Bytes> Requests() {
    std::vector<std::uint8_t> data(1000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 13);
    }
    Bytes lastRecord(524);  // the firmware's last record: 100 bytes in a 512-byte area
    lastRecord.resize(frame::BuildWriteFileRecord(lastRecord.data(), 0x0C, 585, 512,
                                                  std::span(data.data(), 100)));
    return {
        ReadRequest(0x0008, 24),
        WriteRequest(0x0140, 1),
        WriteBlock(0x0180, {2026, 12, 25, 19, 5, 51}),
        WriteCoils(3, 1, {1}),
        FileBlock(2500, 1024, std::span(data.data(), 1000)),
        LuaCommand(std::string(300, 'x')),
        LuaCommand("print(1)"),
        FileRecord(7, std::span(data.data(), 512)),
        lastRecord,
        WithCrc({0x01, 0x2B, 0x0E, 0x01, 0x00}),  // a function the instrument does not know
        ReadRequest(0x2000, 512),
    };
}

TEST(RequestFramer, SplitsFramesWhereverTheReadsCutThem) {
    const std::vector<Bytes> requests = Requests();
    Bytes stream;
    for (const Bytes& r : requests) {
        stream.insert(stream.end(), r.begin(), r.end());
    }
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{64}, stream.size()}) {
        SCOPED_TRACE(piece);
        RequestFramer framer;
        EXPECT_EQ(Feed(framer, stream, piece), requests);
        EXPECT_FALSE(framer.HasPending());
    }
}

TEST(RequestFramer, FindsTheGoodRequestAfterBadBytes) {
    const Bytes good = ReadRequest(0x0040, 18);
    Bytes badCrc = WriteRequest(0x0140, 1);
    badCrc[7] ^= 0xFF;
    const Bytes truncated = Bytes(good.begin(), good.begin() + 5);
    Bytes noise(2000);
    Rng rng(7);
    for (auto& b : noise) {
        // Dense in address bytes and known function codes, so that much of
        // the noise looks like the start of a frame.
        const std::uint8_t pick[] = {0x01, 0x03, 0x10, 0x0F, 0x64, 0x65, 0x15, 0x2B};
        b = rng.Next() % 2 == 0 ? pick[rng.Next() % 8] : static_cast<std::uint8_t>(rng.Next());
    }
    struct Case {
        const char* name;
        Bytes before;
    };
    for (const Case& c :
         {Case{"noise", noise}, Case{"bad CRC", badCrc}, Case{"truncated frame", truncated},
          Case{"lone address bytes", Bytes{0x01, 0x01, 0x01}}}) {
        SCOPED_TRACE(c.name);
        RequestFramer framer;
        Bytes stream = c.before;
        stream.insert(stream.end(), good.begin(), good.end());
        std::vector<Bytes> frames = Feed(framer, stream, 16);
        framer.Flush([&](const std::uint8_t* f, std::size_t n) { frames.emplace_back(f, f + n); });
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back(), good);
        EXPECT_FALSE(framer.HasPending());
    }
}

TEST(RequestFramer, QuietLineDropsAnIncompleteFrame) {
    // A 64H header that announces 2000 bytes which never come: without the
    // flush it would swallow the requests behind it.
    RequestFramer framer;
    const Bytes header = Bytes{0x01, 0x64, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x07, 0xD0, 'a', 'b'};
    const Bytes good = ReadRequest(0x0008, 24);
    Bytes stream = header;
    stream.insert(stream.end(), good.begin(), good.end());
    EXPECT_TRUE(Feed(framer, stream, stream.size()).empty());
    std::vector<Bytes> flushed;
    framer.Flush([&](const std::uint8_t* f, std::size_t n) { flushed.emplace_back(f, f + n); });
    ASSERT_EQ(flushed.size(), 1U);
    EXPECT_EQ(flushed[0], good);
    EXPECT_FALSE(framer.HasPending());
}

}  // namespace
}  // namespace vantrel::sim::test
