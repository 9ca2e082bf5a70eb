// The reply handler: how received bytes are split into frames, reassembled
// across reads, dispatched and logged.
#include <gtest/gtest.h>

#include "link/read_decoder.h"
#include "reply_handler_fixture.h"

namespace vantrel::test {
namespace {

// The result has three outcomes: a positive number is the size of the whole frame at the front of
// the bytes, 0 means no frame can be cut off yet, and -1 means the bytes there fail as a frame. An
// unknown function also gives 0, even with a valid CRC, so a caller can't read 0 as a promise that
// more bytes will complete something.
TEST(NextFrameLength, RulesByFunction) {
    const Bytes ack = WriteSingleAck(0x0081, 1500);
    const Bytes gpio = ReadReply(Bytes(48, 0));
    Bytes badAck = ack;
    // Flips one bit in the last CRC byte, so the length is still right for a 06H frame and only
    // the checksum can reject it.
    badAck[7] ^= 1;
    const Bytes exception = ExceptionReply(0x86, 0x02);
    const Bytes luaAck = WithCrc({0x01, 0x65, 0x00});
    const Bytes wave = ReadReply(WaveData(0, 0, 512));
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint16_t pendingCount;
        int expected;
    };
    // The 03H sizes are 3 header bytes, the data and 2 CRC bytes: 24 registers make 3 + 48 + 2 =
    // 53. Two joined acknowledgements still give 8, because only the first frame is measured.
    const Case cases[] = {
        {"06H whole", ack, 0, 8},
        {"06H first 3 bytes", Bytes(ack.begin(), ack.begin() + 3), 0, 0},
        {"06H damaged", badAck, 0, -1},
        {"06H followed by more", Concat({ack, ack}), 0, 8},
        {"03H 24 registers", gpio, 24, 53},
        {"03H 24 registers, 30 bytes so far", Bytes(gpio.begin(), gpio.begin() + 30), 24, 0},
        // Without a long read in flight its byte count (0) says 5 bytes.
        {"03H wave block, first 600 bytes, short read in flight",
         Bytes(wave.begin(), wave.begin() + 600), 24, -1},
        {"exception reply", exception, 0, 5},
        {"exception reply, 4 bytes so far", Bytes(exception.begin(), exception.begin() + 4), 0, 0},
        {"65H acknowledgement", luaAck, 0, 5},
        {"unknown function", WithCrc({0x01, 0x42, 0x00}), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplyHandler::NextFrameLength(c.bytes.data(), c.bytes.size(), c.pendingCount),
                  c.expected)
            << c.name;
    }
}

// A 512-register reply carries 1024 data bytes, which the single byte-count field can't hold: 1024
// mod 256 is 0, hence the 0x00 in byte 2. The real size, 3 + 1024 + 2 = 1029, can only come from
// the pending count passed in.
TEST(NextFrameLength, LongReadTakesItsLengthFromTheReadInFlight) {
    const Bytes block = ReadReply(WaveData(0, 0, 512));
    ASSERT_EQ(block.size(), 1029u);
    ASSERT_EQ(block[2], 0x00);
    // From the bare header up to one byte short of the end, the answer must stay 0; a -1 here
    // would throw away a block that is still arriving.
    for (const std::size_t n : {3u, 64u, 1028u}) {
        EXPECT_EQ(ReplyHandler::NextFrameLength(block.data(), n, 512), 0) << n;
    }
    EXPECT_EQ(ReplyHandler::NextFrameLength(block.data(), block.size(), 512), 1029);
    Bytes damaged = block;
    // The damage sits in the sample data, far from the header, so the length is still found and
    // the CRC over all 1029 bytes is what gives -1.
    damaged[500] ^= 0xFF;
    EXPECT_EQ(ReplyHandler::NextFrameLength(damaged.data(), damaged.size(), 512), -1);
}

// The fixture's Feed appends to what RxBuffer already holds, so the second read completes the 8
// bytes at the front. No request is recorded through Sent here; with the expectation in its
// initial state, an acknowledgement still sets ReplyReceived.
TEST_F(HandlerTest, AckSplitThreeAndFiveIsDispatchedOnceAfterTheSecondRead) {
    const Bytes ack = WriteSingleAck(0x0081, 1500);
    Feed(Bytes(ack.begin(), ack.begin() + 3));
    EXPECT_TRUE(events.acks.empty());
    EXPECT_FALSE(state.ReplyReceived);
    EXPECT_EQ(state.RxLength, 3u);
    Feed(Bytes(ack.begin() + 3, ack.end()));
    ASSERT_EQ(events.acks.size(), 1u);
    EXPECT_EQ(events.acks[0].reg, 0x0081);
    EXPECT_EQ(events.acks[0].value, 1500);
    EXPECT_TRUE(state.ReplyReceived);
    EXPECT_EQ(state.RxLength, 0u);
}

// Nothing in the link waits for a Lua command's acknowledgement; a client
// that sent one learns of it from the report.
TEST_F(HandlerTest, LuaCommandAcknowledgementIsReported) {
    Feed(WithCrc({0x01, 0x65, 0x00}));
    ASSERT_EQ(events.acks.size(), 1u);
    EXPECT_EQ(events.acks[0].function, reg::kFnLuaCommand);
    EXPECT_TRUE(state.ReplyReceived);
}

// One call must keep cutting frames off the front until only an incomplete one is left. The third
// frame repeats the second byte for byte and is still reported, so equal acknowledgements are not
// merged.
TEST_F(HandlerTest, SeveralFramesInOneReadAreDispatchedInOrder) {
    const Bytes second = WriteSingleAck(0x0141, 1);
    // Two whole frames and 5 of the 8 bytes of a third, 21 bytes in one read.
    Feed(Concat({WriteSingleAck(0x0140, 0), second, Bytes(second.begin(), second.begin() + 5)}));
    ASSERT_EQ(events.acks.size(), 2u);
    EXPECT_EQ(events.acks[0].reg, 0x0140);
    EXPECT_EQ(events.acks[1].reg, 0x0141);
    // The start of a third frame waits for the rest.
    EXPECT_EQ(state.RxLength, 5u);
    Feed(Bytes(second.begin() + 5, second.end()));
    EXPECT_EQ(events.acks.size(), 3u);
    EXPECT_EQ(state.RxLength, 0u);
}

// After a failed CRC the handler does not search for the next frame start: the intact
// acknowledgement for 0x0082 is lost with the damaged one. Scan records are treated differently,
// see the test with a damaged record.
TEST_F(HandlerTest, DamagedFrameIsDiscardedWithEverythingAfterIt) {
    Bytes bad = WriteSingleAck(0x0081, 1);
    // Changes the high byte of the written value, so address, function and length stay plausible
    // and only the CRC no longer matches.
    bad[4] ^= 0x40;
    Feed(Concat({bad, WriteSingleAck(0x0082, 2)}));
    EXPECT_TRUE(events.acks.empty());
    EXPECT_FALSE(state.ReplyReceived);
    EXPECT_EQ(state.RxLength, 0u);
}

// Headers that promise more bytes than the receive buffer holds are dropped
// at once; kept, they would swallow every later reply.
TEST_F(HandlerTest, FramesLongerThanTheBufferAreDiscarded) {
    const Bytes headers[] = {
        {0x01, 0x61, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF},        // 61H, 65535 samples
        {0x01, 0x64, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0xFF, 0xF0},  // 64H, 65520 bytes
        {0x01, 0x65, 0xFF, 0xF0},                                      // 65H, 65520 bytes
    };
    // Each header is fed without its payload, so the decision has to come from the announced size
    // alone.
    for (const Bytes& h : headers) {
        SCOPED_TRACE(static_cast<int>(h[1]));
        Feed(h);
        EXPECT_EQ(state.RxLength, 0u);
        // A normal acknowledgement right after the header must be recognised, which works only if
        // nothing of the header stayed in front of it.
        Feed(WriteSingleAck(0x0081, 1));
        EXPECT_TRUE(state.ReplyReceived);
        // Feed doesn't clear the flag; left set, it would satisfy the check of the next header
        // whatever the handler did.
        state.ReplyReceived = false;
    }
}

// These 7 bytes are one short of a 06H frame. With the handler's own address they would be kept as
// a partial frame, so the empty buffer shows that the address byte is checked before the length is
// complete.
TEST_F(HandlerTest, BytesOfAnotherAddressAreDiscarded) {
    Feed({0x02, 0x06, 0x00, 0x81, 0x00, 0x01, 0x00});
    EXPECT_EQ(state.RxLength, 0u);
    EXPECT_TRUE(events.acks.empty());
    Feed(WriteSingleAck(0x0081, 1));
    EXPECT_EQ(events.acks.size(), 1u);
}

// The sizes cover one read for the whole reply, a split in two, many pieces and single bytes. The
// wave buffer has to end up the same whichever way the 1029 bytes arrive.
TEST_F(HandlerTest, WaveBlockIsStoredWholeOrFromAnyNumberOfPieces) {
    for (const std::size_t piece :
         {std::size_t{1029}, std::size_t{700}, std::size_t{64}, std::size_t{1}}) {
        SCOPED_TRACE(piece);
        // Picks the block from the piece size: 1029 and 700 give block 0, 64 and 1 give block 1,
        // so both the start of the channel and an offset into it are written.
        const auto block = static_cast<std::uint16_t>(piece % 7);
        Pending(static_cast<std::uint16_t>(reg::kWaveCh2 + block), 512);
        state.ReplyReceived = false;
        // Sizes 1029 and 700 write the same block, as do 64 and 1; without clearing, samples of
        // the earlier round could pass for those of the later one.
        std::fill(waves.WaveBufferCH2.begin(), waves.WaveBufferCH2.end(), 0.0f);
        const auto pieces = Pieces(ReadReply(WaveData(1, block, 512)), piece);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // Checked before each piece goes in, so the request must still be open when the last
            // piece is about to arrive.
            EXPECT_FALSE(state.ReplyReceived) << "after piece " << i;
            Feed(pieces[i]);
        }
        EXPECT_TRUE(state.ReplyReceived);
        EXPECT_EQ(state.RxLength, 0u);
        // A sample is a float spread over two registers, so 512 registers hold 256 samples and
        // block 1 starts at sample 256.
        const std::size_t first = std::size_t{block} * 256;
        for (std::size_t i = 0; i < 256; ++i) {
            ASSERT_EQ(waves.WaveBufferCH2[first + i], SampleValue(1, first + i)) << i;
        }
        // The sample just past the block must keep its zero, which catches a store that runs too
        // far.
        EXPECT_EQ(waves.WaveBufferCH2[first + 256], 0.0f);
    }
}

