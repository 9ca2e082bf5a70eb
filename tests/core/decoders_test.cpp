// The block decoders: what they take from a frame, what they refuse, and that
// no frame makes them read or write outside their buffers. Frames are exact-size
// heap buffers so that the address sanitizer sees every stray read.
#include <gtest/gtest.h>

#include "calib/calib_block.h"
#include "discovery/device_record.h"
#include "instrument_fakes.h"
#include "readings/live_readings.h"
#include "scope/wave_buffers.h"

namespace vantrel::test {
namespace {

// Shortens a frame and gives the spare capacity back, so that the allocation ends where the frame
// does. With resize alone the cut bytes would still be readable memory, and a read past the end
// could go unnoticed.
Bytes Trimmed(Bytes b, std::size_t length) {
    b.resize(length);
    b.shrink_to_fit();
    return b;
}

TEST(WaveDecoders, BlockIsStoredAtItsSamplePosition) {
    scope::WaveBuffers w;
    const Bytes f = ReadReply(WaveData(0, 3, 512));
    // Register 0x2003 is block 3 of CH1. A block is 512 registers, two to a float, so 256 samples:
    // this one fills 3 * 256 = 768 up to 1023, and the samples on either side stay 0.
    ASSERT_TRUE(scope::StoreWaveBlock(f.data(), f.size(), 0x2003, 512, w));
    EXPECT_EQ(w.WaveBufferCH1[767], 0.0f);
    EXPECT_EQ(w.WaveBufferCH1[768], SampleValue(0, 768));
    EXPECT_EQ(w.WaveBufferCH1[1023], SampleValue(0, 1023));
    EXPECT_EQ(w.WaveBufferCH1[1024], 0.0f);
    EXPECT_EQ(w.WaveBufferCH2[768], 0.0f);
}

TEST(WaveDecoders, BlockRefusesWhatItCannotHold) {
    scope::WaveBuffers w;
    // 512 registers are 1024 bytes, 0x400, of which the one-byte count holds only the low byte: 0.
    const Bytes block = ReadReply(WaveData(1, 0, 512));
    // Byte count other than 0.
    Bytes wrongCount = block;
    wrongCount[2] = 0x10;
    EXPECT_FALSE(scope::StoreWaveBlock(wrongCount.data(), wrongCount.size(), 0x4000, 512, w));
    // A read of 1000 registers at the last block, answered with a 512-register frame.
    EXPECT_FALSE(scope::StoreWaveBlock(block.data(), block.size(), 0x41FF, 1000, w));
    // Cut short.
    const Bytes cut = Trimmed(block, 600);
    // 600 bytes are fewer than the 1024 of data the read asked for; the 4 bytes of the next call
    // hardly reach past the header.
    EXPECT_FALSE(scope::StoreWaveBlock(cut.data(), cut.size(), 0x4000, 512, w));
    EXPECT_FALSE(scope::StoreWaveBlock(cut.data(), 4, 0x4000, 512, w));
    // Not a wave register.
    EXPECT_FALSE(scope::StoreWaveBlock(block.data(), block.size(), 0x4200, 512, w));
    // Each refusal has to come before the first sample is stored: after all of them CH2 is still
    // zero throughout.
    EXPECT_EQ(std::count(w.WaveBufferCH2.begin(), w.WaveBufferCH2.end(), 0.0f),
              reg::kWaveBufferSamples);
}

TEST(WaveDecoders, LargestReadAtTheLastBlockStaysInsideTheBuffer) {
    scope::WaveBuffers w;
    // A malformed reply that passes the byte-count check.
    Bytes f = ReadReply(WaveData(0, 0, 1000));
    // 1000 registers are 2000 bytes, 0x7D0, so the count was 0xD0. The CRC is not renewed, so the
    // test relies on the decoder not looking at it.
    f[2] = 0;
    ASSERT_TRUE(scope::StoreWaveBlock(f.data(), f.size(), 0x21FF, 1000, w));
    // Block 511 starts at sample 130816. The 500 floats of this read run on to 131315, past the
    // 256 of a normal block but still within the 262144 of the buffer.
    const std::size_t first = 511 * 256;
    EXPECT_EQ(w.WaveBufferCH1[first + 499], SampleValue(0, 499));
    EXPECT_EQ(std::count(w.WaveBufferCH1.begin(), w.WaveBufferCH1.end(), 0.0f),
              reg::kWaveBufferSamples - 500 + 1);  // sample 0 of the pattern is 0
    EXPECT_EQ(w.WaveBufferCH1.size(), std::size_t(reg::kWaveBufferSamples));
}

// Builds a frame with the channel at byte 2, the first sample's index at bytes 3 to 6 and the
// sample count at 7 and 8, both big-endian. The count claimed and the floats carried are separate,
// so that a frame can promise more than it holds.
Bytes SampleFrame(std::uint8_t channel, std::uint32_t index, std::uint16_t claimed,
                  std::size_t carried) {
    Bytes f{0x01, 0x61, channel, 0, 0, 0, 0, 0, 0};
    frame::WriteU32BE(index, &f[3]);
    frame::WriteU16BE(claimed, &f[7]);
    for (std::size_t i = 0; i < carried; ++i) {
        // Values start at 1, never 0, so a stored sample can be told from an untouched one.
        PutFloat(f, static_cast<float>(i + 1));
    }
    return WithCrc(f);
}

TEST(WaveDecoders, SampleFrameStoresOnlyInsideTheBuffer) {
    scope::WaveBuffers w;
    // From 262100 only 44 samples fit before the end at 262144. The 45th and later are dropped,
    // and the frame still counts as taken.
    Bytes f = SampleFrame(0, 262100, 100, 100);
    ASSERT_TRUE(scope::StoreSampleData(f.data(), f.size(), w));
    EXPECT_EQ(w.WaveBufferCH1[262100], 1.0f);
    EXPECT_EQ(w.WaveBufferCH1[262143], 44.0f);
    EXPECT_EQ(w.WaveBufferCH1.size(), std::size_t(reg::kWaveBufferSamples));

    // A count the frame does not carry, at the end of the buffer.
    f = SampleFrame(1, 262100, 65535, 10);
    // Refused as a whole: the ten floats it does carry would fit, but none of them may be stored.
    EXPECT_FALSE(scope::StoreSampleData(f.data(), f.size(), w));
    // Far beyond the buffer.
    f = SampleFrame(1, 0xFFFFFFF0u, 4, 4);
    // An index beyond the buffer is no error: the frame is well formed, so the result is true,
    // with nothing stored.
    EXPECT_TRUE(scope::StoreSampleData(f.data(), f.size(), w));
    // Another channel, or too short for its header.
    f = SampleFrame(2, 0, 1, 1);
    EXPECT_FALSE(scope::StoreSampleData(f.data(), f.size(), w));
    // The header alone takes 9 bytes, so at 8 the count is cut in half.
    f = Trimmed(SampleFrame(0, 0, 1, 1), 8);
    EXPECT_FALSE(scope::StoreSampleData(f.data(), f.size(), w));
    EXPECT_EQ(std::count(w.WaveBufferCH2.begin(), w.WaveBufferCH2.end(), 0.0f),
              reg::kWaveBufferSamples);
}

TEST(LiveReadings, GpioMeterBlockOffsets) {
    // Four words, high byte first: X is the first and Y the third. The 0xFFFF between them would
    // show up at once if a decoder took the wrong word.
    Bytes d{0x02, 0x01, 0xFF, 0xFF, 0xFC, 0x08, 0xFF, 0xFF};
    for (int i = 0; i < 10; ++i) {
        PutFloat(d, 1.5f + static_cast<float>(i));
    }
    const Bytes f = ReadReply(d);
    // 3 bytes of header, 8 of GPIO words, 40 of floats and 2 of CRC.
    ASSERT_EQ(f.size(), 53u);
    const auto b = readings::DecodeGpioMeterBlock(f.data(), f.size());
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->gpioX, 0x0201);
    EXPECT_TRUE(readings::GpioBit(b->gpioX, 9));
    EXPECT_TRUE(readings::GpioBit(b->gpioX, 0));
    EXPECT_FALSE(readings::GpioBit(b->gpioX, 1));
    EXPECT_EQ(b->gpioY, 0xFC08);
    EXPECT_EQ(b->meters[0], 1.5f);
    EXPECT_EQ(b->meters[7], 8.5f);
    // The number is padded to eight characters before its unit. The meter's index picks the unit
    // and the decimals: three for meters 0 and 6, two for meter 7.
    EXPECT_EQ(readings::FormatMeter(0, b->meters[0]), QStringLiteral("   1.500V"));
    EXPECT_EQ(readings::FormatMeter(6, 12.0f), QStringLiteral("  12.000KΩ"));
    EXPECT_EQ(readings::FormatMeter(7, 25.0f), QStringLiteral("   25.00℃"));
}

TEST(LiveReadings, BlocksWithAnotherByteCountOrLengthAreRefused) {
    Bytes gpio = ReadReply(Bytes(48, 0));
    // 48 bytes of data call for 0x30; the frame itself keeps its full length, so only the count
    // can get it refused.
    gpio[2] = 0x2E;
    EXPECT_FALSE(readings::DecodeGpioMeterBlock(gpio.data(), gpio.size()));
    // Byte count right, frame short.
    const Bytes shortGpio = WithCrc({0x01, 0x03, 0x30, 0x00, 0x01});
    EXPECT_FALSE(readings::DecodeGpioMeterBlock(shortGpio.data(), shortGpio.size()));

    Bytes adc;
    // Nine floats, each ten times its index, so a value read from the wrong place gives itself
    // away.
    for (int i = 0; i < 9; ++i) {
        PutFloat(adc, 10.0f * static_cast<float>(i));
    }
    const Bytes f = ReadReply(adc);
    const auto values = readings::DecodeAdcBlock(f.data(), f.size());
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ((*values)[6], 60.0f);
    EXPECT_EQ(readings::FormatAdc(1234.56f), QStringLiteral("  1234.6"));
    const Bytes cut = Trimmed(f, 30);
    EXPECT_FALSE(readings::DecodeAdcBlock(cut.data(), cut.size()));
}

TEST(Calibration, TableLayoutRoundTripsAndSitsAtItsRegisters) {
    // One field is set in each of several groups, so that a group out of place shows as a wrong
    // word at its register.
    calib::CalibBlock b;
    b.ch1[0].x1 = 1.0f;
    b.ch2[0].x1 = 2.0f;
    b.loadCurr2[1].y2 = 3.0f;
    b.tvccSet.x2 = 4.0f;
    b.dac10V[0] = -5;
    b.ntcRes[0].x1 = 6.0f;
    const auto words = calib::EncodeCalibBlock(b);
    // Turns a register address into an index of the table. Addresses must not lie below
    // kCalibTable, as nothing checks the result.
    auto at = [&](std::uint16_t r) { return words[r - reg::kCalibTable]; };
    // A float's high word comes first: 1.0f is 0x3F800000, so its first register holds 0x3F80.
    EXPECT_EQ(at(reg::kCalibCh1), 0x3F80);
    EXPECT_EQ(at(reg::kCalibCh2), 0x4000);
    // An entry is four floats, or 8 registers. Entry 1 starts at 8 and its y2, the fourth float,
    // is 6 further on: 14.
    EXPECT_EQ(at(reg::kCalibLoadCurr2 + 14), 0x4040);
    EXPECT_EQ(at(reg::kCalibTvccSet + 4), 0x4080);
    // Signed values travel as two's complement, so -5 is 0xFFFB.
    EXPECT_EQ(at(reg::kCalibDac10V), 0xFFFB);
    EXPECT_EQ(at(reg::kCalibNtcRes), 0x40C0);
    const calib::CalibBlock back = calib::CalibFromWords(words);
    // Comparing the words again covers the whole table, including the fields this test never set.
    EXPECT_EQ(calib::EncodeCalibBlock(back), words);

    Bytes data;
    for (const std::uint16_t w : words) {
        data.push_back(static_cast<std::uint8_t>(w >> 8));
        data.push_back(static_cast<std::uint8_t>(w & 0xFF));
    }
    const Bytes f = ReadReply(data);
    const auto decoded = calib::DecodeCalibBlock(f.data(), f.size());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->dac10V[0], -5);
    EXPECT_EQ(decoded->tvccSet.x2, 4.0f);
    const Bytes cut = Trimmed(f, 468);
    EXPECT_FALSE(calib::DecodeCalibBlock(cut.data(), cut.size()));
    Bytes wrong = f;
    wrong[2] = 0xD1;
    EXPECT_FALSE(calib::DecodeCalibBlock(wrong.data(), wrong.size()));
}

