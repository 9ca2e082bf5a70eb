// The instrument model driven in-process with the program's own request
// frames: reply forms, exceptions, capture engine, meters, GPIO, clock,
// calibration, firmware and Lua transfers.
#include "instrument.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "registers/register_map.h"
#include "scope/measurements.h"
#include "support/frames.h"

namespace vantrel::sim::test {

using namespace vantrel::test;
namespace {

using namespace std::chrono_literals;

// Holds one instrument that tests call directly, without a network. SetUp gives a default unit; a
// test that needs another configuration calls Make again. The hooks record what the instrument
// passes on, and the time it sees is the fixture's own.
class InstrumentTest : public ::testing::Test {
  protected:
    void SetUp() override { Make({}); }

    // Replaces the instrument, so register settings made before are gone. The recorded programs,
    // commands and console lines and the time in now_ stay.
    void Make(InstrumentConfig config) {
        // Time stands still unless a test adds to now_, so consecutive requests see the same
        // moment. The caller's own clock is overwritten.
        config.clock = [this] { return now_; };
        InstrumentHooks hooks;
        hooks.runProgram = [this](const QByteArray& code, const Peer&) {
            programs_.push_back(code);
            // The return value tells the instrument whether the interpreter took the code; tests
            // clear the flag to play a full queue.
            return luaAccepts_;
        };
        hooks.runCommand = [this](const QByteArray& code, const Peer&) {
            commands_.push_back(code);
            return luaAccepts_;
        };
        hooks.console = [this](const QString& line) { console_.push_back(line.toStdString()); };
        // The new unit is built before the assignment destroys the old one, so the old destructor
        // runs too late to hand anything to the new constructor.
        sim_ = std::make_unique<Instrument>(std::move(config), std::move(hooks));
    }

    // An empty result means the instrument stayed silent. The whole response stays in last_,
    // because the delay and the unplug request are not part of the bytes.
    Bytes Send(const Bytes& request) {
        last_ = sim_->Handle(request.data(), request.size(), Peer{});
        return Bytes(last_.bytes.begin(), last_.bytes.end());
    }

    // A single write is answered with an exact echo of the request. The assertion leaves only this
    // helper, so after a failure the test itself runs on.
    void Set(std::uint16_t reg, std::uint16_t value) {
        const Bytes request = WriteRequest(reg, value);
        ASSERT_EQ(Send(request), request) << "write " << reg << " = " << value;
    }

    void SetBlock(std::uint16_t reg, std::initializer_list<std::uint16_t> words) {
        const Bytes reply = Send(WriteBlock(reg, words));
        // The answer is slave, function, first register, count and CRC: eight bytes however many
        // words were written.
        ASSERT_EQ(reply.size(), 8U) << "block at " << reg;
        ASSERT_EQ(reply[1], reg::kFnWriteMultiple);
    }

    // Meant for registers that can be read singly, as the reply is not checked for an exception.
    std::uint16_t Get(std::uint16_t reg) { return WordAt(Send(ReadRequest(reg, 1)), 0); }

    // Reads the whole block, as the program does, and picks the float by its word distance from
    // the block's start.
    float Meter(std::uint16_t reg) {
        return FloatAt(Send(ReadRequest(reg::kGpioMeterBlock, reg::kGpioMeterCount)),
                       reg - reg::kGpioMeterBlock);
    }

    // The generator block with run flag 1.
    void Generate(std::uint16_t type, int lowMv, int highMv, std::uint32_t hz, std::uint16_t duty) {
        // Negative millivolts go as two's complement, so -5000 is sent as 60536. The frequency
        // takes two words, high one first, and the two zeros before the last word are the period
        // count, where 0 means endless.
        SetBlock(reg::kGeneratorBlock,
                 {1, type, static_cast<std::uint16_t>(lowMv), static_cast<std::uint16_t>(highMv),
                  static_cast<std::uint16_t>(hz >> 16), static_cast<std::uint16_t>(hz & 0xFFFF),
                  duty, 0, 0, 1});
    }

    // Takes a capture and returns `depth` samples of a channel.
    std::vector<float> Capture(int channel, int depth) {
        // This asks for a capture; whether a new one is taken depends on trigger mode and run
        // flag. Otherwise the reads below return the previous samples.
        Set(reg::kCaptureTrigger, 1);
        std::vector<float> samples;
        const std::uint16_t base = channel == 0 ? reg::kWaveCh1 : reg::kWaveCh2;
        // One register address stands for a block of 256 samples, so the address grows by 1 a
        // block: 4096 samples are 16 blocks. A depth that is not a multiple of 256 loses its
        // remainder.
        for (int k = 0; k < depth / 256; ++k) {
            const Bytes reply = Send(ReadRequest(static_cast<std::uint16_t>(base + k), 512));
            // 256 floats are 1024 bytes, plus three header and two CRC bytes.
            EXPECT_EQ(reply.size(), 1029U);
            for (int i = 0; i < 256; ++i) {
                samples.push_back(FloatAt(reply, 2 * i));
            }
        }
        return samples;
    }