// The table takes 464 data bytes, 0x1D0, of which the byte-count field keeps only 0xD0 (208).
// Trusting that field would end the frame at 213 bytes instead of 469, so the length must come
// from the pending count.
TEST_F(HandlerTest, CalibrationBlockIsReassembledFromPieces) {
    calib::CalibBlock block;
    block.ch2[3].y2 = -4.25f;
    block.dac20mA[7] = -1234;
    block.ntcRes[1].x1 = 98765.5f;
    const auto words = calib::EncodeCalibBlock(block);
    Bytes data;
    // Registers travel high byte first, so each word is split in that order.
    for (const std::uint16_t w : words) {
        data.push_back(static_cast<std::uint8_t>(w >> 8));
        data.push_back(static_cast<std::uint8_t>(w & 0xFF));
    }
    const Bytes reply = ReadReply(data);
    ASSERT_EQ(reply.size(), 469u);
    ASSERT_EQ(reply[2], 0xD0);
    Pending(reg::kCalibTable, reg::kCalibCount);
    // Gives four pieces of 100 bytes and a last one of 69; the block may be reported only once,
    // after the last.
    for (const Bytes& p : Pieces(reply, 100)) {
        Feed(p);
    }
    ASSERT_EQ(events.calibBlocks.size(), 1u);
    EXPECT_EQ(events.calibBlocks[0].ch2[3].y2, -4.25f);
    EXPECT_EQ(events.calibBlocks[0].dac20mA[7], -1234);
    EXPECT_EQ(events.calibBlocks[0].ntcRes[1].x1, 98765.5f);
}

