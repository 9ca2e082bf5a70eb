// The command line: defaults that derive the unit's identity from its
// address, every option, and refusals of bad values.
#include "sim_options.h"

#include <gtest/gtest.h>

namespace vantrel::sim {
namespace {

// The list gets a program name in front, as a real argument list has, so each test spells out only
// the options it is about. The result lands in `o`, which the caller passes in fresh.
ParseResult Parse(QStringList args, SimOptions& o) {
    args.prepend(QStringLiteral("vantrel-sim"));
    return ParseOptions(args, o);
}

TEST(SimOptions, DefaultsDeriveTheIdentityFromTheAddress) {
    SimOptions o;
    // An assert, since the fields below mean something only once parsing has ended in Run.
    ASSERT_EQ(Parse({}, o).status, ParseResult::Status::Run);
    EXPECT_EQ(o.udpAddress, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(o.udpPort, 30010);
    EXPECT_EQ(o.ip, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
    EXPECT_EQ(o.mac, (frame::Mac{0x02, 0x56, 0x54, 0x00, 0x00, 0x01}));
    EXPECT_EQ(o.luaOutPort, 777);
    EXPECT_EQ(o.eraseMs, 50);
    EXPECT_FALSE(o.stampCaptures);

    SimOptions second;
    ASSERT_EQ(Parse({QStringLiteral("--udp"), QStringLiteral("127.0.0.3:0")}, second).status,
              ParseResult::Status::Run);
    EXPECT_EQ(second.udpPort, 0);
    EXPECT_EQ(second.ip, (std::array<std::uint8_t, 4>{127, 0, 0, 3}));
    EXPECT_EQ(second.mac, (frame::Mac{0x02, 0x56, 0x54, 0x00, 0x00, 0x03}));
}

TEST(SimOptions, EveryOptionIsTaken) {
    SimOptions o;
    // The text is cut at each single space and empty pieces are kept, so two spaces in a row would
    // add an empty argument. Every literal but the last must therefore end in exactly one space.
    const QStringList args =
        QStringLiteral(
            "--udp 0.0.0.0:31000 --serial-link /tmp/x --mac 0A:0B:0C:0D:0E:0F --ip 10.77.1.2 "
            "--state s --log l --lua-out-port 40777 --lua-timeout-ms 250 --erase-ms 5 --replug-ms "
            "300 --unplug-ms 450 --unplug-after-ms 900 "
            "--drop 0.25 --delay 7 --jitter 9 --chunk 64 --chunk-gap-ms 2 --seed 0x10 --exception "
            "0x0140 "
            "--exception 321 --serial-echo --stamp-captures --noise-mv 2.5 --rise-ns 800 "
            "--fall-ns 1500 --ch1-offset-mv 300 --cpu-id 00112233445566778899aAbB "
            "--flashed-version 01a4")
            .split(QLatin1Char(' '));
    ASSERT_EQ(Parse(args, o).status, ParseResult::Status::Run);
    EXPECT_EQ(o.udpAddress, QHostAddress(QHostAddress::AnyIPv4));
    EXPECT_EQ(o.udpPort, 31000);
    EXPECT_EQ(o.serialLink, QStringLiteral("/tmp/x"));
    EXPECT_EQ(o.mac, (frame::Mac{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}));
    EXPECT_EQ(o.ip, (std::array<std::uint8_t, 4>{10, 77, 1, 2}));
    EXPECT_EQ(o.statePath, QStringLiteral("s"));
    EXPECT_EQ(o.logPath, QStringLiteral("l"));
    EXPECT_EQ(o.luaOutPort, 40777);
    EXPECT_EQ(o.luaTimeoutMs, 250);
    EXPECT_EQ(o.eraseMs, 5);
    EXPECT_EQ(o.replugMs, 300);
    EXPECT_EQ(o.unplugMs, 450);
    EXPECT_EQ(o.unplugAfterMs, 900);
    EXPECT_DOUBLE_EQ(o.drop, 0.25);
    EXPECT_EQ(o.delayMs, 7);
    EXPECT_EQ(o.jitterMs, 9);
    EXPECT_EQ(o.chunk, 64);
    EXPECT_EQ(o.chunkGapMs, 2);
    // Numbers with an 0x prefix are read as hexadecimal: 0x10 is 16.
    EXPECT_EQ(o.seed, 16U);
    // A repeated --exception adds to the list in the order given, and hexadecimal and decimal may
    // be mixed.
    EXPECT_EQ(o.exceptionRegisters, (std::vector<std::uint16_t>{0x0140, 321}));
    EXPECT_TRUE(o.stampCaptures);
    EXPECT_TRUE(o.serialEcho);
    // The options take millivolts and nanoseconds, the signal settings hold volts and seconds: 2.5
    // mV becomes 0.0025 V and 800 ns becomes 800e-9 s.
    EXPECT_DOUBLE_EQ(o.signal.noiseVolts, 2.5e-3);
    EXPECT_DOUBLE_EQ(o.signal.squareRise, 800e-9);
    EXPECT_DOUBLE_EQ(o.signal.squareFall, 1500e-9);
    EXPECT_DOUBLE_EQ(o.signal.ch1OffsetVolts, 0.3);
    EXPECT_EQ(o.cpuId, (std::array<std::uint8_t, 12>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                                     0x88, 0x99, 0xAA, 0xBB}));
    // The version is hexadecimal without a prefix: 01a4 is 0x01A4, which is 420.
    EXPECT_EQ(o.flashedVersion, 0x01A4);
}

TEST(SimOptions, BadValuesAreRefused) {
    // Several values sit just past a limit: port 65536 and register 0x10000 no longer fit 16 bits,
    // the first CPU id has 22 digits instead of 24, and the second has 24 but ends in a G.
    const char* bad[] = {
        "--udp 127.0.0.1",
        "--udp localhost:1",
        "--udp 127.0.0.1:65536",
        "--udp ::1:5",
        "--mac 02-56-54-00-00",
        "--mac 02-56-54-00-00-100",
        "--ip 300.1.1.1",
        "--drop 1.5",
        "--chunk -1",
        "--jitter -1",
        "--unplug-ms 0",
        "--unplug-after-ms x",
        "--lua-out-port 0",
        "--exception 0x10000",
        "--seed x",
        "--noise-mv -1",
        "--rise-ns x",
        "--fall-ns 2e9",
        "--ch1-offset-mv -5",
        "--cpu-id 0011223344556677889900",
        "--cpu-id 00112233445566778899AABG",
        "--flashed-version 104",
        "--bogus",
        "stray",
    };
    for (const char* line : bad) {
        // All lines share the same checks, so the trace tells which one failed.
        SCOPED_TRACE(line);
        SimOptions o;
        const ParseResult r = Parse(QString::fromLatin1(line).split(QLatin1Char(' ')), o);
        EXPECT_EQ(r.status, ParseResult::Status::Error);
        EXPECT_FALSE(r.text.isEmpty());
    }
    // Help has a status of its own, so that a caller can tell it from a run and from an error.
    SimOptions o;
    EXPECT_EQ(Parse({QStringLiteral("--help")}, o).status, ParseResult::Status::Help);
}

}  // namespace
}  // namespace vantrel::sim