    std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::time_point{} + 1h;
    std::vector<QByteArray> programs_;
    std::vector<QByteArray> commands_;
    std::vector<std::string> console_;
    bool luaAccepts_ = true;
    std::unique_ptr<Instrument> sim_;
    Response last_;
};

double Mean(const std::vector<float>& v) {
    // The 0.0 makes the sum a double. The vector must not be empty, as its size is the divisor.
    return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// Rising edges through `level`, with hysteresis so noise near the level
// does not count twice.
int RisingCrossings(const std::vector<float>& v, double level, double band = 0.3) {
    int n = 0;
    // A record that starts above the level counts as high already, so its start is not taken for
    // an edge.
    bool high = !v.empty() && v[0] > level;
    for (float x : v) {
        // With level 0 and band 0.3 an edge counts once a sample exceeds 0.3, and the next only
        // after one has gone below -0.3.
        if (!high && x > level + band) {
            high = true;
            ++n;
        } else if (high && x < level - band) {
            high = false;
        }
    }
    return n;
}

// `length` is the whole reply with its CRC. `byteCount` is the third byte alone, which holds only
// the low part of larger counts: 512 registers are 1024 bytes and give 0x00, 232 are 464 (0x1D0)
// and give 0xD0.
struct FormCase {
    const char* name;
    Bytes request;
    std::size_t length;
    int byteCount;  // -1: not a read reply
    bool echo;
};

TEST_F(InstrumentTest, RepliesHaveTheFormsTheProgramAccepts) {
    const std::uint16_t clock[6] = {2026, 12, 25, 19, 5, 51};
    const FormCase cases[] = {
        {"GPIO and meters", ReadRequest(0x0008, 24), 53, 0x30, false},
        {"raw ADC", ReadRequest(0x0040, 18), 41, 0x24, false},
        {"CH1 wave block", ReadRequest(0x2000, 512), 1029, 0x00, false},
        {"CH2 last wave block", ReadRequest(0x41FF, 512), 1029, 0x00, false},
        {"calibration table", ReadRequest(0xC000, 232), 469, 0xD0, false},
        {"device record", ReadRequest(0xFF00, 21), 47, 42, false},
        {"check box", WriteRequest(0x0140, 1), 8, -1, true},
        {"DC voltage", WriteRequest(0x0081, 0xD120), 8, -1, true},
        {"clock", WriteBlock(0x0180, clock), 8, -1, false},
        {"coil", WriteCoils(3, 1, {1}), 8, -1, false},
        {"Lua command", LuaCommand("x = 1"), 5, -1, false},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes reply = Send(c.request);
        ASSERT_EQ(reply.size(), c.length);
        EXPECT_EQ(reply[0], 0x01);
        // An exception would have the function's top bit set, so this also shows that the request
        // was accepted.
        EXPECT_EQ(reply[1], c.request[1]);
        EXPECT_TRUE(frame::CrcValid(reply.data(), reply.size()));
        if (c.byteCount >= 0) {
            EXPECT_EQ(reply[2], c.byteCount);
        }
        if (c.echo) {
            EXPECT_EQ(reply, c.request);
        }
        if (c.request[1] == reg::kFnWriteMultiple || c.request[1] == reg::kFnWriteCoils) {
            // First register (or coil) and count, as in the request.
            EXPECT_TRUE(std::equal(reply.begin(), reply.begin() + 6, c.request.begin()));
        }
        if (c.request[1] == reg::kFnLuaCommand) {
            EXPECT_EQ(reply[2], 0x00);
        }
    }
}

// The codes are those of Modbus: 1 for the function, 2 for the address, 3 for the value, 4 for a
// failure in the device.
struct ExceptionCase {
    const char* name;
    Bytes request;
    std::uint8_t function;
    std::uint8_t code;
};

TEST_F(InstrumentTest, BadAddressesCountsAndValuesGetExceptionReplies) {
    const std::uint16_t badMonth[6] = {2026, 13, 1, 0, 0, 0};
    const std::uint8_t text[4] = {'x', '=', '1', 0};
    // The CRC of these four frames is right, so it is their content that gets refused. This one
    // has a seventh byte where a single write has six.
    Bytes longSingle = WithCrc({0x01, 0x06, 0x01, 0x40, 0x00, 0x01, 0x00});
    // One register needs two data bytes, but the count says three and only two follow.
    Bytes badByteCount = WithCrc({0x01, 0x10, 0x01, 0x40, 0x00, 0x01, 0x03, 0x00, 0x01});
    // The length field says 0x0100, which is 256 bytes, and four follow.
    Bytes badLuaLength = WithCrc({0x01, 0x65, 0x01, 0x00, text[0], text[1], text[2], text[3]});
    // The last two bytes give a block length of 0x0800, that is 2048.
    Bytes hugeLuaBlock = WithCrc({0x01, 0x64, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x00});
    // Several cases sit just past a limit. The meter block ends at 0x001F, so four registers from
    // 0x001E run out of it; 0x2200 follows the last CH1 wave block at 0x21FF; and two coils from 9
    // include coil 10.
    const ExceptionCase cases[] = {
        {"undefined register", ReadRequest(0x0000, 1), 0x03, 2},
        {"read count 0", ReadRequest(0x0008, 0), 0x03, 3},
        {"read count above 1024", ReadRequest(0xC000, 1025), 0x03, 3},
        {"read past a block", ReadRequest(0x001E, 4), 0x03, 2},
        {"read past the end", ReadRequest(0xFFFF, 2), 0x03, 2},
        {"wave count above 512", ReadRequest(0x2000, 514), 0x03, 3},
        {"odd wave count", ReadRequest(0x4000, 3), 0x03, 3},
        {"between the wave areas", ReadRequest(0x2200, 2), 0x03, 2},
        {"read-only register", WriteRequest(0x0008, 1), 0x06, 2},
        {"wave memory is read-only", WriteRequest(0x2000, 1), 0x06, 2},
        {"range index 8", WriteRequest(0x0202, 8), 0x06, 3},
        {"check box value 2", WriteRequest(0x0141, 2), 0x06, 3},
        {"unknown calibration command", WriteRequest(0xBFFF, 7), 0x06, 3},
        {"wave type 255", WriteRequest(0x0101, 255), 0x06, 3},
        {"erase before file information", WriteRequest(0xFF8D, 0), 0x06, 4},
        {"invalid date", WriteBlock(0x0180, badMonth), 0x10, 3},
        {"coil 10", WriteCoils(9, 2, {3}), 0x0F, 2},
        {"read input registers", WithCrc({0x01, 0x04, 0x00, 0x08, 0x00, 0x01}), 0x04, 1},
        {"unknown function", WithCrc({0x01, 0x2B, 0x0E, 0x01, 0x00}), 0x2B, 1},
        {"06H of 9 bytes", longSingle, 0x06, 3},
        {"10H byte count wrong", badByteCount, 0x10, 3},
        {"65H length byte wrong", badLuaLength, 0x65, 3},
        {"64H block above 2032 bytes", hugeLuaBlock, 0x64, 3},
    };
    for (const ExceptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(IsException(Send(c.request), c.function, c.code));
    }
}

TEST_F(InstrumentTest, RejectedBlockWritesChangeNothing) {
    // Word 3 (CH1 range) is out of range: none of the 16 words is taken.
    const Bytes reply = Send(
        WriteBlock(reg::kCaptureSettingsBlock, {1, 1, 1, 9, 2, 0, 0, 5, 1, 0, 50, 0, 0, 1, 3, 1}));
    EXPECT_TRUE(IsException(reply, 0x10, 3));
    // 0 and 12 are the values of a fresh instrument.
    EXPECT_EQ(Get(reg::kMeasureMode), 0);
    EXPECT_EQ(Get(reg::kSampleRate), 12);
}

TEST_F(InstrumentTest, FramesWithBadCrcOrForAnotherSlaveGetNoReply) {
    Bytes badCrc = ReadRequest(0x0008, 24);
    // One flipped bit in the last CRC byte is enough; the rest of the frame is a valid request.
    badCrc.back() ^= 0x01;
    // This frame and the next have a valid form but name another receiver. Answering would disturb
    // a bus on which the real addressee replies.
    Bytes otherSlave = WithCrc({0x02, 0x03, 0x00, 0x08, 0x00, 0x18});
    Bytes otherMac = BroadcastRead({0x02, 0x00, 0x00, 0x00, 0x00, 0x09}, 0xFF00, 21);
    for (const Bytes& request : {badCrc, otherSlave, otherMac, Bytes{0x01, 0x03}, Bytes{}}) {
        EXPECT_TRUE(Send(request).empty());
    }
    // The silence was for those frames alone: a proper request is answered right after.
    EXPECT_EQ(Send(ReadRequest(0x0008, 24)).size(), 53U);
}

TEST_F(InstrumentTest, InjectedExceptionAnswersWritesToThatRegister) {
    InstrumentConfig config;
    // The injected failure concerns writes only, so the test can still read the register below to
    // see that it kept its 0.
    config.exceptionRegisters = {reg::kGpioOutput};
    Make(config);
    EXPECT_TRUE(IsException(Send(WriteRequest(0x0140, 1)), 0x06, 4));
    // Ten words from 0x0140 include the failing register, which fails the whole block.
    const std::uint16_t all[10] = {};
    EXPECT_TRUE(IsException(Send(WriteBlock(0x0140, all)), 0x10, 4));
    Set(0x0141, 1);
    EXPECT_EQ(Get(0x0140), 0);
}

TEST_F(InstrumentTest, BroadcastsAreAnsweredBehindTheOwnMac) {
    InstrumentConfig config;
    config.mac = {0x02, 0x56, 0x54, 0x00, 0x00, 0x07};
    config.ip = {127, 0, 0, 7};
    config.udpPort = 31234;
    Make(config);
    for (const frame::Mac& target : {frame::kAllDevices, config.mac}) {
        const Bytes reply = Send(BroadcastRead(target, 0xFF00, 21));
        // The 47-byte record reply comes behind the six bytes of the MAC.
        ASSERT_EQ(reply.size(), 53U);
        EXPECT_TRUE(std::equal(config.mac.begin(), config.mac.end(), reply.begin()));
        const Bytes record(reply.begin() + 6, reply.end());
        EXPECT_TRUE(frame::CrcValid(record.data(), record.size()));
        EXPECT_EQ(record[2], 42);
        const auto cpu = sim_->CpuId();
        EXPECT_TRUE(std::equal(cpu.begin(), cpu.end(), record.begin() + 3));
        // The record starts with the 12-byte CPU id, words 0 to 5. The versions follow in words 6
        // and 7, the MAC from byte 16, the IP address from byte 22 and the port in word 17.
        EXPECT_EQ(WordAt(record, 6), Instrument::kHardwareVersion);
        EXPECT_EQ(WordAt(record, 7), Instrument::kSoftwareVersion);
        EXPECT_TRUE(std::equal(config.mac.begin(), config.mac.end(), record.begin() + 3 + 16));
        EXPECT_EQ(Bytes(record.begin() + 3 + 22, record.begin() + 3 + 26), (Bytes{127, 0, 0, 7}));
        EXPECT_EQ(WordAt(record, 17), 31234);
    }

    // The network write of one instrument, behind its MAC.
    const std::uint16_t params[10] = {0xC0A8, 0x0105, 0xFFFF, 0xFF00, 0xC0A8,
                                      0x0101, 30020,  0xC0A8, 0x0164, 777};
    const Bytes ack = Send(BroadcastWrite(config.mac, reg::kNetworkParams, params));
    // Six MAC bytes and the usual eight of a block write's answer.
    ASSERT_EQ(ack.size(), 14U);
    EXPECT_TRUE(frame::CrcValid(ack.data() + 6, 8));
    EXPECT_EQ(Bytes(ack.begin() + 6, ack.begin() + 12),
              (Bytes{0x01, 0x10, 0xFF, 0x0B, 0x00, 0x0A}));
    const Bytes record = Send(ReadRequest(0xFF00, 21));
    // The parameters start at 0xFF0B, eleven registers into the record at 0xFF00, so parameter i
    // is word 11 + i. The port, parameter 6, is word 17.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(WordAt(record, 11 + i), params[i]) << i;
    }
}

TEST_F(InstrumentTest, Ch1FollowsTheGenerator) {
    Set(reg::kSampleDepth, 2);  // 4096 samples at 1 MHz: 4.096 ms
    Generate(1, -5000, 5000, 1000, 50);
    std::vector<float> sine = Capture(0, 4096);
    EXPECT_NEAR(*std::max_element(sine.begin(), sine.end()), 5.0, 0.15);
    EXPECT_NEAR(*std::min_element(sine.begin(), sine.end()), -5.0, 0.15);
    EXPECT_NEAR(Mean(sine), 0.0, 0.1);
    // 4.096 ms hold about four periods of 1 kHz; the phase at which the capture starts can add or
    // take an edge.
    EXPECT_NEAR(RisingCrossings(sine, 0.0), 4, 1);

    Generate(2, 0, 3000, 2000, 25);
    std::vector<float> square = Capture(0, 4096);
    const auto high = std::count_if(square.begin(), square.end(), [](float v) { return v > 1.5F; });
    EXPECT_NEAR(static_cast<double>(high) / 4096.0, 0.25, 0.02);
    EXPECT_NEAR(RisingCrossings(square, 1.5), 8, 1);
    // With no rise or fall time configured the edges are steps, so a sample is near one of the two
    // levels and not in between.
    for (float v : square) {
        ASSERT_TRUE(std::fabs(v) < 0.2F || std::fabs(v - 3.0F) < 0.2F) << v;
    }

    Generate(3, -2000, 2000, 500, 50);
    std::vector<float> triangle = Capture(0, 4096);
    EXPECT_NEAR(*std::max_element(triangle.begin(), triangle.end()), 2.0, 0.1);
    EXPECT_NEAR(*std::min_element(triangle.begin(), triangle.end()), -2.0, 0.1);
    EXPECT_NEAR(Mean(triangle), 0.0, 0.1);

    // A DC setting takes the DAC over from the generator.
    Set(reg::kDcVoltage, static_cast<std::uint16_t>(-1234));
    EXPECT_EQ(Get(reg::kGenRunFlag), 0);
    const std::vector<float> dc = Capture(0, 4096);
    EXPECT_NEAR(Mean(dc), -1.234, 0.03);
}

TEST_F(InstrumentTest, WaveCountPlaysThatManyPeriodsThenHoldsTheLastLevel) {
    Set(reg::kSampleRate, 9);         // 100 kHz, 1024 samples: 10.24 periods of 1 kHz
    Set(reg::kTriggerLevel, 0xFFFF);  // above the wave: the capture starts at once
    // Falling edges are the rising ones of the negated wave through the negated level, which keeps
    // the hysteresis.
    auto falling = [](const std::vector<float>& v, double level) {
        std::vector<float> negated(v.size());
        std::transform(v.begin(), v.end(), negated.begin(), [](float x) { return -x; });
        return RisingCrossings(negated, -level);
    };
    struct Case {
        std::uint16_t type;
        std::uint32_t count;
        int edges;    // falling edges through 0 V in the capture
        double held;  // the level after the last period
    };
    // 0x10003 is 65539 periods. An instrument that dropped the high word would play 3 and show 3
    // edges instead of 10. A count of 0 plays without end.
    for (const Case c : {Case{1, 3, 3, 0.0}, Case{2, 3, 3, -2.0}, Case{3, 0x10003, 10, 0.0},
                         Case{1, 0, 10, 0.0}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " count " << c.count);
        // Writing the block starts the wave anew, and as now_ does not move, the capture begins
        // with its first period.
        SetBlock(reg::kGeneratorBlock, {1, c.type, static_cast<std::uint16_t>(-2000), 2000, 0, 1000,
                                        50, static_cast<std::uint16_t>(c.count >> 16),
                                        static_cast<std::uint16_t>(c.count & 0xFFFF), 1});
        const std::vector<float> s = Capture(0, 1024);
        EXPECT_EQ(falling(s, 0.0), c.edges);
        // The peak must appear within the first 300 samples, so a line that was flat from the
        // start would fail.
        EXPECT_NEAR(*std::max_element(s.begin(), s.begin() + 300), 2.0, 0.15);
        // Only the three-period bursts end inside the capture; the endless wave and the 65539
        // periods have no held level to check.
        if (c.count != 3) {
            continue;
        }
        // Three periods are 300 samples; after them the line is flat.
        const auto [low, high] = std::minmax_element(s.begin() + 302, s.end());
        // Lowest and highest sample both near the held level mean that the whole rest is flat.
        EXPECT_NEAR(*low, c.held, 0.15);
        EXPECT_NEAR(*high, c.held, 0.15);

        // Later captures and the meter show the held level only.
        now_ += 50ms;
        const std::vector<float> later = Capture(0, 1024);
        const auto [lowLater, highLater] = std::minmax_element(later.begin(), later.end());
        EXPECT_NEAR(*lowLater, c.held, 0.15);
        EXPECT_NEAR(*highLater, c.held, 0.15);
        EXPECT_NEAR(Meter(reg::kMeterCh1Volt), c.held, 0.05);
    }
}

TEST_F(InstrumentTest, SignalOptionsGiveTheNoiseAndTheSquaresEdges) {
    using scope::Measurement;
    InstrumentConfig config;
    config.signal.noiseVolts = 0.005;
    config.signal.squareRise = 2e-6;
    config.signal.squareFall = 5e-6;
    Make(config);
    Set(reg::kSampleDepth, 4);  // 16384 samples at 20 MHz: 50 per microsecond
    Set(reg::kSampleRate, 16);
    Set(reg::kDcVoltage, 1000);
    const scope::ChannelMeasurements dc = scope::MeasureChannel(Capture(0, 16384), 20e6);
    // The AC RMS leaves out the mean, so on a 1 V DC level only the noise remains: 5 mV, within 5
    // %.
    EXPECT_NEAR(*dc[Measurement::AcRms].value, 0.005, 0.00025);

    Generate(2, 0, 3000, 10000, 30);
    const scope::ChannelMeasurements square = scope::MeasureChannel(Capture(0, 16384), 20e6);
    // Rise and fall are given different times, so swapping the two options would show.
    EXPECT_NEAR(*square[Measurement::RiseTime].value, 2e-6, 0.05e-6);
    EXPECT_NEAR(*square[Measurement::FallTime].value, 5e-6, 0.05e-6);
    // The edges are centred on the steps: the duty is the block's.
    EXPECT_NEAR(*square[Measurement::PositiveDuty].value, 30, 0.3);
    EXPECT_NEAR(*square[Measurement::Frequency].value, 10000, 1);

    // Without the options the edges are steps and the noise the front end's.
    Make({});
    // Make brought back the default depth and rate, so both are set again to compare at the same
    // resolution.
    Set(reg::kSampleDepth, 4);
    Set(reg::kSampleRate, 16);
    Generate(2, 0, 3000, 10000, 30);
    const scope::ChannelMeasurements step = scope::MeasureChannel(Capture(0, 16384), 20e6);
    // A step passes between two samples, and with none on the edge there is no rise time to
    // report.
    EXPECT_FALSE(step[Measurement::RiseTime].value);
}

// A faulty unit for the production tests: CH1 reads high, in the meter and
// in the captures alike; and a unit whose CPU id the test chose.
TEST_F(InstrumentTest, AUnitCanBeGivenItsCpuIdAndACh1Offset) {
    Set(reg::kDcVoltage, 2000);
    now_ += 50ms;
    // The good unit's readings are the reference. Comparing differences leaves out errors that
    // both units share, so only the 0.3 V offset remains.
    const float good = Meter(reg::kMeterCh1Volt);
    const double goodMean = Mean(Capture(0, 1024));

    InstrumentConfig config;
    config.signal.ch1OffsetVolts = 0.3;
    config.cpuId = std::array<std::uint8_t, 12>{0xA1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x0A};
    Make(config);
    Set(reg::kDcVoltage, 2000);
    now_ += 50ms;
    EXPECT_NEAR(Meter(reg::kMeterCh1Volt) - good, 0.3, 0.02);
    EXPECT_NEAR(Mean(Capture(0, 1024)) - goodMean, 0.3, 0.02);
    const Bytes record = Send(ReadRequest(reg::kDeviceCpuId, 6));
    // The CPU id is the first 12 bytes after the reply's three header bytes.
    EXPECT_TRUE(std::equal(config.cpuId->begin(), config.cpuId->end(), record.begin() + 3));
    // The units plugged in after it draw their own.
    sim_->Replug();
    EXPECT_NE(sim_->CpuId(), *config.cpuId);
}

TEST_F(InstrumentTest, StampedCapturesCarryTheirNumberInEverySample) {
    // Both channels of two captures, from a stamped unit and its unstamped twin.
    auto captures = [this](bool stamp) {
        InstrumentConfig config;
        config.stampCaptures = stamp;
        Make(config);
        Set(reg::kSampleDepth, 1);  // 2048 samples: eight blocks a channel
        Generate(1, -5000, 5000, 1000, 50);
        std::vector<std::vector<float>> channels;
        for (int k = 0; k < 2; ++k) {
            channels.push_back(Capture(0, 2048));
            // CH2 is read without a new trigger, so it belongs to the capture just taken. The
            // reference holds because nothing is added to `channels` while it is in use.
            std::vector<float>& ch2 = channels.emplace_back();
            for (int block = 0; block < 8; ++block) {
                const Bytes reply =
                    Send(ReadRequest(static_cast<std::uint16_t>(reg::kWaveCh2 + block), 512));
                for (int i = 0; i < 256; ++i) {
                    ch2.push_back(FloatAt(reply, 2 * i));
                }
            }
        }
        return channels;
    };
    const auto plain = captures(false);
    const auto stamped = captures(true);
    ASSERT_EQ(stamped.size(), 4U);
    for (std::size_t c = 0; c < stamped.size(); ++c) {
        // The unit's first capture is its power-on one.
        const auto number = static_cast<std::uint8_t>(2 + c / 2);
        ASSERT_EQ(stamped[c].size(), 2048U);
        for (std::size_t i = 0; i < stamped[c].size(); ++i) {
            ASSERT_EQ(CaptureEngine::StampOf(stamped[c][i]), number) << c << " " << i;
            // The stamp may move a sample by one part in 2^15 at most, about 0.15 mV at 5 V. The
            // small constant leaves room for a sample of zero.
            ASSERT_NEAR(stamped[c][i], plain[c][i], std::fabs(plain[c][i]) * 0x1p-15 + 1e-30);
        }
    }
}

TEST_F(InstrumentTest, Ch2IsTheTestSquare) {
    const std::vector<float> samples = Capture(1, 1024);  // 1 MHz: about one period per 1000
    for (float v : samples) {
        ASSERT_TRUE(std::fabs(v) < 0.2F || std::fabs(v - 3.3F) < 0.2F) << v;
    }
    // 1024 samples are one period and 24 samples more, which shifts the mean of 1.65 V by about
    // 0.04 V at most.
    EXPECT_NEAR(Mean(samples), 1.65, 0.1);
    EXPECT_NEAR(RisingCrossings(samples, 1.65), 1, 1);
}

TEST_F(InstrumentTest, SamplesAreClippedToTheSelectedRange) {
    Generate(1, -5000, 5000, 1000, 50);
    Set(reg::kCh1Range, 3);  // ±1.6 V
    const std::vector<float> samples = Capture(0, 1024);
    // Exact equality, although the signal is noisy: the limit applies after the noise is added.
    EXPECT_FLOAT_EQ(*std::max_element(samples.begin(), samples.end()), 1.6F);
    EXPECT_FLOAT_EQ(*std::min_element(samples.begin(), samples.end()), -1.6F);
}

TEST_F(InstrumentTest, BlocksBeyondTheDepthHoldZeros) {
    Generate(1, -5000, 5000, 1000, 50);
    Set(reg::kSampleDepth, 4);
    // Fills 64 blocks of CH1, 0x2000 to 0x203F, so that old samples are there to leak into the
    // shallow capture.
    Capture(0, 16384);
    Set(reg::kSampleDepth, 0);
    const std::vector<float> kept = Capture(0, 1024);
    EXPECT_GT(*std::max_element(kept.begin(), kept.end()), 4.0F);
    // 1024 samples fill four blocks a channel, so 0x2004 and 0x4004 are the first beyond them.
    // 0x203F held samples of the deep capture, and 0x21FF and 0x41FF are the last of the areas.
    for (int block : {0x2004, 0x203F, 0x21FF, 0x4004, 0x41FF}) {
        const Bytes reply = Send(ReadRequest(static_cast<std::uint16_t>(block), 512));
        ASSERT_EQ(reply.size(), 1029U);
        // The header and the CRC are left out, as they are not sample data.
        EXPECT_TRUE(
            std::all_of(reply.begin() + 3, reply.end() - 2, [](std::uint8_t b) { return b == 0; }))
            << std::hex << block;
    }
}

TEST_F(InstrumentTest, TriggerPutsTheEdgeAtTheTriggerPosition) {
    Generate(1, -5000, 5000, 1000, 50);  // 1000 samples a period at 1 MHz
    struct Case {
        std::uint16_t position;
        std::uint16_t edge;
    };
    for (const Case c : {Case{25, 1}, Case{75, 1}, Case{50, 0}}) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " edge " << c.edge);
        Set(reg::kTriggerPosition, c.position);
        Set(reg::kTriggerEdge, c.edge);
        const std::vector<float> s = Capture(0, 1024);
        // The position is a percentage of the depth: 25 gives sample 256, 75 gives 768 and 50
        // gives 512, so 50 samples to either side stay inside the capture.
        const int at = 1024 * c.position / 100;
        // 50 samples after a rising zero crossing the sine is at
        // 5 * sin(2π * 0.05) = 1.545 V; before it, the negative.
        const double after = c.edge == 1 ? 1.545 : -1.545;
        EXPECT_NEAR(s[at + 50], after, 0.12);
        EXPECT_NEAR(s[at - 50], -after, 0.12);
    }
}

