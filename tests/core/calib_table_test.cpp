// The calibration window's copy of the table: the fill of the boxes, the copy
// of range 1 to the other ranges from a fresh readout, and the commands to
// 0xBFFF.
#include <gtest/gtest.h>

#include <map>

#include "calib/calib_readout.h"
#include "calib/calib_table.h"
#include "frame/modbus_frame.h"

namespace vantrel::calib {
namespace {

// Turns the fill list into a map keyed by box name. A map would silently keep one entry of a
// repeated box, so the result of emplace is checked: it is false when the name is already there.
std::map<std::string, QString> FillMap(const CalibBlock& b) {
    std::map<std::string, QString> m;
    for (const BoxFill& f : FillTexts(b)) {
        EXPECT_TRUE(m.emplace(f.box, f.text).second) << "filled twice: " << f.box;
    }
    return m;
}

TEST(CalibFill, EveryBoxGetsItsValue) {
    CalibBlock b;
    b.ch1[0] = {100, 1.5f, 200, 2.25f};
    b.ch1[1] = {9, 9, 9, 9};  // only range 1 has boxes
    b.ch2[0] = {100, -3, 200, 4};
    // The points lie as x1, y1, x2, y2, and for the load voltage just the y values have boxes:
    // 0.125 and 10 are expected below, while the x values 1 and 2 appear nowhere.
    b.loadVolt = {1, 0.125f, 2, 10};
    b.loadCurr1 = {{{0, 1, 0, 2}, {0, 3, 0, 4}}};
    b.loadCurr2 = {{{0, 5, 0, 6}, {0, 7, 0, 8}}};
    b.tvccVolt = {0, 0.5f, 0, 5};
    b.tvccCurr = {{{0, 10, 0, 20}, {0, 30, 0, 40}}};
    // Here x has boxes too and is shown as a whole number, 127, while y keeps three decimals,
    // 1.260.
    b.tvccSet = {127, 1.26f, 36, 4.44f};
    // The DAC points are whole numbers in both coordinates. -32768 here and 32767 in the next
    // block are the ends of the signed 16-bit range and must come out without wrapping.
    b.dac10V = {500, -1, 1500, 2, 2500, 3, 3500, -32768};
    b.dac20mA = {300, 10, 800, 20, 2500, 30, 3500, 32767};
    b.ntcRes = {{{0, 0, 0, 0.02f}, {0, 10, 0, 100}}};
    const std::map<std::string, QString> expected = {
        {"EditCH1Volt_X1", "1.500"},   {"EditCH1Volt_X2", "2.250"},   {"EditCH2Volt_X1", "-3.000"},
        {"EditCH2Volt_X2", "4.000"},   {"EditLoadVolt1", "0.125"},    {"EditLoadVolt2", "10.000"},
        {"EditLoadCurr1_X1", "1.000"}, {"EditLoadCurr1_X2", "2.000"}, {"EditLoadCurr1_X3", "3.000"},
        {"EditLoadCurr1_X4", "4.000"}, {"EditLoadCurr2_X1", "5.000"}, {"EditLoadCurr2_X2", "6.000"},
        {"EditLoadCurr2_X3", "7.000"}, {"EditLoadCurr2_X4", "8.000"}, {"EditTVCCVolt1", "0.500"},
        {"EditTVCCVolt2", "5.000"},    {"EditTVCCCurr_X1", "10.000"}, {"EditTVCCCurr_X2", "20.000"},
        {"EditTVCCCurr_X3", "30.000"}, {"EditTVCCCurr_X4", "40.000"}, {"EditNTCRes1", "0.000"},
        {"EditNTCRes2", "0.020"},      {"EditNTCRes3", "10.000"},     {"EditNTCRes4", "100.000"},
        {"EditTVCC_X1", "127"},        {"EditTVCC_Y1", "1.260"},      {"EditTVCC_X2", "36"},
        {"EditTVCC_Y2", "4.440"},      {"EditDACVolt_X1", "500"},     {"EditDACVolt_Y1", "-1"},
        {"EditDACVolt_X2", "1500"},    {"EditDACVolt_Y2", "2"},       {"EditDACVolt_X3", "2500"},
        {"EditDACVolt_Y3", "3"},       {"EditDACVolt_X4", "3500"},    {"EditDACVolt_Y4", "-32768"},
        {"EditDACCurr_X1", "300"},     {"EditDACCurr_Y1", "10"},      {"EditDACCurr_X2", "800"},
        {"EditDACCurr_Y2", "20"},      {"EditDACCurr_X3", "2500"},    {"EditDACCurr_Y3", "30"},
        {"EditDACCurr_X4", "3500"},    {"EditDACCurr_Y4", "32767"},
    };
    const auto got = FillMap(b);
    // The loop below finds missing or wrong boxes by their expected names. A box that nobody
    // expected shows up just in this count.
    EXPECT_EQ(got.size(), expected.size());
    for (const auto& [box, text] : expected) {
        // at() would throw on a missing box and end the test, so a placeholder text stands in and
        // the failure names the box.
        EXPECT_EQ(got.count(box) ? got.at(box) : QStringLiteral("<none>"), text) << box;
    }
}

TEST(CalibFill, ADacWordFFFFIsMinusOneInTheReadoutAndTheBox) {
    CalibWords words{};
    // CalibWords is indexed from the start of the table, so a register address becomes an index by
    // subtracting kCalibTable. As a signed 16-bit number 0xFFFF is -1, not 65535.
    words[reg::kCalibDac10V - reg::kCalibTable] = 0xFFFF;
    const CalibBlock b = CalibFromWords(words);
    const QStringList lines = CalibReadout(b);
    ASSERT_EQ(lines.size(), 38);
    EXPECT_EQ(lines[32],
              QStringLiteral("Dac10V  =     -1,     0,     0,     0,     0,     0,     0,     0"));
    EXPECT_EQ(FillMap(b).at("EditDACVolt_X1"), QStringLiteral("-1"));
}

// Range 1 differs between the channels, so a copy that mixed them up would show. Its y values stay
// exact in a float when halved down to range 8, which lets the tests compare with plain equality.
CalibBlock ReadBlock() {
    CalibBlock b;
    b.ch1[0] = {1000, 10, 3000, 30};
    b.ch1[5] = {1, 2, 3, 4};  // replaced by the copy
    b.ch2[0] = {500, 8, 1500, 24};
    b.ntcRes[1].y2 = 100;  // not the copy's
    return b;
}

TEST(CalibCopy, DerivesEveryRangeFromRangeOneAndWritesBothChannels) {
    CalibTableCopy table;
    table.RequestCopy();
    const CalibAction a = table.Accept(ReadBlock());
    ASSERT_EQ(a.log.size(), 39);
    // The log shows the block as it was read, before the copy: CH1 range 6 still prints its old 1,
    // 2, 3, 4.
    EXPECT_EQ(a.log.mid(0, 38), CalibReadout(ReadBlock()));
    EXPECT_EQ(a.log.last(), QStringLiteral("复制X1档位的校准参数到其他档位"));
    const CalibBlock& b = table.Block();
    // The copy keeps x and halves y from one range to the next, so range n expects y / 2^(n - 1).
    // For CH1 range 6 that is 10 / 32 = 0.3125, which also proves that the old point there is
    // gone.
    const struct {
        const std::array<CalibGroup, 8>& channel;
        int range;
        CalibGroup expected;
    } cases[] = {
        {b.ch1, 1, {1000, 10, 3000, 30}},
        {b.ch1, 2, {1000, 5, 3000, 15}},
        {b.ch1, 3, {1000, 2.5f, 3000, 7.5f}},
        {b.ch1, 6, {1000, 0.3125f, 3000, 0.9375f}},
        {b.ch1, 8, {1000, 0.078125f, 3000, 0.234375f}},
        {b.ch2, 1, {500, 8, 1500, 24}},
        {b.ch2, 3, {500, 2, 1500, 6}},
        {b.ch2, 8, {500, 0.0625f, 1500, 0.1875f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        // Ranges count from 1 in the cases and from 0 in the array.
        const CalibGroup& g = c.channel[c.range - 1];
        EXPECT_EQ(g.x1, c.expected.x1);
        EXPECT_EQ(g.y1, c.expected.y1);
        EXPECT_EQ(g.x2, c.expected.x2);
        EXPECT_EQ(g.y2, c.expected.y2);
    }
    EXPECT_EQ(b.ntcRes[1].y2, 100.0f);

    // The write carries exactly the channels' 128 registers of the new copy.
    ASSERT_TRUE(a.write);
    EXPECT_EQ(a.write->function, reg::kFnWriteMultiple);
    EXPECT_EQ(a.write->reg, 0xC000);
    // Two channels of 8 ranges, with 4 floats a range and 2 registers a float: 2 * 8 * 4 * 2 =
    // 128.
    ASSERT_EQ(a.write->words.size(), 128u);
    const CalibWords all = EncodeCalibBlock(b);
    // The channels come first in the encoded table, so the write must equal its first 128 words.
    EXPECT_TRUE(std::equal(a.write->words.begin(), a.write->words.end(), all.begin()));
    // CH1 range 3 y1 and CH2 range 8 y2 at their registers.
    EXPECT_EQ(frame::WordsToFloat(a.write->words[0x12], a.write->words[0x13]), 2.5f);
    // A range takes 8 registers and a channel 64. CH1 range 3 starts at 2 * 8 = 16 and its y1 is 2
    // further on, at 0x12. CH2 range 8 starts at 64 + 7 * 8 = 120 and its y2 is 6 further on, at
    // 0x7E.
    EXPECT_EQ(frame::WordsToFloat(a.write->words[0x7E], a.write->words[0x7F]), 0.1875f);
}

TEST(CalibCopy, WorksOnTheBlockReadForItNotOnAnOlderOne) {
    CalibTableCopy table;
    // A readout alone prints and writes nothing.
    table.ReadQueued();
    const CalibAction readout = table.Accept(ReadBlock());
    EXPECT_EQ(readout.log.size(), 38);
    EXPECT_FALSE(readout.write);
    // Ends the plain readout. Without this the copy requested below would count as pressed during
    // a read and would wait for another one.
    EXPECT_FALSE(table.ReadEnded().readAgain);

    // A point written since: the copy takes range 1 from the fresh block.
    CalibBlock fresh = ReadBlock();
    fresh.ch1[0].y2 = 40;
    table.RequestCopy();
    const CalibAction copy = table.Accept(fresh);
    ASSERT_TRUE(copy.write);
    EXPECT_EQ(copy.write->words, ChannelRangesWrite(WithRangesFromRangeOne(fresh)).words);
    // Half of the fresh 40. The older block's 30 would have given 15.
    EXPECT_EQ(table.Block().ch1[1].y2, 20.0F);
    // The read's end after its block: nothing more.
    const ReadEnd end = table.ReadEnded();
    EXPECT_TRUE(end.log.isEmpty());
    EXPECT_FALSE(end.readAgain);

    // A read that brought no table drops the copy, and the next readout is
    // only a readout.
    table.RequestCopy();
    // No block was accepted since the request, so the end of the read is where the table learns
    // that the copy has nothing to work on.
    const ReadEnd lost = table.ReadEnded();
    EXPECT_EQ(lost.log, QStringList{QStringLiteral("未读到校准参数, 没有复制到其他量程")});
    EXPECT_FALSE(lost.readAgain);
    EXPECT_FALSE(table.Accept(ReadBlock()).write);
}

TEST(CalibCopy, PressedWhileAReadoutIsOutWaitsForARereadAfterIt) {
    // Readout asked for, a point written, the copy pressed, all before the
    // readout's answer: that answer predates the point.
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered);
        CalibTableCopy table;
        table.ReadQueued();
        table.RequestCopy();
        table.RequestCopy();  // pressed twice: still one copy
        if (answered) {
            // The answer is still accepted, but it must not feed the waiting copy, since it may be
            // older than the point just written.
            EXPECT_FALSE(table.Accept(ReadBlock()).write);
        }
        const ReadEnd first = table.ReadEnded();
        // The same holds whether the readout was answered or lost: the copy stays pending and the
        // caller is told to read once more.
        EXPECT_TRUE(first.readAgain);
        // Unlike a copy whose own read failed, this one is not dropped, so no message says so.
        EXPECT_TRUE(first.log.isEmpty());

        CalibBlock fresh = ReadBlock();
        fresh.ch2[0].y1 = 16;
        // ReadQueued is not called for the reread. Having asked for it through readAgain, the
        // table gives the next block to the copy. The changed CH2 y1 of 16 tells this block from
        // the first one.
        const CalibAction copy = table.Accept(fresh);
        ASSERT_TRUE(copy.write);
        EXPECT_EQ(copy.write->words, ChannelRangesWrite(WithRangesFromRangeOne(fresh)).words);
        // The second press has left no further copy behind that would ask for yet another read.
        EXPECT_FALSE(table.ReadEnded().readAgain);
        // Nothing is out now: the next copy takes the next block.
        table.RequestCopy();
        EXPECT_TRUE(table.Accept(ReadBlock()).write);
    }
}

TEST(CalibCommands, ModeAndResetGoToTheControlRegister) {
    const std::map<std::string, std::uint16_t> expected = {
        {"Button17", 1}, {"Button20", 0}, {"Button13", reg::kCalibReset}};
    for (const CommandButton& b : kCommandButtons) {
        SCOPED_TRACE(b.button);
        // at() throws for a button that is not in the expected map, so a button added to
        // kCommandButtons needs its value entered here as well.
        EXPECT_EQ(CommandWrite(b), SingleWrite(0xBFFF, expected.at(b.button)));
    }
    // The commands share one register, so the value alone tells a reset from switching the mode.
    EXPECT_NE(reg::kCalibReset, reg::kCalibOn);
    EXPECT_NE(reg::kCalibReset, reg::kCalibOff);
}

}  // namespace
}  // namespace vantrel::calib