TEST_F(HandlerTest, ShortReplyInTwoReadsIsReassembled) {
    Pending(reg::kGpioMeterBlock, reg::kGpioMeterCount);
    Bytes data(48, 0);
    // The low byte of the first register, which the decoder must turn into gpioX = 0x0005.
    data[1] = 0x05;
    const Bytes reply = ReadReply(data);
    Feed(Bytes(reply.begin(), reply.begin() + 20));
    EXPECT_TRUE(events.gpioBlocks.empty());
    Feed(Bytes(reply.begin() + 20, reply.end()));
    ASSERT_EQ(events.gpioBlocks.size(), 1u);
    EXPECT_EQ(events.gpioBlocks[0].gpioX, 0x0005);
}

// A record with a bad CRC costs only itself: record 4 behind it is still read and takes the next
// free index, 2, leaving no gap in the table. The two trailing bytes are too few for a record and
// are dropped instead of waiting for another read.
TEST_F(HandlerTest, ScanRecordsBackToBackWithADamagedOneSkipped) {
    Pending(reg::kDeviceRecord, reg::kDeviceRecordCount);
    Bytes damaged = ScanRecord(3);
    damaged[30] ^= 0x01;
    Feed(Concat({ScanRecord(1), ScanRecord(2), damaged, ScanRecord(4), Bytes{0x01, 0x02}}));
    ASSERT_EQ(handler.Devices().Count(), 3);
    EXPECT_EQ(handler.Devices()[0].mac, MacOf(1));
    EXPECT_EQ(handler.Devices()[1].mac, MacOf(2));
    EXPECT_EQ(handler.Devices()[2].mac, MacOf(4));
    EXPECT_EQ(handler.Devices()[2].ip, (std::array<std::uint8_t, 4>{127, 0, 0, 4}));
    ASSERT_EQ(events.devices.size(), 3u);
    // The second part of a device event is the index of the record in the table, not the number it
    // was built from.
    EXPECT_EQ(events.devices[2].second, 2);
    EXPECT_TRUE(state.ReplyReceived);
    EXPECT_EQ(state.RxLength, 0u);
}