TEST_F(InstrumentTest, TriggerModesDecideWhetherACaptureIsTaken) {
    Set(reg::kDcVoltage, 2000);
    EXPECT_NEAR(Mean(Capture(0, 1024)), 2.0, 0.05);  // auto: free-running without an edge

    Set(reg::kTriggerMode, 1);  // normal: waits for an edge a DC level never gives
    Set(reg::kDcVoltage, static_cast<std::uint16_t>(-3000));
    // The output is at -3 V now, but no edge came, so the 2 V capture is still in memory.
    EXPECT_NEAR(Mean(Capture(0, 1024)), 2.0, 0.05);

    Set(reg::kTriggerMode, 2);  // single: one capture, then the scope stops
    Generate(1, -5000, 5000, 1000, 50);
    const std::vector<float> first = Capture(0, 1024);
    EXPECT_GT(*std::max_element(first.begin(), first.end()), 4.0F);
    // The instrument clears the run flag itself once the single capture is done.
    EXPECT_EQ(Get(reg::kRunFlag), 0);
    Set(reg::kDcVoltage, 1000);
    // The samples carry noise, so only an untouched memory can be exactly equal.
    EXPECT_EQ(Capture(0, 1024), first);

    Set(reg::kTriggerMode, 0);
    // The single capture left the scope stopped, and going back to auto mode is followed here by
    // switching it on again.
    Set(reg::kRunFlag, 1);
    EXPECT_NEAR(Mean(Capture(0, 1024)), 1.0, 0.05);
    Set(reg::kRunFlag, 0);  // stopped: the last capture stays
    Set(reg::kDcVoltage, 4000);
    EXPECT_NEAR(Mean(Capture(0, 1024)), 1.0, 0.05);
}

