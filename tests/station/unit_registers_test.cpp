// What both units do alike, away from any link: the blocks decoded, the
// output writes, the GPIO coils and the calibration restore's switch.

#include "station/unit_registers.h"

#include <gtest/gtest.h>

#include "registers/register_map.h"

namespace vantrel::station {
namespace {

// Each field is placed at its byte offset in an otherwise zero record, so a decoder reading from
// the wrong place yields zeros or shifted digits. The id mixes 0x00, 0x1a and 0x0b to pin two
// uppercase hex digits per byte with leading zeros kept.
TEST(UnitRegistersTest, DecodesTheDeviceRecord) {
    std::vector<std::uint8_t> data(2 * reg::kDeviceRecordCount, 0);
    const std::uint8_t id[12] = {0x3F, 0x00, 0x1a, 0x22, 0x0b, 0x51,
                                 0x33, 0x37, 0x35, 0x30, 0x30, 0x39};
    std::copy(std::begin(id), std::end(id), data.begin());
    // Registers are two bytes wide, so the distance between the register numbers is doubled to get
    // a byte offset.
    const std::size_t hard = 2 * (reg::kDeviceHardVer - reg::kDeviceRecord);
    data[hard] = 0x02;
    data[hard + 1] = 0x00;
    data[hard + 2] = 0x01;  // the software version follows
    data[hard + 3] = 0xAB;
    const DeviceInfo info = DecodeDeviceRecord(data);
    EXPECT_EQ(info.cpuId, "3F001A220B51333735303039");
    EXPECT_EQ(info.hardwareVersion, "0200");
    EXPECT_EQ(info.softwareVersion, "01AB");
}

// 0xFFFE at the end shows that words stay unsigned: the bytes FF FE are neither swapped nor read
// as -2.
TEST(UnitRegistersTest, DecodesTheCalibrationTableBigEndian) {
    const std::uint8_t data[] = {0x44, 0x9A, 0x00, 0x01, 0xFF, 0xFE};
    EXPECT_EQ(DecodeCalibTable(data), (CalibTable{0x449A, 0x0001, 0xFFFE}));
}

// An accepted setting gives a write and a refused one gives an error text, so both halves of the
// result are checked.
TEST(UnitRegistersTest, OutputSettingsBecomeTheirWrites) {
    const auto setting = [](OutputKind kind, double value) {
        OutputSetting s;
        s.kind = kind;
        s.value = value;
        return s;
    };
    // A negative voltage travels as two's complement: -1500 becomes 64036. Current uses the full
    // unsigned word, so 40000 is accepted here, while the same number is refused as a voltage
    // further down.
    const struct {
        OutputSetting setting;
        std::uint16_t reg;
        std::uint16_t word;
    } singles[] = {
        {setting(OutputKind::DcVolts, -1500), reg::kDcVoltage, static_cast<std::uint16_t>(-1500)},
        {setting(OutputKind::DcCurrent, 40000), reg::kDcCurrent, 40000},
        // The list's "3.3", in single precision, truncated.
        {setting(OutputKind::Tvcc, 3.3), reg::kTvccVoltage, 3299},
    };
    for (const auto& c : singles) {
        const OutputWrites w = OutputSettingWrite(c.setting);
        // The assertion ends the test when there is no write, which keeps the dereferences below
        // from touching an empty optional.
        ASSERT_TRUE(w.write) << w.error;
        EXPECT_FALSE(w.write->block);
        EXPECT_EQ(w.write->reg, c.reg);
        EXPECT_EQ(w.write->words, std::vector<std::uint16_t>{c.word});
    }

    // Not a value of the TVCC list, and out of the register's range.
    for (const OutputSetting& s :
         {setting(OutputKind::Tvcc, 1.0), setting(OutputKind::DcVolts, 40000)}) {
        const OutputWrites w = OutputSettingWrite(s);
        EXPECT_FALSE(w.write);
        EXPECT_FALSE(w.error.empty());
    }

    // The generator is a block write rather than a single register, and it needs a wave name
    // besides its kind.
    OutputSetting gen = setting(OutputKind::Generator, 0);
    gen.wave = "square";
    const OutputWrites on = OutputSettingWrite(gen);
    const OutputWrites off = OutputSettingWrite(setting(OutputKind::GeneratorOff, 0));
    ASSERT_TRUE(on.write && off.write);
    EXPECT_TRUE(on.write->block);
    EXPECT_EQ(on.write->reg, reg::kGeneratorBlock);
    // Switching off sends as many words as switching on, only with other contents. Which words
    // differ is not pinned here.
    EXPECT_EQ(on.write->words.size(), off.write->words.size());
    EXPECT_NE(on.write->words, off.write->words);
}

TEST(UnitRegistersTest, GpioCoilsAndLines) {
    // 0x2AA has bits 1, 3, 5, 7 and 9 set. The low eight coils go in the first byte, 0xAA, and the
    // last two in the second, 0x02.
    EXPECT_EQ(GpioCoilBytes(0x2AA), (std::array<std::uint8_t, 2>{0xAA, 0x02}));
    readings::GpioMeterBlock block;
    block.gpioX = 0x0001;
    block.gpioY = 0xFD55;  // bits above D9 are no lines
    // Only the low ten bits of gpioY count: 0xFD55 & 0x3FF is 0x155. Lines taken from gpioX alone
    // would give 1.
    EXPECT_EQ(GpioLines(block), 0x155);
}

// The first and last meters are filled, so a name list that is shifted by one fails. 1.5 and 25
// are exact in single precision and survive the widening to double unchanged.
TEST(UnitRegistersTest, ReadingsByMeterName) {
    readings::GpioMeterBlock meters;
    meters.meters[0] = 1.5F;
    meters.meters[reg::kMeterCount - 1] = 25.0F;
    readings::AdcValues adc{};
    adc[0] = 2048;
    const Readings r = ReadingsFrom(meters, adc);
    // The sizes also prove the names distinct, since two meters sharing a name would fall into one
    // map entry.
    EXPECT_EQ(r.meters.size(), std::size_t{reg::kMeterCount});
    EXPECT_EQ(r.adc.size(), std::size_t{reg::kAdcValueCount});
    EXPECT_DOUBLE_EQ(r.meters.at("ch1_voltage"), 1.5);
    EXPECT_DOUBLE_EQ(r.meters.at("ntc_temperature"), 25.0);
    EXPECT_DOUBLE_EQ(r.adc.at("ch1_voltage"), 2048);
    EXPECT_FALSE(r.adc.contains("ntc_temperature"));
}

// The restore's writes as a unit would carry them, each answered as the
// case says.
struct RestoreLink {
    // Sends are recorded before their answer is decided, so failed attempts appear here too.
    std::vector<std::string> sent;  // "on", "off", "block C000"
    int failOn = 0;                 // sends of calibration on that fail
    int failOff = 0;                // sends of calibration off that fail
    bool failBlock = false;         // the first block write fails
    bool gone = false;

