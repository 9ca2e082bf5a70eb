// The output controls' logic: the generator block and its on/off rules, the
// DC and TVCC writes with their text rules and refusals, and the lists the
// pages show.
#include <gtest/gtest.h>

#include "outputs/dc_outputs.h"
#include "outputs/generator_block.h"
#include "outputs/output_lists.h"

namespace vantrel::outputs {
namespace {

// Turns a signed number into the 16-bit word a register holds. The cast wraps modulo 65536, so
// W(-5000) is 60536. It also lets a negative level stand in a braced word list, where a plain
// -5000 would be refused as a narrowing conversion.
std::uint16_t W(int v) {
    return static_cast<std::uint16_t>(v);
}

// The boxes as start-up leaves them.
GeneratorSettings AtStart() {
    const WaveLists l = WaveListsAtStart();
    // The wave type goes into the settings as an index, while the other five boxes go in as the
    // text of their selected item, since those are parsed as if typed. The initialiser is
    // positional: wave type, amplitude, offset, frequency, duty, count.
    const auto shown = [](const ChoiceList& c) { return c.items[c.selected]; };
    return {l.waveType.selected, shown(l.amplitude), shown(l.offset),
            shown(l.frequency),  shown(l.duty),      shown(l.count)};
}

// The expected words read in order: a leading 1, the wave type, the low and high level in mV, the
// frequency as high and low half, the duty, the count as high and low half, and the run flag. The
// levels are offset minus and plus half the amplitude, so 10000 around -10000 gives -15000 and
// -5000. Half of 101 is cut to 50. A frequency of 250000 is 3 * 65536 + 53392, and a count of
// 70000 is 65536 + 4464. A wave type of -1 is sent as 255.
TEST(GeneratorBlock, WordsFollowTheBoxes) {
    struct Case {
        const char* what;
        GeneratorSettings settings;
        bool run;
        GeneratorWords words;
    };
    // The endless caption is taken from the list because only the whole caption counts as endless,
    // which the block sends as a count of 0. Its first word alone is refused, as the refusal cases
    // below check.
    const QString endless = CountList().items.front();
    const Case cases[] = {
        {"start-up boxes", AtStart(), true, {1, 1, W(-5000), 5000, 0, 1000, 50, 0, 0, 1}},
        {"levels below zero",
         {2, "10000", "-10000", "1000", "50", endless},
         false,
         {1, 2, W(-15000), W(-5000), 0, 1000, 50, 0, 0, 0}},
        {"each half truncated",
         {3, "101", "0", "0", "0", endless},
         true,
         {1, 3, W(-50), 50, 0, 0, 0, 0, 0, 1}},
        {"frequency over 16 bits",
         {1, "0", "0", "250000", "50", endless},
         true,
         {1, 1, 0, 0, 3, 53392, 50, 0, 0, 1}},
        {"typed wave type",
         {-1, "0", "0", "1000", "50", endless},
         true,
         {1, 255, 0, 0, 0, 1000, 50, 0, 0, 1}},
        {"count of waves",
         {1, "2000", "0", "1000", "50", "3"},
         true,
         {1, 1, W(-1000), 1000, 0, 1000, 50, 0, 3, 1}},
        {"count over 16 bits",
         {1, "2000", "0", "1000", "50", "70000"},
         true,
         {1, 1, W(-1000), 1000, 0, 1000, 50, 1, 4464, 1}},
        {"levels and duty at their limits",
         {1, "65534", "0", " 4294967295 ", "100", "0"},
         true,
         {1, 1, W(-32767), 32767, 0xFFFF, 0xFFFF, 100, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const GeneratorBlock b = BuildGeneratorBlock(c.settings, c.run);
        // Must be the fatal kind of check: the next line dereferences the optional, which is empty
        // when the block was refused.
        ASSERT_TRUE(b.words.has_value()) << c.what << ": " << b.error.toStdString();
        EXPECT_EQ(*b.words, c.words) << c.what;
        EXPECT_TRUE(b.error.isEmpty()) << c.what;
    }
}

// Each case breaks one box or one sum. The limits hold for the computed levels too, not just for
// what was typed: 20000 around -25000 has its low level at -25000 - 10000 = -35000, below the
// -32768 a signed word can hold, so the message must name -35000. The frequency 4294967296 is
// 2^32, one more than two words can carry.
TEST(GeneratorBlock, RefusesWhatTheRegistersCannotHold) {
    struct Case {
        GeneratorSettings settings;
        const char* inMessage;  // the box or the value the message must name
    };
    // Valid in all the cases that use it, so that the box under test is the only reason for a
    // refusal.
    const QString endless = CountList().items.front();
    const Case cases[] = {
        // Lower 16 bits of 40000 mV would be -25536 mV.
        {{1, "0", "40000", "1000", "50", endless}, "40000"},
        {{1, "20000", "-25000", "1000", "50", endless}, "-35000"},
        {{1, "99999999999", "0", "1000", "50", endless}, "幅度Vpp(mV)"},
        {{1, "10000", "-", "1000", "50", endless}, "直流偏移(mV)"},
        {{1, "10000", "0", "-1", "50", endless}, "频率(Hz)"},
        {{1, "10000", "0", "4294967296", "50", endless}, "频率(Hz)"},
        {{1, "10000", "0", "1000.5", "50", endless}, "频率(Hz)"},
        {{1, "10000", "0", "1000", "101", endless}, "占空比"},
        {{1, "10000", "0", "1000", "150", endless}, "占空比"},
        {{1, "10000", "0", "1000", "abc", endless}, "占空比"},
        {{1, "10000", "0", "1000", "50", "无限"}, "波形个数"},
        {{1, "10000", "0", "1000", "50", "-3"}, "波形个数"},
    };
    for (const Case& c : cases) {
        const GeneratorBlock b = BuildGeneratorBlock(c.settings, true);
        EXPECT_FALSE(b.words.has_value()) << c.inMessage;
        // Only a part of the message is compared here. Where the box is at fault that part is its
        // label, and where a level is at fault it is the level's value.
        EXPECT_TRUE(b.error.contains(QString::fromUtf8(c.inMessage)))
            << c.inMessage << " / " << b.error.toStdString();
        // Every refusal also has to tell the user that nothing was sent.
        EXPECT_TRUE(b.error.contains(QStringLiteral("未发送"))) << b.error.toStdString();
    }
}

// The whole message of each kind of refusal, as the page shows it.
TEST(OutputBoxes, RefusalsSayWhichBoxAndWhy) {
    // A text that is no number is quoted exactly as typed, blanks included, so " 5x " keeps its
    // spaces. A number out of range is named trimmed, so " 101 " becomes 101. The TVCC limit of
    // 65.535 V is the largest 16-bit word, 65535, counted in mV.
    const QString endless = CountList().items.front();
    // The errors are computed while the table is built, so refusals from functions with different
    // result types can share one loop.
    const struct {
        QString error;
        const char* expected;
    } cases[] = {
        {BuildGeneratorBlock({1, "10000", "0", "1000", " 5x ", endless}, true).error,
         "占空比：“ 5x ”不是整数，未发送"},
        {BuildGeneratorBlock({1, "10000", "0", "1000", " 101 ", endless}, true).error,
         "占空比：101 超出范围（0 到 100），未发送"},
        {BuildGeneratorBlock({1, "10000", "0", "-1", "50", endless}, true).error,
         "频率(Hz)：-1 超出范围（0 到 4294967295），未发送"},
        {DcVoltageWrite(QStringLiteral(" 40000")).error,
         "直流电压（mV）：40000 超出范围（-32768 到 32767），未发送"},
        {DcCurrentWrite(QStringLiteral("-1")).error,
         "直流电流（uA）：-1 超出范围（0 到 65535），未发送"},
        {TvccWrite(QStringLiteral("3,3")).error, "TVCC输出电压（V）：“3,3”不是数字，未发送"},
        {TvccWrite(QStringLiteral("65.536")).error,
         "TVCC输出电压（V）：65.536 超出范围（0 到 65.535），未发送"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error, QString::fromUtf8(c.expected));
    }
}

// What an event sends, with the state following what was sent.
GeneratorBlock Send(WaveOutput& out, GeneratorEvent event, const GeneratorSettings& s) {
    // Plays a link that accepts each block: Handle only proposes the words, and Sent is what moves
    // the on/off state and the caption. Sent is skipped when there are no words, so a refused or
    // ignored event leaves the state alone. The block is returned either way, so that a test can
    // look at its error.
    GeneratorBlock b = out.Handle(event, s);
    if (b.words) {
        out.Sent(*b.words);
    }
    return b;
}

// Follows one output from never started, through on, to stopped. The settings object is carried
// along, so each step builds on the boxes as the step before left them.
TEST(WaveOutput, SendsOnStartStopAndChangesWhileOn) {
    WaveOutput out;
    GeneratorSettings s = AtStart();
    EXPECT_EQ(out.Caption(), QStringLiteral("输出关闭"));

    // While the output is off, an edited box is neither sent nor complained about, whether the
    // user is still typing or has finished.
    s.frequency = QStringLiteral("2000");
    for (const GeneratorEvent e : {GeneratorEvent::BoxChanged, GeneratorEvent::BoxDone}) {
        const GeneratorBlock b = Send(out, e, s);
        EXPECT_FALSE(b.words.has_value());
        EXPECT_TRUE(b.error.isEmpty());
    }

    // Handle and Sent are called separately here, not through Send, so that the state between the
    // two can be checked.
    GeneratorBlock b = out.Handle(GeneratorEvent::Start, s);
    ASSERT_TRUE(b.words.has_value());
    EXPECT_FALSE(out.IsOn());  // not before the link took the block
    out.Sent(*b.words);
    EXPECT_EQ((*b.words)[9], 1);
    EXPECT_TRUE(out.IsOn());
    EXPECT_EQ(out.Caption(), QStringLiteral("输出已打开"));

    // While on, a valid change goes out at once with the run flag kept at 1. 3000 fits in the low
    // half of the frequency, word 5.
    s.frequency = QStringLiteral("3000");
    b = Send(out, GeneratorEvent::BoxChanged, s);
    ASSERT_TRUE(b.words.has_value());
    EXPECT_EQ((*b.words)[5], 3000);
    EXPECT_EQ((*b.words)[9], 1);
    // Done with a box that was sent with its last keystroke: nothing again.
    EXPECT_FALSE(out.Handle(GeneratorEvent::BoxDone, s).words.has_value());

    // Stop sends the current settings, not zeros.
    s.offset = QStringLiteral("-1000");
    // The offset was changed without a box event, so the stop itself has to read the boxes. With
    // the start-up amplitude of 10000 the levels become -1000 - 5000 = -6000 and -1000 + 5000 =
    // 4000, and the frequency is still the 3000 set above.
    b = Send(out, GeneratorEvent::Stop, s);
    ASSERT_TRUE(b.words.has_value());
    const GeneratorWords stopped{1, 1, W(-6000), 4000, 0, 3000, 50, 0, 0, 0};
    EXPECT_EQ(*b.words, stopped);
    EXPECT_FALSE(out.IsOn());
    // The caption after a stop differs from the one before any start, so the two off states can be
    // told apart.
    EXPECT_EQ(out.Caption(), QStringLiteral("输出已关闭"));

    // After the stop, box changes are quiet again, as before the first start.
    s.duty = QStringLiteral("20");
    EXPECT_FALSE(out.Handle(GeneratorEvent::BoxChanged, s).words.has_value());
}

// The event decides what an unusable box does: a change is ignored in silence, finishing the box
// brings the message, and a stop goes out regardless. None of the box events may switch the output
// off.
TEST(WaveOutput, HalfTypedBoxIsQuietUntilDoneAndNeverBlocksStop) {
    WaveOutput out;
    GeneratorSettings s = AtStart();
    s.offset = QStringLiteral("2000");
    ASSERT_TRUE(Send(out, GeneratorEvent::Start, s).words.has_value());
    // The block the start sends: an offset of 2000 with half of the amplitude 10000 on either side
    // gives -3000 and 7000. The stop further down has to fall back on exactly these words.
    const GeneratorWords running{1, 1, W(-3000), 7000, 0, 1000, 50, 0, 0, 1};

    // Emptied, then a lone minus sign: nothing sent, nothing said, still on.
    for (const char* typed : {"", "-"}) {
        s.offset = QString::fromUtf8(typed);
        const GeneratorBlock b = Send(out, GeneratorEvent::BoxChanged, s);
        EXPECT_FALSE(b.words.has_value()) << typed;
        EXPECT_TRUE(b.error.isEmpty()) << typed;
        EXPECT_TRUE(out.IsOn());
    }
    // Done with the box while it holds no number: now the message.
    const GeneratorBlock done = Send(out, GeneratorEvent::BoxDone, s);
    // The message is all that happens. No words go out, so the generator keeps running with the
    // last valid block.
    EXPECT_FALSE(done.words.has_value());
    EXPECT_TRUE(done.error.contains(QStringLiteral("直流偏移(mV)"))) << done.error.toStdString();
    EXPECT_TRUE(out.IsOn());

    // Stop with the box still unusable: the block last sent, run flag 0.
    GeneratorWords stopped = running;
    // Word 9 is the run flag and the only word that may differ. The lone minus sign still in the
    // offset box must not reach the levels.
    stopped[9] = 0;
    const GeneratorBlock stop = Send(out, GeneratorEvent::Stop, s);
    ASSERT_TRUE(stop.words.has_value());
    EXPECT_TRUE(stop.error.isEmpty());
    EXPECT_EQ(*stop.words, stopped);
    EXPECT_FALSE(out.IsOn());
    EXPECT_EQ(out.Caption(), QStringLiteral("输出已关闭"));

    // Before anything was sent a stop still goes out: no wave, run flag 0.
    WaveOutput fresh;
    // The settings still hold the minus sign, so no block can be built from them, and a new output
    // has no earlier block to repeat. What goes out is the leading 1 followed by zeros.
    const GeneratorBlock first = Send(fresh, GeneratorEvent::Stop, s);
    ASSERT_TRUE(first.words.has_value());
    EXPECT_EQ(*first.words, (GeneratorWords{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Even an output that was never on takes the stopped caption, because the stop block was sent.
    EXPECT_EQ(fresh.Caption(), QStringLiteral("输出已关闭"));
}

// A refused start produces no words, so Sent is never called and the output still shows the
// caption of one that was never started.
TEST(WaveOutput, RefusedStartKeepsStateAndCaption) {
    WaveOutput out;
    GeneratorSettings s = AtStart();
    s.amplitude = QStringLiteral("x");
    const GeneratorBlock b = Send(out, GeneratorEvent::Start, s);
    EXPECT_FALSE(b.words.has_value());
    EXPECT_FALSE(b.error.isEmpty());
    EXPECT_FALSE(out.IsOn());
    EXPECT_EQ(out.Caption(), QStringLiteral("输出关闭"));
}

// The index a name yields is the wave type the block carries, so sine gives the 1 that the
// start-up boxes send. Names match by exact case, and an unknown one yields no value, which is
// distinct from index 0 for none.
TEST(WaveOutput, WaveTypeNames) {
    EXPECT_EQ(WaveTypeIndexForName(QStringLiteral("none")), 0);
    EXPECT_EQ(WaveTypeIndexForName(QStringLiteral("sine")), 1);
    EXPECT_EQ(WaveTypeIndexForName(QStringLiteral("square")), 2);
    EXPECT_EQ(WaveTypeIndexForName(QStringLiteral("triangle")), 3);
    EXPECT_FALSE(WaveTypeIndexForName(QStringLiteral("Sine")).has_value());
}

// Voltage is a signed word in register 0x0081 and current an unsigned one in 0x0083. -12000 is
// stored as 65536 - 12000 = 53536, or 0xD120. A text that is no integer, such as "1.5" or an empty
// box, is a real write of 0 and not a refusal.
TEST(DcOutputs, TextToRegisterWord) {
    struct Case {
        // A function pointer lets the voltage and the current box share one table and one loop.
        OutputWrite (*write)(const QString&);
        const char* text;
        std::uint16_t reg;
        std::uint16_t value;
    };
    const Case cases[] = {
        {DcVoltageWrite, "-12000", 0x0081, 0xD120}, {DcVoltageWrite, "12000", 0x0081, 12000},
        {DcVoltageWrite, "32767", 0x0081, 0x7FFF},  {DcVoltageWrite, "-32768", 0x0081, 0x8000},
        {DcVoltageWrite, "abc", 0x0081, 0},         {DcVoltageWrite, "", 0x0081, 0},
        {DcVoltageWrite, "1.5", 0x0081, 0},         {DcVoltageWrite, "-", 0x0081, 0},
        {DcCurrentWrite, "21000", 0x0083, 21000},   {DcCurrentWrite, "65535", 0x0083, 0xFFFF},
        {DcCurrentWrite, "mA", 0x0083, 0},          {DcCurrentWrite, " 500 ", 0x0083, 500},
    };
    for (const Case& c : cases) {
        const OutputWrite w = c.write(QString::fromUtf8(c.text));
        ASSERT_TRUE(w.write.has_value()) << c.text << ": " << w.error.toStdString();
        EXPECT_EQ(w.write->reg, c.reg) << c.text;
        EXPECT_EQ(w.write->value, c.value) << c.text;
    }
}

// 32768, -32769, -1 and 65536 are the first values past each end of the two ranges. The
// twenty-digit number must be refused as too large and not taken for a text without a number,
// which would write 0.
TEST(DcOutputs, RefusesValuesOutsideTheRegister) {
    struct Case {
        OutputWrite (*write)(const QString&);
        const char* text;
    };
    const Case cases[] = {
        {DcVoltageWrite, "40000"},  {DcVoltageWrite, "32768"},
        {DcVoltageWrite, "-32769"}, {DcVoltageWrite, "99999999999999999999"},
        {DcCurrentWrite, "-1"},     {DcCurrentWrite, "65536"},
    };
    for (const Case& c : cases) {
        const OutputWrite w = c.write(QString::fromUtf8(c.text));
        EXPECT_FALSE(w.write.has_value()) << c.text;
        EXPECT_TRUE(w.error.contains(QString::fromUtf8(c.text))) << w.error.toStdString();
    }
}

// The captions double as input: a button's text goes through the same parser as a typed one, so
// every caption has to be an integer within the register's range.
TEST(DcOutputs, EveryValueButtonWritesItsCaption) {
    const QStringList volts = DcVoltageButtons();
    ASSERT_EQ(volts.size(), 31);
    EXPECT_EQ(volts.front(), QStringLiteral("-12000"));
    EXPECT_EQ(volts[12], QStringLiteral("-500"));
    EXPECT_EQ(volts[15], QStringLiteral("0"));
    EXPECT_EQ(volts.back(), QStringLiteral("12000"));
    for (const QString& caption : volts) {
        const OutputWrite w = DcVoltageWrite(caption);
        ASSERT_TRUE(w.write.has_value()) << caption.toStdString();
        // The word has to be read back as signed, or -12000 would be compared as 53536.
        EXPECT_EQ(static_cast<std::int16_t>(w.write->value), caption.toInt());
    }
    // The captions go from 900 at index 9 to 1000 at index 10. Currents are unsigned, so the word
    // is compared below without a cast.
    const QStringList micro = DcCurrentButtons();
    ASSERT_EQ(micro.size(), 31);
    EXPECT_EQ(micro[9], QStringLiteral("900"));
    EXPECT_EQ(micro[10], QStringLiteral("1000"));
    EXPECT_EQ(micro.back(), QStringLiteral("21000"));
    for (const QString& caption : micro) {
        const OutputWrite w = DcCurrentWrite(caption);
        ASSERT_TRUE(w.write.has_value()) << caption.toStdString();
        EXPECT_EQ(w.write->value, caption.toInt());
    }
}

// The float nearest to 3.3 is about 3.29999995, so in mV and truncated it gives 3299, not 3300.
// The float nearest to 1.2 lies just above it and gives 1200. Rounding the result, or reading the
// text as a double, would change words such as 1799 and 3299.
TEST(TvccOutput, ListItemsInSinglePrecisionTruncated) {
    const ChoiceList list = TvccList();
    EXPECT_EQ(list.items[list.selected], QStringLiteral("3.3"));
    const std::uint16_t expected[] = {0,    1200, 1500, 1799, 2500, 2799, 3000,
                                      3299, 3599, 3900, 4199, 4500, 4800, 5000};
    // The sizes have to match first, since the loop uses the list's index on the expected array.
    ASSERT_EQ(list.items.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < list.items.size(); ++i) {
        const OutputWrite w = TvccWrite(list.items[i]);
        ASSERT_TRUE(w.write.has_value()) << list.items[i].toStdString();
        EXPECT_EQ(w.write->reg, 0x0085);
        EXPECT_EQ(w.write->value, expected[i]) << list.items[i].toStdString();
    }
}

// Neither a write nor an error means there is nothing to do, so a caller has to check for both.
// The refused texts are of two kinds: those that give no finite float, where 1e40 is too large for
// one, and numbers outside the range, where 65.536 V is 1 mV over the largest word.
TEST(TvccOutput, EmptyTextWritesNothingAndBadTextIsRefused) {
    const OutputWrite empty = TvccWrite(QString());
    EXPECT_FALSE(empty.write.has_value());
    EXPECT_TRUE(empty.error.isEmpty());
    for (const char* text : {"abc", "3,3", "inf", "nan", "1e40", "-1", "65.536"}) {
        const OutputWrite w = TvccWrite(QString::fromUtf8(text));
        EXPECT_FALSE(w.write.has_value()) << text;
        EXPECT_FALSE(w.error.isEmpty()) << text;
    }
}

// These lists also feed the start-up settings of the generator tests, so a different selection
// here changes the words expected there.
TEST(WaveLists, BoxesAtStart) {
    const WaveLists l = WaveListsAtStart();
    EXPECT_EQ(l.amplitudeLabel, QStringLiteral("幅度Vpp(mV)："));
    EXPECT_EQ(l.offsetLabel, QStringLiteral("直流偏移(mV)："));
    EXPECT_EQ(l.waveType.items[l.waveType.selected], QStringLiteral("1-正弦波"));
    EXPECT_EQ(l.amplitude.items.size(), 201);
    EXPECT_EQ(l.amplitude.items.back(), QStringLiteral("20000"));
    EXPECT_EQ(l.offset.items.size(), 201);
    EXPECT_EQ(l.offset.items.front(), QStringLiteral("-10000"));
    // One entry for each whole percent from 0 to 100, the same range the duty box accepts.
    EXPECT_EQ(l.duty.items.size(), 101);
    // The step grows with the value: 100 up to 1000, then 1000 up to 10000, then 10000 up to
    // 100000.
    const QStringList freq{"0",     "100",   "200",   "300",   "400",   "500",   "600",   "700",
                           "800",   "900",   "1000",  "2000",  "3000",  "4000",  "5000",  "6000",
                           "7000",  "8000",  "9000",  "10000", "20000", "30000", "40000", "50000",
                           "60000", "70000", "80000", "90000", "100000"};
    EXPECT_EQ(l.frequency.items, freq);
    // The endless entry stands first, so an item's index equals its count up to 10. From there the
    // list goes on in tens, which puts 20 at index 11 and 90 at index 18.
    EXPECT_EQ(l.count.items.size(), 19);
    EXPECT_EQ(l.count.items[l.count.selected], QStringLiteral("无限（循环输出）"));
    EXPECT_EQ(l.count.items[10], QStringLiteral("10"));
    EXPECT_EQ(l.count.items[11], QStringLiteral("20"));
    EXPECT_EQ(l.count.items.back(), QStringLiteral("90"));
}

}  // namespace
}  // namespace vantrel::outputs