TEST_F(InstrumentTest, CouplingEnableAndCurrentModeShapeTheSamples) {
    Set(reg::kCh2Coupling, 0);  // AC: the 0..3.3 V square around 0
    const std::vector<float> ac = Capture(1, 1024);
    // Without its mean of 1.65 V the square swings from -1.65 to 1.65 V.
    EXPECT_NEAR(Mean(ac), 0.0, 0.1);
    EXPECT_NEAR(*std::max_element(ac.begin(), ac.end()), 1.65, 0.15);

    // The value 1 leaves CH2 off. Its samples are then exactly zero, without even the noise.
    Set(reg::kChannelEnable, 1);
    const std::vector<float> off = Capture(1, 1024);
    EXPECT_TRUE(std::all_of(off.begin(), off.end(), [](float v) { return v == 0.0F; }));

    Set(reg::kMeasureMode, 1);  // high-side current: CH1 in mA
    Set(reg::kTvccVoltage, 3300);
    // Volts divided by kilohms give milliamperes: 3.3 V over 0.33 kΩ are 10 mA.
    EXPECT_NEAR(Mean(Capture(0, 1024)), 3.3 / 0.33, 0.5);
}

TEST_F(InstrumentTest, MetersFollowTheOutputs) {
    EXPECT_NEAR(Meter(reg::kMeterTvccVolt), 0.0, 0.01);
    Set(reg::kDcVoltage, 2500);
    Set(reg::kTvccVoltage, 3300);
    // Lets the meters settle on the new outputs before they are read.
    now_ += 50ms;
    EXPECT_NEAR(Meter(reg::kMeterCh1Volt), 2.5, 0.05);
    // A meter shows the mean, which for the 0..3.3 V test square is half its height.
    EXPECT_NEAR(Meter(reg::kMeterCh2Volt), 1.65, 0.05);
    EXPECT_NEAR(Meter(reg::kMeterTvccVolt), 3.3, 0.05);
    EXPECT_NEAR(Meter(reg::kMeterLoadVolt), 3.3, 0.05);
    EXPECT_NEAR(Meter(reg::kMeterLoadCurr), 10.0, 0.3);
    // The supply current reads 0.8 mA more than the load current above.
    EXPECT_NEAR(Meter(reg::kMeterTvccCurr), 10.8, 0.3);
    EXPECT_NEAR(Meter(reg::kMeterNtcRes), 10.0, 0.3);
    EXPECT_NEAR(Meter(reg::kMeterNtcTemp), 25.0, 1.0);

    Set(reg::kTvccRaw, 127);  // the raw setting of the lowest voltage
    EXPECT_NEAR(Meter(reg::kMeterTvccVolt), 1.26, 0.05);
}