    // Hands the restore its three callbacks: write one register, write a block, and ask whether
    // the unit is gone. An empty string means the write was answered, any other text is the reason
    // it failed.
    std::string Run(const CalibTable& table) {
        return RestoreCalibTable(
            table,
            [this](std::uint16_t r, std::uint16_t value) -> std::string {
                EXPECT_EQ(r, reg::kCalibCommand);
                const bool on = value == reg::kCalibOn;
                sent.push_back(on ? "on" : "off");
                // A reference, so that the countdown changes the member and a later retry can
                // succeed.
                int& fails = on ? failOn : failOff;
                if (fails > 0) {
                    --fails;
                    return "no answer";
                }
                return {};
            },
            [this](std::uint16_t r, std::span<const std::uint16_t>) -> std::string {
                sent.push_back("block " + Hex4(r));
                if (failBlock) {
                    // Cleared after one refusal, so a block sent after it would be answered and
                    // would show up in `sent`.
                    failBlock = false;
                    return "block refused";
                }
                return {};
            },
            [this] { return gone; });
    }
};

// Once on has been sent, off must follow whatever happened between. An on without an answer may
// still have been carried out, so that case expects off as well.
TEST(UnitRegistersTest, CalibrationRestoreAlwaysSwitchesOff) {
    const CalibTable table(reg::kCalibCount, 0x1234);
    const std::string c000 = "block " + Hex4(reg::kCalibTable);
    // The second block starts 128 registers after the first.
    const std::string c080 = "block " + Hex4(reg::kCalibTable + 128);
    const struct {
        const char* name;
        int failOn;
        int failOff;
        bool failBlock;
        bool gone;
        // Off is tried at most three times: two losses still end in success, while five planned
        // failures stop after the third send. With the unit gone it is tried once.
        std::vector<std::string> sent;
        // The expected return value, empty for success. A refused block stays the reported reason
        // even though the off after it is answered.
        std::string why;
    } cases[] = {
        {"all answered", 0, 0, false, false, {"on", c000, c080, "off"}, ""},
        {"a block refused", 0, 0, true, false, {"on", c000, "off"}, "block refused"},
        {"on unanswered", 1, 0, false, false, {"on", "off"}, "no answer"},
        {"off lost twice", 0, 2, false, false, {"on", c000, c080, "off", "off", "off"}, ""},
        {"off never answered",
         0,
         5,
         false,
         false,
         {"on", c000, c080, "off", "off", "off"},
         "no answer"},
        {"gone: off once", 0, 5, false, true, {"on", c000, c080, "off"}, "no answer"},
    };
    for (const auto& c : cases) {
        RestoreLink link;
        link.failOn = c.failOn;
        link.failOff = c.failOff;
        link.failBlock = c.failBlock;
        link.gone = c.gone;
        EXPECT_EQ(link.Run(table), c.why) << c.name;
        EXPECT_EQ(link.sent, c.sent) << c.name;
    }

    // A table of the wrong length is refused before anything is sent, so calibration is not even
    // switched on.
    RestoreLink link;
    EXPECT_NE(link.Run(CalibTable(10)), "");
    EXPECT_TRUE(link.sent.empty());
}

}  // namespace
}  // namespace vantrel::station
