// The texts of the calibration boxes as numbers, with the conversion error
// the window shows for a text that is not one.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace vantrel::calib {

template <typename T>
struct Converted {
    std::optional<T> value;
    QString error;  // set when there is no value
};

// A decimal number with an optional exponent, blanks around it allowed.
// `decimalPoint` is the system's separator: with "." the text "10,0" is no
// number. Values a single-precision float cannot hold (and "inf", "nan")
// are refused, so no box ever writes an infinity into the instrument.
Converted<float> ToSingle(const QString& text, QChar decimalPoint = u'.');

// A signed decimal integer of at most 32 bits.
Converted<std::int32_t> ToInteger(const QString& text);

}  // namespace vantrel::calib