TEST_F(InstrumentTest, MetersAreTheAdcValuesThroughTheCalibrationTable) {
    Set(reg::kDcVoltage, 4000);
    Set(reg::kTvccVoltage, 5000);
    // The line through the two points of a table group, stored as x1, y1, x2, y2 with two words a
    // float, at `word`, +2, +4 and +6.
    auto line = [](const Bytes& table, int word, double x) {
        const double x1 = FloatAt(table, word), y1 = FloatAt(table, word + 2);
        const double x2 = FloatAt(table, word + 4), y2 = FloatAt(table, word + 6);
        return y1 + (x - x1) * (y2 - y1) / (x2 - x1);
    };
    for (int round = 0; round < 2; ++round) {
        // The clock does not move between the three reads, so the table, meters and raw values
        // belong to the same moment.
        const Bytes table = Send(ReadRequest(reg::kCalibTable, reg::kCalibCount));
        const Bytes meters = Send(ReadRequest(reg::kGpioMeterBlock, reg::kGpioMeterCount));
        const Bytes adc = Send(ReadRequest(reg::kAdcBlock, reg::kAdcCount));
        struct Pair {
            std::uint16_t meter, raw, group;
        };
        for (const Pair p : {Pair{reg::kMeterCh1Volt, reg::kAdcCh1, reg::kCalibCh1},
                             Pair{reg::kMeterCh2Volt, reg::kAdcCh2, reg::kCalibCh2},
                             Pair{reg::kMeterLoadVolt, reg::kAdcLoadVolt, reg::kCalibLoadVolt},
                             Pair{reg::kMeterTvccVolt, reg::kAdcTvccVolt, reg::kCalibTvccVolt}}) {
            const double raw = FloatAt(adc, p.raw - reg::kAdcBlock);
            EXPECT_NEAR(FloatAt(meters, p.meter - reg::kGpioMeterBlock),
                        line(table, p.group - reg::kCalibTable, raw), 1e-4)
                << std::hex << p.meter;
        }
        if (round == 1) {
            break;
        }
        // Calibrate CH1 range 1 to read twice as much: the meter follows.
        const Bytes group = Send(ReadRequest(reg::kCalibCh1, 8));
        // The line starts at 0 V, so doubling its second y doubles the readings: 4 V becomes 8 V.
        const auto y2 = frame::FloatToWords(2.0F * FloatAt(group, 6));
        // The six words before the changed float are written back as they were read, so only y2 is
        // new.
        SetBlock(reg::kCalibCh1,
                 {WordAt(group, 0), WordAt(group, 1), WordAt(group, 2), WordAt(group, 3),
                  WordAt(group, 4), WordAt(group, 5), y2[0], y2[1]});
    }
    EXPECT_NEAR(Meter(reg::kMeterCh1Volt), 8.0, 0.15);
}