TEST(DeviceRecord, FieldsAtTheirRegisters) {
    discovery::DeviceRecord r;
    r.cpuId = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    r.hardwareVersion = 0x0110;
    r.softwareVersion = 0x0220;
    r.mac = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    r.ip = {192, 168, 1, 211};
    r.netmask = {255, 255, 255, 0};
    r.gateway = {192, 168, 1, 1};
    r.port = 30010;
    r.systemIp = {10, 0, 0, 1};
    r.systemPort = 8080;
    const auto d = discovery::EncodeDeviceRecord(r);
    // Register 0xFF0B (IP) is data byte 22; 0xFF11 (port) byte 34.
    EXPECT_EQ(d[22], 192);
    EXPECT_EQ(d[25], 211);
    EXPECT_EQ(frame::ReadU16BE(&d[34]), 30010);
    const Bytes f = ReadReply(Bytes(d.begin(), d.end()));
    const auto back = discovery::DecodeDeviceRecord(f.data(), f.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->cpuId, r.cpuId);
    EXPECT_EQ(back->softwareVersion, 0x0220);
    EXPECT_EQ(back->mac, r.mac);
    EXPECT_EQ(back->gateway, r.gateway);
    EXPECT_EQ(back->systemIp, r.systemIp);
    EXPECT_EQ(back->systemPort, 8080);
    const Bytes cut = Trimmed(f, 46);
    EXPECT_FALSE(discovery::DecodeDeviceRecord(cut.data(), cut.size()));
}

}  // namespace
}  // namespace vantrel::test
