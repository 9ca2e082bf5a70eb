// The calibration pages' buttons without a window: what each input point and
// each output button logs and writes, and which box texts are refused.
#include <gtest/gtest.h>

#include <map>

#include "calib/input_points.h"
#include "calib/output_points.h"
#include "frame/modbus_frame.h"

namespace vantrel::calib {
namespace {

using Words = std::vector<std::uint16_t>;

// Takes the high word first, then the low one: 449A, 5000 gives 1234.5. The index counts words, so
// the second float of a write is at 2.
float FloatAt(const Words& w, std::size_t i) {
    return frame::WordsToFloat(w[i], w[i + 1]);
}

// Every raw reading different, so a point that reads the wrong input shows.
readings::AdcValues DistinctReadings() {
    // Each value is exact both as a float and with three decimals, so the expected log texts
    // involve no rounding.
    return {1234.5f, 2100.25f, 3000.5f, 4000.75f, 5000.125f, 6000.5f, 7000.25f};
}

TEST(InputPoints, Ch1PointOneLogsAndWritesBothFloats) {
    readings::AdcValues adc{};
    adc[0] = 1234.5f;
    const CalibAction a = PressInputPoint(*FindInputPoint(u"ButtonWriteCH1"), adc, "0");
    EXPECT_TRUE(a.error.isEmpty());
    // x is the raw reading and y the number from the box, both logged with three decimals.
    EXPECT_EQ(a.log, QStringList{QStringLiteral("CH1电压校准点1: x1=1234.500, y1=0.000")});
    ASSERT_TRUE(a.write);
    // One write carries both floats in four registers, x in the first two and y in the next two.
    EXPECT_EQ(*a.write, MultipleWrite(0xC000, {0x449A, 0x5000, 0x0000, 0x0000}));
}

TEST(InputPoints, EachPointTakesItsInputAndWritesItsRegister) {
    struct Case {
        const char* button;
        int adc;  // index into the readings
        std::uint16_t reg;
        const char* log;
    };
    // The register list as the register map has it, independent of the table.
    const Case cases[] = {
        {"ButtonWriteCH1", 0, 0xC000, "CH1电压校准点1: x1=1234.500, y1=2.500"},
        {"Button1", 0, 0xC004, "CH1电压校准点2: x2=1234.500, y2=2.500"},
        {"Button2", 1, 0xC040, "CH2电压校准点1: x1=2100.250, y1=2.500"},
        {"Button3", 1, 0xC044, "CH2电压校准点2: x2=2100.250, y2=2.500"},
        {"Button4", 2, 0xC080, "负载电压校准点1: x1=3000.500, y1=2.500"},
        {"Button5", 2, 0xC084, "负载电压校准点2: x2=3000.500, y2=2.500"},
        {"Button6", 3, 0xC088, "负载电流1校准点1: x1=4000.750, y1=2.500"},
        {"Button7", 3, 0xC08C, "负载电流1校准点2: x2=4000.750, y2=2.500"},
        {"Button30", 3, 0xC090, "负载电流1校准点3: x3=4000.750, y3=2.500"},
        {"Button31", 3, 0xC094, "负载电流1校准点4: x4=4000.750, y4=2.500"},
        {"Button32", 3, 0xC098, "负载电流2校准点1: x1=4000.750, y1=2.500"},
        {"Button33", 3, 0xC09C, "负载电流2校准点2: x2=4000.750, y2=2.500"},
        {"Button34", 3, 0xC0A0, "负载电流2校准点3: x3=4000.750, y3=2.500"},
        {"Button35", 3, 0xC0A4, "负载电流2校准点4: x4=4000.750, y4=2.500"},
        {"Button8", 4, 0xC0A8, "TVCC电压校准点1: x1=5000.125, y1=2.500"},
        {"Button9", 4, 0xC0AC, "TVCC电压校准点2: x2=5000.125, y2=2.500"},
        {"Button28", 5, 0xC0B0, "TVCC电流校准点1: x1=6000.500, y1=2.500"},
        {"Button29", 5, 0xC0B4, "TVCC电流校准点2: x2=6000.500, y2=2.500"},
        {"Button36", 5, 0xC0B8, "TVCC电流校准点3: x3=6000.500, y3=2.500"},
        {"Button37", 5, 0xC0BC, "TVCC电流校准点4: x4=6000.500, y4=2.500"},
        {"Button16", 6, 0xC0D8, "NTC电阻准点1: x1=7000.250, y1=2.500"},
        {"Button11", 6, 0xC0DC, "NTC电阻准点2: x2=7000.250, y2=2.500"},
        {"Button39", 6, 0xC0E0, "NTC电阻准点3: x3=7000.250, y3=2.500"},
        {"Button40", 6, 0xC0E4, "NTC电阻准点4: x4=7000.250, y4=2.500"},
    };
    // Ties the list to the table in both directions: a point added to kInputPoints fails here
    // until it gets a case.
    ASSERT_EQ(std::size(cases), kInputPoints.size());
    const readings::AdcValues adc = DistinctReadings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const InputPoint* p = FindInputPoint(QString::fromLatin1(c.button));
        ASSERT_NE(p, nullptr);
        // The blanks around the number are dropped before it is read, so the log and the write
        // both have 2.5.
        const CalibAction a = PressInputPoint(*p, adc, " 2.5 ");
        EXPECT_EQ(a.log, QStringList{QString::fromUtf8(c.log)});
        ASSERT_TRUE(a.write);
        EXPECT_EQ(a.write->reg, c.reg);
        EXPECT_EQ(a.write->function, reg::kFnWriteMultiple);
        EXPECT_EQ(a.write->mode, SendMode::Queued);
        ASSERT_EQ(a.write->words.size(), 4u);
        // The reading is sent as it is, with no scaling, and compares exactly because no
        // arithmetic touches it.
        EXPECT_EQ(FloatAt(a.write->words, 0), adc[c.adc]);
        EXPECT_EQ(FloatAt(a.write->words, 2), 2.5f);
    }
    // A name that belongs to no input point gives a null pointer, so callers can ask about any
    // button.
    EXPECT_EQ(FindInputPoint(u"Button12"), nullptr);
}

TEST(InputPoints, RefusedTextAndMissingReadings) {
    const InputPoint& ntc3 = *FindInputPoint(u"Button39");
    // Its initial text is no number where the separator is ".".
    const CalibAction refused = PressInputPoint(ntc3, DistinctReadings(), ntc3.initialText);
    // The message quotes the text as typed. A refused press leaves neither a log line nor a write,
    // so nothing is half done.
    EXPECT_EQ(refused.error, QStringLiteral("'10,0' is not a valid floating point value"));
    EXPECT_TRUE(refused.log.isEmpty());
    EXPECT_FALSE(refused.write);
    // Where the separator is ",", the same text is ten.
    const CalibAction comma = PressInputPoint(ntc3, DistinctReadings(), ntc3.initialText, u',');
    ASSERT_TRUE(comma.write);
    EXPECT_EQ(FloatAt(comma.write->words, 2), 10.0f);

    // Before the first 0x0040 block every reading is 0.
    const CalibAction early = PressInputPoint(*FindInputPoint(u"Button5"), {}, "10.0");
    // A reading of 0 does not block the button: the point is logged and written with x = 0, and
    // 10.0 goes out as 4120, 0000.
    EXPECT_EQ(early.log, QStringList{QStringLiteral("负载电压校准点2: x2=0.000, y2=10.000")});
    ASSERT_TRUE(early.write);
    EXPECT_EQ(early.write->words, (Words{0x0000, 0x0000, 0x4120, 0x0000}));
}

TEST(OutputPoints, SetButtonsWriteTheirXBoxToTheRawRegister) {
    // Button15 is the one that sends at once; Button18 writes the same register but waits in the
    // queue like the rest.
    const struct {
        const char* button;
        std::uint16_t reg;
        std::uint16_t value;  // the box's initial text
        SendMode mode;
    } cases[] = {
        {"Button15", 0x0084, 127, SendMode::AtOnce},  {"Button18", 0x0084, 36, SendMode::Queued},
        {"Button19", 0x0080, 500, SendMode::Queued},  {"Button21", 0x0080, 1500, SendMode::Queued},
        {"Button23", 0x0080, 2500, SendMode::Queued}, {"Button25", 0x0080, 3500, SendMode::Queued},
        {"Button22", 0x0082, 300, SendMode::Queued},  {"Button24", 0x0082, 800, SendMode::Queued},
        {"Button26", 0x0082, 2500, SendMode::Queued}, {"Button27", 0x0082, 3500, SendMode::Queued},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The result names both the output and the point, and PressSetButton needs the two
        // together. A null point means that the button is not a set button.
        const SetButton b = FindSetButton(QString::fromLatin1(c.button));
        ASSERT_NE(b.point, nullptr);
        const CalibAction a = PressSetButton(*b.output, *b.point, b.point->xInitial);
        ASSERT_TRUE(a.write);
        // A set button sends one register holding a plain integer, not a float pair as the input
        // points do.
        EXPECT_EQ(*a.write, SingleWrite(c.reg, c.value, c.mode));
        EXPECT_TRUE(a.log.isEmpty());
    }
    // ButtonDACVolt is a write button, found through FindWriteButton, so this lookup must not
    // claim it.
    EXPECT_EQ(FindSetButton(u"ButtonDACVolt").point, nullptr);
}

TEST(OutputPoints, SetValuesOutside16BitsAreRefused) {
    const SetButton b = FindSetButton(u"Button19");
    // An empty sent means that nothing may go out and error holds the text expected. The values
    // are unsigned, so 65535 passes and -1 does not. A fraction is refused as no integer, not cut
    // to 12.
    const struct {
        const char* text;
        std::optional<std::uint16_t> sent;
        const char* error;
    } cases[] = {
        {"0", 0, nullptr},
        {"65535", 65535, nullptr},
        {"65536", {}, "DAC电压 第1点 = 65536 超出16位范围 (0..65535)，未发送"},
        {"-1", {}, "DAC电压 第1点 = -1 超出16位范围 (0..65535)，未发送"},
        {"12.5", {}, "'12.5' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CalibAction a = PressSetButton(*b.output, *b.point, QString::fromLatin1(c.text));
        if (c.sent) {
            ASSERT_TRUE(a.write);
            EXPECT_EQ(a.write->words, Words{*c.sent});
        } else {
            EXPECT_FALSE(a.write);
            EXPECT_EQ(a.error, QString::fromUtf8(c.error));
        }
    }
}

// The boxes of the output page with their initial texts; a test changes some.
struct OutputBoxes {
    OutputBoxes() {
        // Filled from the same table the program uses. Outputs differ in how many points they
        // have, so pointCount and not the size of the array sets the end.
        for (const OutputCalib& o : kOutputs) {
            for (int i = 0; i < o.pointCount; ++i) {
                texts[o.points[i].xBox] = QString::fromUtf8(o.points[i].xInitial);
                texts[o.points[i].yBox] = QString::fromUtf8(o.points[i].yInitial);
            }
        }
    }
    // Hands PressWriteButton a lookup from box name to text in place of the window. at() throws
    // for a name that is not in the map, so a misspelt box fails the test and is not read as
    // empty.
    CalibAction Press(const char* button) const {
        return PressWriteButton(*FindWriteButton(QString::fromLatin1(button)),
                                [this](const char* box) { return texts.at(box); });
    }
    std::map<std::string, QString> texts;
};

TEST(OutputPoints, WriteButtonsWithTheInitialTexts) {
    const OutputBoxes boxes;
    const CalibAction volt = boxes.Press("ButtonDACVolt");
    ASSERT_TRUE(volt.write);
    // Each point gives two 16-bit integers, x then y: X1 = 500, Y1 = 0, X2 = 1500 and so on.
    // Unlike the TVCC block below, no floats are involved.
    EXPECT_EQ(*volt.write, MultipleWrite(0xC0C8, {500, 0, 1500, 0, 2500, 0, 3500, 0}));
    const CalibAction curr = boxes.Press("ButtonDACCurr");
    ASSERT_TRUE(curr.write);
    EXPECT_EQ(*curr.write, MultipleWrite(0xC0D0, {300, 0, 800, 0, 2500, 0, 3500, 0}));
    const CalibAction tvcc = boxes.Press("ButtonWriteCalibTVCC");
    ASSERT_TRUE(tvcc.write);
    const auto x2 = frame::FloatToWords(36.0f);
    const auto y2 = frame::FloatToWords(4.44f);
    // The TVCC output has two points of two floats each, so it also fills eight registers. 42FE,
    // 0000 is 127 and 3FA1, 47AE is 1.26; x2 and y2 follow in the same order.
    EXPECT_EQ(*tvcc.write,
              MultipleWrite(0xC0C0, {0x42FE, 0x0000, 0x3FA1, 0x47AE, x2[0], x2[1], y2[0], y2[1]}));
    EXPECT_TRUE(volt.log.isEmpty() && tvcc.log.isEmpty());
}

TEST(OutputPoints, DacValuesAreTruncatedAndMustFitSixteenBits) {
    // The fraction is cut toward zero and the result must fit a signed word: -1.9 becomes -1, sent
    // as FFFF, and 32767.9 still fits as 32767. 1e30 fits no integer type, and casting it to one
    // is undefined in C++, so the range has to be tested on the floating-point value.
    const struct {
        const char* y3;
        std::optional<std::uint16_t> word;
        const char* error;
    } cases[] = {
        {"123.9", 123, nullptr},
        {"-0.5", 0, nullptr},
        {"-1.9", 0xFFFF, nullptr},
        {"32767.9", 32767, nullptr},
        {"-32768", 0x8000, nullptr},
        {"40000", {}, "DAC电压 Y3 = 40000 超出16位范围 (-32768..32767)，未写入"},
        {"32768", {}, "DAC电压 Y3 = 32768 超出16位范围 (-32768..32767)，未写入"},
        {"-32769", {}, "DAC电压 Y3 = -32769 超出16位范围 (-32768..32767)，未写入"},
        {"1e30", {}, "DAC电压 Y3 = 1e30 超出16位范围 (-32768..32767)，未写入"},
        {"abc", {}, "'abc' is not a valid floating point value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y3);
        OutputBoxes boxes;
        // Only Y3 is changed; the other seven boxes keep their valid initial texts, so the outcome
        // depends on this one.
        boxes.texts["EditDACVolt_Y3"] = QString::fromLatin1(c.y3);
        const CalibAction a = boxes.Press("ButtonDACVolt");
        if (c.word) {
            ASSERT_TRUE(a.write);
            // The words run X1, Y1, X2, Y2, X3, Y3, so Y3 is at index 5.
            EXPECT_EQ(a.write->words[5], *c.word);
        } else {
            EXPECT_FALSE(a.write);
            EXPECT_EQ(a.error, QString::fromUtf8(c.error));
        }
    }
}

TEST(OutputPoints, TheFirstBadBoxInOrderIsReported) {
    OutputBoxes boxes;
    // Both boxes are bad, and Y2 is spoiled first on purpose. X2 comes before Y2 in the order of
    // the boxes, so its error is the one reported, whichever text was changed first.
    boxes.texts["EditTVCC_Y2"] = QStringLiteral("4,44");
    boxes.texts["EditTVCC_X2"] = QStringLiteral("x");
    const CalibAction a = boxes.Press("ButtonWriteCalibTVCC");
    EXPECT_FALSE(a.write);
    EXPECT_EQ(a.error, QStringLiteral("'x' is not a valid floating point value"));
}

}  // namespace
}  // namespace vantrel::calib