TEST_F(InstrumentTest, GpioRowsComeFromCheckBoxesAndCoils) {
    Set(reg::kGpioOutput + 9, 1);
    Set(reg::kGpioOutput + 0, 1);
    EXPECT_EQ(Send(WriteCoils(3, 1, {1})).size(), 8U);
    EXPECT_EQ(Send(WithCrc({0x01, 0x05, 0x00, 0x05, 0xFF, 0x00})).size(), 8U);
    const Bytes block = Send(ReadRequest(reg::kGpioMeterBlock, 4));
    // Check boxes 9 and 0 make 0x0201 in word 0; coils 3 and 5 make 0x0028 in word 2.
    EXPECT_EQ(WordAt(block, 0), 0x0201);
    EXPECT_EQ(WordAt(block, 2), 0x0028);
    EXPECT_EQ(sim_->Gpio().yRow.load(), 0x0028);

    const Bytes coils = Send(WithCrc({0x01, 0x01, 0x00, 0x00, 0x00, 0x0A}));
    // Ten coils take two bytes, the lowest coil in the lowest bit of the first byte. With three
    // header and two CRC bytes that is seven.
    ASSERT_EQ(coils.size(), 7U);
    EXPECT_EQ(coils[3], 0x28);
    EXPECT_EQ(coils[4], 0x00);
    const Bytes inputs = Send(WithCrc({0x01, 0x02, 0x00, 0x00, 0x00, 0x0A}));
    ASSERT_EQ(inputs.size(), 7U);
    // The inputs show the check box row 0x0201, low byte first, unlike registers, which send the
    // high byte first.
    EXPECT_EQ(inputs[3], 0x01);
    EXPECT_EQ(inputs[4], 0x02);

    Set(reg::kGpioOutput + 9, 0);
    EXPECT_EQ(WordAt(Send(ReadRequest(reg::kGpioWordX, 1)), 0), 0x0001);
}

TEST_F(InstrumentTest, ClockIsSetAndKeepsTicking) {
    SetBlock(reg::kClock, {2026, 12, 31, 23, 59, 51});
    // Reads the six fields in one request, so they belong to the same second.
    auto read = [this] {
        const Bytes r = Send(ReadRequest(reg::kClock, 6));
        std::vector<int> v;
        for (int i = 0; i < 6; ++i) {
            v.push_back(WordAt(r, i));
        }
        return v;
    };
    EXPECT_EQ(read(), (std::vector<int>{2026, 12, 31, 23, 59, 51}));
    now_ += 10s;
    // Ten seconds after 23:59:51 on 31 December carry through the minute, hour, day, month and
    // year.
    EXPECT_EQ(read(), (std::vector<int>{2027, 1, 1, 0, 0, 1}));
    Set(reg::kClock + 4, 30);  // one field: the others keep running
    EXPECT_EQ(read(), (std::vector<int>{2027, 1, 1, 0, 30, 1}));
}

TEST_F(InstrumentTest, ResetCodeFillsTheComputedDefaults) {
    const CalibTable defaults = CalibTable::Defaults();
    const Bytes fresh = Send(ReadRequest(reg::kCalibTable, reg::kCalibCount));
    for (int i = 0; i < reg::kCalibCount; ++i) {
        // A fresh unit, without a state file, must hold the same words that the reset code is to
        // restore below.
        ASSERT_EQ(WordAt(fresh, i), defaults.words[i]) << i;
    }
    // The defaults are the design lines: CH1 range 1 spans 0..12.8 V.
    EXPECT_FLOAT_EQ(FloatAt(fresh, 2), 0.0F);
    EXPECT_FLOAT_EQ(FloatAt(fresh, 6), 12.8F);

    // 128 of the 232 words are overwritten, enough for a reset that did nothing to show in the
    // comparison.
    std::vector<std::uint16_t> junk(128, 0x4120);
    ASSERT_EQ(Send(WriteBlock(reg::kCalibTable, junk)).size(), 8U);
    Set(reg::kCalibCommand, reg::kCalibOn);
    EXPECT_EQ(Get(reg::kCalibCommand), reg::kCalibOn);
    Set(reg::kCalibCommand, reg::kCalibReset);
    EXPECT_EQ(Get(reg::kCalibCommand), reg::kCalibOn);  // the mode, not the command
    const Bytes reset = Send(ReadRequest(reg::kCalibTable, reg::kCalibCount));
    // The replies are compared whole, so one differing word or CRC byte fails.
    EXPECT_EQ(reset, fresh);
    Set(reg::kCalibCommand, reg::kCalibOff);
    EXPECT_EQ(Get(reg::kCalibCommand), reg::kCalibOff);
}