// An exception carries the request's function code with the top bit set, such as 0x83 for 03H. All
// six are reported through the exceptions event, but only those for 03H, 06H and 10H write a
// calibration log line.
TEST_F(HandlerTest, ExceptionRepliesNeverCompleteARequest) {
    struct Case {
        std::uint8_t function;
        const char* logged;  // nullptr: consumed without a trace
    };
    const Case cases[] = {{0x83, "执行异常 0x83"}, {0x86, "执行异常 0x86"}, {0x90, "执行异常 0x90"},
                          {0x81, nullptr},         {0x84, nullptr},         {0xE4, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.function});
        events.logs.clear();
        Feed(ExceptionReply(c.function, 0x02));
        // Stops the test here if nothing was reported, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(events.exceptions.empty());
        EXPECT_EQ(events.exceptions.back(), std::make_pair(c.function, std::uint8_t{0x02}));
        EXPECT_FALSE(state.ReplyReceived);
        EXPECT_EQ(state.RxLength, 0u);
        if (c.logged != nullptr) {
            EXPECT_EQ(events.LinesOf(LogTarget::Calib),
                      std::vector<QString>{QString::fromUtf8(c.logged)});
        } else {
            // Looks at every log target, not just the calibration one, so a line sent elsewhere
            // fails too.
            EXPECT_TRUE(events.logs.empty());
        }
    }
}

// The cases sit on both edges of the logged range: 0xBFFF and 0xC0DF are inside, 0xBFFE and 0xC0E0
// outside. Logging affects only the text; acknowledgements outside the range are still processed.
TEST_F(HandlerTest, WriteAcksInTheCalibrationRangeAreLogged) {
    const struct {
        std::uint16_t reg;
        bool logged;
    } cases[] = {{0x0140, false}, {0xBFFE, false}, {0xBFFF, true},
                 {0xC0C0, true},  {0xC0DF, true},  {0xC0E0, false}};
    for (const auto& c : cases) {
        events.logs.clear();
        Feed(WriteSingleAck(c.reg, 0x12AB));
        EXPECT_TRUE(state.ReplyReceived);
        const auto lines = events.LinesOf(LogTarget::Calib);
        if (c.logged) {
            EXPECT_EQ(lines, std::vector<QString>{QString::asprintf(
                                 "写入成功. 06H指令, 寄存器0x%04X = 0x12AB", c.reg)});
        } else {
            EXPECT_TRUE(lines.empty()) << std::hex << c.reg;
        }
    }
    events.logs.clear();
    // A 10H acknowledgement carries a start register and a count. The log line names only the
    // register, while the count of 4 is left out.
    Feed(WithCrc({0x01, 0x10, 0xC0, 0x88, 0x00, 0x04}));
    EXPECT_EQ(events.LinesOf(LogTarget::Calib),
              std::vector<QString>{QStringLiteral("写入成功. 10H指令, 寄存器0xC088")});
    events.logs.clear();
    Feed(WithCrc({0x01, 0x10, 0x01, 0x80, 0x00, 0x06}));
    EXPECT_TRUE(events.logs.empty());
    EXPECT_EQ(events.acks.back().function, 0x10);
    EXPECT_EQ(events.acks.back().reg, 0x0180);
}

