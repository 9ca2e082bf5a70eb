// The one reader of numbers typed into boxes: what each kind of box takes
// for a number, its range, what a text that is none means, and the message
// a refused text gets.
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace vantrel::text {
namespace {

TEST(NumberText, PlatformSingleAcceptsDecimalNumbersOnly) {
    const struct {
        const char* text;
        QChar point;
        std::optional<float> value;
    } cases[] = {
        {"1.26", u'.', 1.26f}, {" -0.5 ", u'.', -0.5f}, {"1e3", u'.', 1000.0f}, {".5", u'.', 0.5f},
        {"7.", u'.', 7.0f},    {"1,5", u',', 1.5f},     {"", u'.', {}},         {"abc", u'.', {}},
        {"1.5.2", u'.', {}},   {"1,5", u'.', {}},       {"1.5", u',', {}},      {"1 000", u'.', {}},
        {"inf", u'.', {}},     {"nan", u'.', {}},       {"1e39", u'.', {}},     {"0x10", u'.', {}},
        {"5V", u'.', {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const NumberRead<float> v =
            ReadDecimal(QString::fromLatin1(c.text), PlatformSingle(c.point));
        EXPECT_EQ(v.value, c.value);
        if (!c.value) {
            EXPECT_EQ(v.error, QStringLiteral("'%1' is not a valid floating point value")
                                   .arg(QString::fromLatin1(c.text)));
        }
    }
}

TEST(NumberText, PlatformIntegerHoldsThirtyTwoBits) {
    const struct {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"127", 127},
        {" -3 ", -3},
        {"+5", 5},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"127.0", {}},
        {"", {}},
        {"1e2", {}},
        {"2147483648", {}},
        {"-2147483649", {}},
        {"99999999999999999999", {}},
        {"$7F", {}},
        {"0x7F", {}},
        {"+", {}},
        {"1 2", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const NumberRead<std::int64_t> v =
            ReadInteger(QString::fromLatin1(c.text), PlatformInteger());
        EXPECT_EQ(v.value, c.value);
        if (!c.value) {
            EXPECT_EQ(v.error, QStringLiteral("'%1' is not a valid integer value")
                                   .arg(QString::fromLatin1(c.text)));
        }
    }
}

// A box whose conversion holds 64 bits finds a longer integer out of range,
// not "no number": "99999999999999999999" is a number the user typed.
TEST(NumberText, RangeMessageNamesTheTrimmedTextAndTheRange) {
    IntegerRule rule;
    rule.min = 0;
    rule.max = 100;
    rule.notNumberMessage = QStringLiteral("占空比：“%1”不是整数，未发送");
    rule.outOfRangeMessage = QStringLiteral("占空比：%1 超出范围（%2 到 %3），未发送");
    const struct {
        const char* text;
        std::optional<std::int64_t> value;
        const char* error;
    } cases[] = {
        {" 100 ", 100, ""},
        {"0", 0, ""},
        {" 101", {}, "占空比：101 超出范围（0 到 100），未发送"},
        {"-1", {}, "占空比：-1 超出范围（0 到 100），未发送"},
        {"99999999999999999999", {}, "占空比：99999999999999999999 超出范围（0 到 100），未发送"},
        {"5%", {}, "占空比：“5%”不是整数，未发送"},
        // What the user typed is never read as a placeholder of the message.
        {"%2%3", {}, "占空比：“%2%3”不是整数，未发送"},
        {"", {}, "占空比：“”不是整数，未发送"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const NumberRead<std::int64_t> v = ReadInteger(QString::fromUtf8(c.text), rule);
        EXPECT_EQ(v.value, c.value);
        EXPECT_EQ(v.error, QString::fromUtf8(c.error));
    }
}

// The DC boxes: a text that is no integer is 0, a number outside the range
// is still refused; a fixed message names no value.
TEST(NumberText, NotNumberAsZeroStillChecksTheRange) {
    IntegerRule rule;
    rule.min = 5;
    rule.max = 10;
    rule.notNumber = NotNumber::Zero;
    rule.outOfRangeMessage = QStringLiteral("超出范围");
    EXPECT_EQ(ReadInteger(QStringLiteral("7"), rule).value, 7);
    EXPECT_EQ(ReadInteger(QStringLiteral("11"), rule).error, QStringLiteral("超出范围"));
    // 0 is outside 5..10 too: a box that means 0 by "abc" gets the range's message.
    EXPECT_EQ(ReadInteger(QStringLiteral("abc"), rule).error, QStringLiteral("超出范围"));
    rule.min = -5;
    for (const char* text : {"", "abc", "1.5", " "}) {
        SCOPED_TRACE(text);
        const NumberRead<std::int64_t> v = ReadInteger(QString::fromLatin1(text), rule);
        EXPECT_EQ(v.value, 0);
        EXPECT_TRUE(v.error.isEmpty());
    }
}

// The TVCC list: an empty box does nothing, but a blank one is a text that
// holds no number.
TEST(NumberText, EmptyBoxSkippedWithoutAMessage) {
    DecimalRule rule;
    rule.empty = EmptyBox::Skip;
    rule.notNumberMessage = QStringLiteral("“%1”不是数字");
    const NumberRead<float> empty = ReadDecimal(QString(), rule);
    EXPECT_FALSE(empty.value);
    EXPECT_TRUE(empty.error.isEmpty());
    EXPECT_EQ(ReadDecimal(QStringLiteral(" "), rule).error, QStringLiteral("“ ”不是数字"));
    EXPECT_EQ(ReadDecimal(QStringLiteral("3.3"), rule).value, 3.3f);
    EXPECT_EQ(ReadDecimal(QString(), PlatformSingle()).error,
              QStringLiteral("'' is not a valid floating point value"));
}

}  // namespace
}  // namespace vantrel::text