TEST_F(InstrumentTest, StateFileKeepsTheTableAcrossRestarts) {
    QTemporaryDir dir;
    InstrumentConfig config;
    config.statePath = dir.filePath(QStringLiteral("state"));
    Make(config);
    SetBlock(reg::kCalibDac10V, {500, 0xDBBD, 1500, 0xF328, 2500, 0x0A98, 3500, 0x2208});
    const Bytes written = Send(ReadRequest(reg::kCalibTable, reg::kCalibCount));

    // The second unit shares nothing with the first but the configuration and its state file.
    Make(config);
    EXPECT_EQ(Send(ReadRequest(reg::kCalibTable, reg::kCalibCount)), written);

    // A damaged file gives the defaults rather than a half table.
    QFile file(config.statePath);
    // Opening for writing only empties the file, so nothing of the good table remains behind the
    // damaged text.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first line is well formed but the table breaks off after a few digits.
    file.write("vantrel-sim state 1\ncalib 0011\n");
    file.close();
    Make(config);
    // This word was 0xDBBD in the written table, so the default shows that the old value is gone.
    EXPECT_EQ(Get(reg::kCalibDac10V + 1),
              CalibTable::Defaults().words[reg::kCalibDac10V + 1 - reg::kCalibTable]);
}

// The upgrade as the program runs it: boot loader, file information,
// sector erase, 524-byte records, finish, reset.
class FirmwareTest : public InstrumentTest {
  protected:
    QByteArray Image(int size) {
        QByteArray image(size, '\0');
        for (int i = 0; i < size; ++i) {
            // i * 7 alone repeats after 256 bytes, which would make the 512-byte records alike.
            // Adding i / 251 makes neighbouring records differ, so exchanged ones change the hash.
            image[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
        }
        return image;
    }

    void Announce(std::uint32_t size) {
        // The last two words are the size, high one first: 300000 is 0x000493E0 and goes as 0x0004
        // and 0x93E0.
        SetBlock(reg::kFirmwareInfo,
                 {0x0000, 0x0802, 0x0000, static_cast<std::uint16_t>(size >> 16),
                  static_cast<std::uint16_t>(size & 0xFFFF)});
    }

    void Erase(int sectors) {
        for (int s = 0; s < sectors; ++s) {
            Set(reg::kEraseSector, static_cast<std::uint16_t>(s));
            // The delay is only reported in the response; the test does not wait for it.
            EXPECT_EQ(last_.delayMs, 50);
        }
    }

    void SendRecords(const QByteArray& image, int skip = -1) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.constData());
        const int last = static_cast<int>(image.size() / 512);
        // The loop includes the record after the last full one, which carries the remainder:
        // 300000 bytes give 585 full records and one of 480, 1024 bytes give two full ones and an
        // empty one.
        for (int k = 0; k <= last; ++k) {
            if (k == skip) {
                continue;
            }
            const auto n = static_cast<std::size_t>(k == last ? image.size() % 512 : 512);
            const Bytes record = FileRecord(static_cast<std::uint16_t>(k),
                                            std::span<const std::uint8_t>(bytes + 512 * k, n));
            // The frame has the same size for a short or empty record as for a full one.
            ASSERT_EQ(record.size(), 524U);
            const Bytes ack = Send(record);
            ASSERT_EQ(ack, WithCrc({0x01, 0x15, 0x00})) << "record " << k;
        }
    }
};

TEST_F(FirmwareTest, UpgradeChecksTheImageAgainstTheAnnouncedSize) {
    Set(reg::kCpuControl, reg::kCpuEnterBoot);
    // The probe reads 2 in the boot loader and 1 in the running program, as after the reset below.
    EXPECT_EQ(Get(reg::kPresenceProbe), 2);
    const QByteArray image = Image(300000);
    Announce(300000);
    Erase(3);
    // 300000 bytes take the three sectors 0 to 2, so index 3 is outside the announced image.
    EXPECT_TRUE(IsException(Send(WriteRequest(reg::kEraseSector, 3)), 0x06, 3));
    SendRecords(image);
    Set(reg::kProgramEnd, 1);
    const QByteArray hash = QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex();
    ASSERT_EQ(console_.size(), 1U);
    EXPECT_EQ(console_[0], "firmware 300000 bytes sha256 " + hash.toStdString());
    Set(reg::kProgramEnd, 1);  // repeated after a lost answer: acknowledged, reported once
    EXPECT_EQ(console_.size(), 1U);

    const auto unit = sim_->CpuId();
    Set(reg::kCpuControl, reg::kCpuReset);
    // Without the replug option the same unit stays connected, with the same CPU id and, as no new
    // version was configured, the old software version.
    EXPECT_FALSE(last_.unplugAfter);
    EXPECT_EQ(Get(reg::kPresenceProbe), 1);
    EXPECT_EQ(sim_->CpuId(), unit);
    EXPECT_EQ(Get(reg::kDeviceSoftVer), Instrument::kSoftwareVersion);
}

// A unit given a version for its new firmware reports it once the image is
// written whole, and after the reset.
TEST_F(FirmwareTest, AFlashedUnitReportsTheNewVersion) {
    InstrumentConfig config;
    config.flashedVersion = 0x0104;
    Make(config);
    Set(reg::kCpuControl, reg::kCpuEnterBoot);
    Announce(700);
    Erase(1);
    // Erasing does not change the version; the image has to be written first.
    EXPECT_EQ(Get(reg::kDeviceSoftVer), Instrument::kSoftwareVersion);
    SendRecords(Image(700));
    Set(reg::kProgramEnd, 1);
    Set(reg::kCpuControl, reg::kCpuReset);
    EXPECT_EQ(Get(reg::kDeviceSoftVer), 0x0104);
}

TEST_F(FirmwareTest, IncompleteOrUnerasedTransfersFail) {
    const QByteArray image = Image(1024);  // records 0 and 1 full, record 2 empty
    Announce(1024);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.constData());
    // The size is announced but nothing is erased yet, so the record fails as a device error.
    EXPECT_TRUE(
        IsException(Send(FileRecord(0, std::span<const std::uint8_t>(bytes, 512))), 0x15, 4));
    Erase(1);
    // Record 1 is left out, so only the 512 bytes of record 0 arrive; the empty record 2 adds
    // nothing.
    SendRecords(image, 1);
    EXPECT_TRUE(IsException(Send(WriteRequest(reg::kProgramEnd, 1)), 0x06, 4));
    ASSERT_EQ(console_.size(), 1U);
    EXPECT_EQ(console_[0], "firmware rejected: received 512 of 1024 bytes");
    // Records 0 to 2 exist for 1024 bytes, so number 3 is refused for its address, even with a
    // single byte of data.
    EXPECT_TRUE(IsException(Send(FileRecord(3, std::span<const std::uint8_t>(bytes, 1))), 0x15, 2));
}

