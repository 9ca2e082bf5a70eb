/*
 * Checks every character before converting, so a conversion that then fails can only mean too many
 * digits.
 */
#include "outputs/integer_text.h"

#include <limits>

namespace vantrel::outputs {

std::optional<std::int64_t> ParseInteger(const QString& text) {
    const QString t = text.trimmed();
    qsizetype digitsFrom = 0;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
        digitsFrom = 1;
    }
    // A lone sign ends here too: "-" has size 1 and digitsFrom 1.
    if (t.size() == digitsFrom) {
        return std::nullopt;
    }
    for (qsizetype i = digitsFrom; i < t.size(); ++i) {
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qlonglong value = t.toLongLong(&ok, 10);
    if (ok) {
        return std::int64_t{value};
    }
    // Only overflow is left, so the sign picks the end: "-99999999999999999999" gives the minimum.
    return t.startsWith(QLatin1Char('-')) ? std::numeric_limits<std::int64_t>::min()
                                          : std::numeric_limits<std::int64_t>::max();
}

std::int64_t IntegerOrZero(const QString& text) {
    return ParseInteger(text).value_or(0);
}

}  // namespace vantrel::outputs
