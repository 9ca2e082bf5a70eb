// Reading the numbers typed into the output boxes. A text is an integer when
// it holds an optional sign and decimal digits, with blanks around allowed;
// digits beyond the 64-bit range still count as an integer (a huge one), so
// the callers refuse them as out of range instead of taking them for letters.
#pragma once

#include <cstdint>
#include <optional>

#include <QString>

namespace vantrel::outputs {

// The value, saturated to the 64-bit range; nothing when the text is not an
// integer.
std::optional<std::int64_t> ParseInteger(const QString& text);

// The value, or 0 when the text is not an integer (the DC edits' rule).
std::int64_t IntegerOrZero(const QString& text);

}  // namespace vantrel::outputs