TEST_F(FirmwareTest, BatchUnitsLeaveAfterTheUpgradeAndComeBackAsNewUnits) {
    InstrumentConfig config;
    config.replug = true;
    Make(config);
    // Not after a plain reset: only an upgraded unit is swapped.
    Set(reg::kCpuControl, reg::kCpuReset);
    EXPECT_FALSE(last_.unplugAfter);

    const auto first = sim_->CpuId();
    const QByteArray image = Image(700);
    Announce(700);
    Erase(1);
    SendRecords(image);
    Set(reg::kProgramEnd, 1);
    // The answer to the finish command must still reach the program, so the unit does not leave
    // yet.
    EXPECT_FALSE(last_.unplugAfter);
    // The batch upgrade probes for the unit to go away; that is when it goes.
    EXPECT_EQ(Send(ReadRequest(reg::kPresenceProbe, 1)).size(), 7U);
    // The probe was answered in full; the flag asks the caller to unplug after sending. Here the
    // test plays that caller and calls Unplug and Replug itself.
    EXPECT_TRUE(last_.unplugAfter);
    sim_->Unplug();
    EXPECT_TRUE(Send(ReadRequest(reg::kPresenceProbe, 1)).empty());
    sim_->Replug();
    EXPECT_NE(sim_->CpuId(), first);
    // The new unit starts in its program, not in the boot loader.
    EXPECT_EQ(Get(reg::kPresenceProbe), 1);
    const Bytes record = Send(ReadRequest(reg::kDeviceCpuId, 6));
    const auto id = sim_->CpuId();
    EXPECT_TRUE(std::equal(id.begin(), id.end(), record.begin() + 3));

    // Without the batch, a reset after the upgrade unplugs too.
    Announce(700);
    Erase(1);
    SendRecords(image);
    Set(reg::kProgramEnd, 1);
    // No presence probe came before this reset, so here it is the reset that asks for the
    // unplugging.
    Set(reg::kCpuControl, reg::kCpuReset);
    EXPECT_TRUE(last_.unplugAfter);
}

TEST_F(InstrumentTest, LuaFileBlocksAreAssembledThenRun) {
    QByteArray file(2500, '\0');
    for (int i = 0; i < file.size(); ++i) {
        file[i] = static_cast<char>('a' + i % 26);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.constData());
    for (std::uint32_t offset : {0U, 1024U, 2048U}) {
        // The blocks are 1024, 1024 and 452 bytes long.
        const std::size_t n = std::min<std::size_t>(1024, 2500 - offset);
        // Checked before each block: the program must not start until the last one is in.
        EXPECT_EQ(programs_.size(), 0U);
        EXPECT_EQ(Send(FileBlock(2500, offset, std::span<const std::uint8_t>(bytes + offset, n))),
                  WithCrc({0x01, 0x64, 0x00}));
    }
    ASSERT_EQ(programs_.size(), 1U);
    EXPECT_EQ(programs_[0], file);

    // A total of 0 is complete at once and starts an empty program.
    EXPECT_EQ(Send(FileBlock(0, 0, {})), WithCrc({0x01, 0x64, 0x00}));
    ASSERT_EQ(programs_.size(), 2U);
    EXPECT_TRUE(programs_[1].isEmpty());

    // A block after a gap, or of another file, cannot make a whole file.
    EXPECT_EQ(Send(FileBlock(3000, 0, std::span<const std::uint8_t>(bytes, 1024))).size(), 5U);
    // Starts at 2048 while 1024 was due. Its 952 bytes would end exactly at 3000, so only the gap
    // is wrong.
    EXPECT_TRUE(IsException(Send(FileBlock(3000, 2048, std::span<const std::uint8_t>(bytes, 952))),
                            0x64, 3));
    // The offset fits the transfer under way, but the total of 2000 differs from the 3000
    // announced.
    EXPECT_TRUE(IsException(Send(FileBlock(2000, 1024, std::span<const std::uint8_t>(bytes, 976))),
                            0x64, 3));
    EXPECT_EQ(programs_.size(), 2U);
}

TEST_F(InstrumentTest, LuaCommandsGoToTheInterpreter) {
    const std::string longText = "print('" + std::string(290, 'x') + "')";
    const Bytes longCommand = LuaCommand(longText);
    // The text has 299 characters, 0x012B, so the length needs its high byte; shorter texts leave
    // it 0.
    ASSERT_EQ(longCommand[2], 0x01);
    EXPECT_EQ(Send(longCommand), WithCrc({0x01, 0x65, 0x00}));
    EXPECT_EQ(Send(LuaCommand("")), WithCrc({0x01, 0x65, 0x00}));
    ASSERT_EQ(commands_.size(), 2U);
    EXPECT_EQ(commands_[0].toStdString(), longText);
    EXPECT_TRUE(commands_[1].isEmpty());

    luaAccepts_ = false;  // the interpreter's queue is full
    // Code 6 is the Modbus answer for a busy device, which the sender may try again later.
    EXPECT_TRUE(IsException(Send(LuaCommand("beep()")), 0x65, 6));
}

TEST_F(InstrumentTest, RandomFramesNeverStopIt) {
    // The fixed seed gives the same frames on every run, so a failure can be repeated.
    Rng rng(20261231);
    const std::uint8_t functions[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0F, 0x10,
                                      0x15, 0x60, 0x64, 0x65, 0x83, 0xFF, 0x2B, 0x11};
    for (int i = 0; i < 20000; ++i) {
        Bytes f(4 + rng.Next() % 600);
        for (auto& b : f) {
            b = static_cast<std::uint8_t>(rng.Next());
        }
        // Seven of eight frames name slave 1 for certain; with random slave bytes nearly all would
        // be dropped at the address.
        f[0] = rng.Next() % 8 == 0 ? static_cast<std::uint8_t>(rng.Next()) : 0x01;
        f[1] = functions[rng.Next() % std::size(functions)];
        if (f.size() >= 6 && rng.Next() % 2 == 0) {
            f[2] = rng.Next() % 2 == 0 ? 0xFF : 0xC0;  // registers that exist
        }
        // Three of four frames get a valid CRC, without which the random bytes would not get past
        // that check to the request handling.
        Send(rng.Next() % 4 == 0 ? f : WithCrc(f));
    }
    // The writes among the frames may have changed settings, so only the form of this reply is
    // checked, not its values.
    const Bytes reply = Send(ReadRequest(0x0008, 24));
    ASSERT_EQ(reply.size(), 53U);
    EXPECT_TRUE(frame::CrcValid(reply.data(), reply.size()));
}

}  // namespace
}  // namespace vantrel::sim::test
