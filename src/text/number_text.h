// Reading a number from a text box: one reader for every box of the program,
// with each box's rule spelled out where the box is read. A rule says what
// kind of number the box holds, the values it accepts, what a text that
// holds no number (or nothing at all) means, and the message for a text the
// box refuses.
//
// For example the instrument's port box of the network parameters:
//   IntegerRule port = PlatformInteger();
//   port.min = 100;
//   port.max = 65535;
//   port.outOfRangeMessage = QStringLiteral("本机端口号格式错误");
// "abc" is refused with the platform's "'abc' is not a valid integer value",
// "99" with "本机端口号格式错误", and " 8080 " gives 8080.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include <QString>

namespace vantrel::text {

// What a text that holds no number means, an empty box among them.
enum class NotNumber {
    Refuse,  // the rule's message, and no value
    Zero,    // the value 0, without a message
};

// What an empty box means.
enum class EmptyBox {
    AsNotNumber,  // whatever a text that holds no number means
    Skip,         // nothing happens: no value and no message
};

// An integer: an optional sign and decimal digits, blanks around them
// allowed; no decimal point, exponent, hexadecimal or digit groups.
struct IntegerRule {
    // The integers the conversion itself holds; a longer one is no number to
    // it. Digits beyond the 64-bit range are taken as the nearest 64-bit
    // value, so a box that holds 64 bits finds them out of range instead.
    std::int64_t holdsMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t holdsMax = std::numeric_limits<std::int64_t>::max();
    // The values the box accepts.
    std::int64_t min = std::numeric_limits<std::int64_t>::min();
    std::int64_t max = std::numeric_limits<std::int64_t>::max();
    NotNumber notNumber = NotNumber::Refuse;
    // "%1" is the text as typed.
    QString notNumberMessage;
    // "%1" is the text without the blanks around it, "%2" and "%3" the range.
    QString outOfRangeMessage;
};

// A decimal number with an optional exponent, blanks around it allowed, held
// as a single-precision float. Infinities, "nan" and values a float cannot
// hold are no number, so no box ever sends an infinity.
struct DecimalRule {
    // The system's decimal separator: with "." the text "10,0" is no number,
    // and with "," the text "10.0" is none either.
    QChar decimalPoint = u'.';
    EmptyBox empty = EmptyBox::AsNotNumber;
    // "%1" is the text as typed.
    QString notNumberMessage;
};

// The platform's integer conversion: 32 bits, and the conversion error the
// application shows for a text it cannot read.
IntegerRule PlatformInteger();
// The platform's conversion of a text to a single-precision float, with the
// system's decimal separator, and its conversion error.
DecimalRule PlatformSingle(QChar decimalPoint = u'.');

// The value, or the message that refuses the text (`error`); neither for an
// empty box the rule skips.
template <typename T>
struct NumberRead {
    std::optional<T> value;
    QString error;
};

NumberRead<std::int64_t> ReadInteger(const QString& text, const IntegerRule& rule);
NumberRead<float> ReadDecimal(const QString& text, const DecimalRule& rule);

}  // namespace vantrel::text