// An acknowledgement is reported the same way whether it answers the request
// in flight or comes late, after another request went out; only the one in
// flight completes it.
TEST_F(HandlerTest, AcknowledgementsAreReportedAlikeInFlightOrLate) {
    // In the reported triple, the last field is the written value for 06H but the number of
    // registers or coils for 10H and 0FH. The 65H acknowledgement names no register, so both
    // fields are 0.
    const struct {
        Bytes request;
        Bytes ack;
        RecordingEvents::Ack reported;
        const char* calibLine;  // nullptr: none
    } cases[] = {
        {WriteRequest(0xC0C0, 0x12AB),
         WriteSingleAck(0xC0C0, 0x12AB),
         {0x06, 0xC0C0, 0x12AB},
         "写入成功. 06H指令, 寄存器0xC0C0 = 0x12AB"},
        {WriteBlock(0xC088, {1, 2, 3, 4}),
         WithCrc({0x01, 0x10, 0xC0, 0x88, 0x00, 0x04}),
         {0x10, 0xC088, 4},
         "写入成功. 10H指令, 寄存器0xC088"},
        {WriteCoils(0x0100, 10, {0xFF, 0x03}),
         WithCrc({0x01, 0x0F, 0x01, 0x00, 0x00, 0x0A}),
         {0x0F, 0x0100, 10},
         nullptr},
        {LuaCommand("print(1)"), WithCrc({0x01, 0x65, 0x00}), {0x65, 0, 0}, nullptr},
    };
    for (const auto& c : cases) {
        for (const bool late : {false, true}) {
            SCOPED_TRACE(testing::Message() << int{c.ack[1]} << (late ? " late" : " in flight"));
            events.acks.clear();
            events.logs.clear();
            // In the late round a GPIO read is in flight instead, which none of these
            // acknowledgements can answer.
            Sent(late ? ReadRequest(reg::kGpioMeterBlock, reg::kGpioMeterCount) : c.request);
            // The counter runs on through all the cases, so the check below uses the difference
            // and not its absolute value.
            const std::uint32_t staleBefore = state.StaleReplies;
            Feed(c.ack);
            ASSERT_EQ(events.acks.size(), 1u);
            EXPECT_EQ(events.acks[0].function, c.reported.function);
            EXPECT_EQ(events.acks[0].reg, c.reported.reg);
            EXPECT_EQ(events.acks[0].value, c.reported.value);
            const auto lines = events.LinesOf(LogTarget::Calib);
            if (c.calibLine != nullptr) {
                EXPECT_EQ(lines, std::vector<QString>{QString::fromUtf8(c.calibLine)});
            } else {
                EXPECT_TRUE(lines.empty());
            }
            EXPECT_EQ(state.ReplyReceived, !late);
            EXPECT_EQ(state.StaleReplies - staleBefore, late ? 1u : 0u);
        }
    }
}

// A read reply doesn't say which register it came from; the reported one is taken from the pending
// read. The data handed on is the payload alone, without header and CRC.
TEST_F(HandlerTest, OtherReadsAreReportedWithTheirRegister) {
    Pending(0x0207, 2);
    Feed(ReadReply({0x00, 0x04, 0x00, 0x01}));
    ASSERT_EQ(events.reads.size(), 1u);
    EXPECT_EQ(events.reads[0].reg, 0x0207);
    EXPECT_EQ(events.reads[0].data, (Bytes{0x00, 0x04, 0x00, 0x01}));
    // Wave blocks reach their readers through the capture hand-over only.
    Pending(reg::kWaveCh1, 512);
    Feed(ReadReply(WaveData(0, 0, 512)));
    EXPECT_EQ(events.reads.size(), 1u);
}

// Which register a read reply is decoded by: the wave rows cover blocks
// 0..0x1FF of their channel, the others one start register each.
TEST(ReadDecoders, RowsCoverTheirRegistersAndNothingElse) {
    const struct {
        std::uint16_t reg;
        bool decoded;
        bool bulk;
    } cases[] = {
        {reg::kGpioMeterBlock, true, false},
        {reg::kGpioWordY, false, false},
        {reg::kAdcBlock, true, false},
        {reg::kCalibTable, true, false},
        {reg::kCalibCh2, false, false},
        {reg::kDeviceRecord, true, false},
        {reg::kNetworkParams, false, false},
        {0x1FFF, false, false},
        {reg::kWaveCh1, true, true},
        {0x21FF, true, true},
        {0x2200, false, false},
        {reg::kWaveCh2, true, true},
        {0x41FF, true, true},
        {0x4200, false, false},
    };
    // The ASSERT on the row comes before its use, so a missing row ends the test instead of being
    // dereferenced.
    for (const auto& c : cases) {
        const ReadDecoder* row = FindReadDecoder(c.reg);
        ASSERT_EQ(row != nullptr, c.decoded) << std::hex << c.reg;
        if (row != nullptr) {
            EXPECT_EQ(row->bulk, c.bulk) << std::hex << c.reg;
        }
    }
    // No register is claimed by two rows.
    const auto rows = ReadDecoders();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A row with first above last would match no register and could still pass the overlap
        // check below.
        EXPECT_LE(rows[i].first, rows[i].last);
        for (std::size_t j = i + 1; j < rows.size(); ++j) {
            // Both ends belong to a row, so the comparison is strict: two rows sharing just one
            // register, one's last equal to the other's first, must fail.
            EXPECT_TRUE(rows[i].last < rows[j].first || rows[j].last < rows[i].first) << i << j;
        }
    }
}

// The header names the channel (1 is CH2), a four-byte start index of 0x00000100 = 256 and a count
// of 2, so the floats land in samples 256 and 257. Such a frame may arrive while a request is
// waiting and must leave that request open.
TEST_F(HandlerTest, SampleFramesAreStoredWithoutCompletingARequest) {
    Bytes f{0x01, 0x61, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02};
    PutFloat(f, 2.5f);
    PutFloat(f, -3.0f);
    Feed(WithCrc(f));
    EXPECT_EQ(waves.WaveBufferCH2[256], 2.5f);
    EXPECT_EQ(waves.WaveBufferCH2[257], -3.0f);
    EXPECT_FALSE(state.ReplyReceived);
    EXPECT_EQ(state.RxLength, 0u);
}

// Serial text: lines end at a line feed; the start of a line waits for the
// read that finishes it, up to a bound where it is shown as it is.
TEST_F(HandlerTest, SerialTextBecomesLinesAcrossReads) {
    // Appends behind the unfinished text, as the next serial read would, and then runs the
    // handler, so EchoLength carries the rest of a line from call to call.
    const auto echo = [&](const std::string& text) {
        std::copy(text.begin(), text.end(), state.EchoBuffer.begin() + state.EchoLength);
        state.EchoLength += static_cast<std::uint32_t>(text.size());
        handler.SerialTextEcho();
    };
    // Only the line feed is removed; the carriage return stays in the line. The four high bytes
    // are two Chinese characters in GBK, so the text must not be decoded as UTF-8. The 6 bytes of
    // "hello " remain for the next read.
    echo("ok 1\r\n\xb2\xe2\xca\xd4\nhello ");
    EXPECT_EQ(events.serialLines,
              (std::vector<QString>{QStringLiteral("ok 1\r"), QStringLiteral("测试")}));
    EXPECT_EQ(state.EchoLength, 6u);
    echo("world\nnext");
    EXPECT_EQ(events.serialLines.back(), QStringLiteral("hello world"));
    EXPECT_EQ(state.EchoLength, 4u);

    events.serialLines.clear();
    // Drops the 4 bytes of "next" still waiting, which would otherwise count towards the limit and
    // lead the long line.
    state.EchoLength = 0;
    // One byte under the limit is still held back. The two bytes that follow bring it to one over,
    // and the whole text comes out as a single line without a line feed, not cut at the limit.
    const std::string longLine(ReplyHandler::kEchoLineLimit - 1, 'a');
    echo(longLine);
    EXPECT_TRUE(events.serialLines.empty());
    echo("bc");
    ASSERT_EQ(events.serialLines.size(), 1u);
    EXPECT_EQ(events.serialLines[0], QString::fromStdString(longLine + "bc"));
    EXPECT_EQ(state.EchoLength, 0u);
}

}  // namespace
}  // namespace vantrel::test
