/*
 * Turns typed text into a number in two stages: a strict parser decides whether the text is a
 * number at all, then the box's rule decides what the result means. ReadInteger and ReadDecimal
 * return either a value or a filled-in message, except for a skipped empty box, which gives
 * neither. The Platform functions supply starting rules that callers narrow for their own box.
 */
#include "text/number_text.h"

#include <cmath>

#include <QRegularExpression>

namespace vantrel::text {
namespace {

// The integer the text holds, saturated to the 64-bit range; nothing when
// the text is not an integer.
std::optional<std::int64_t> ParseInteger(const QString& text) {
    const QString t = text.trimmed();
    qsizetype digitsFrom = 0;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
        digitsFrom = 1;
    }
    // Catches both an empty text and a lone sign, which the digit loop would let through.
    if (t.size() == digitsFrom) {
        return std::nullopt;
    }
    // With everything but digits ruled out here, the conversion below can fail for one reason
    // only, a value beyond 64 bits.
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
    // The sign picks the end to saturate to: "-99999999999999999999" gives the lowest 64-bit
    // value.
    return t.startsWith(QLatin1Char('-')) ? std::numeric_limits<std::int64_t>::min()
                                          : std::numeric_limits<std::int64_t>::max();
}

std::optional<float> ParseSingle(const QString& text, QChar decimalPoint) {
    QString t = text.trimmed();
    if (decimalPoint != u'.') {
        // Must come before the replacement, or "10.0" would pass where the separator is a comma;
        // "10,0" becomes "10.0" for the pattern.
        if (t.contains(u'.')) {
            return std::nullopt;
        }
        t.replace(decimalPoint, u'.');
    }
    static const QRegularExpression number(
        QStringLiteral(R"(\A[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\z)"));
    if (!number.match(t).hasMatch()) {
        return std::nullopt;
    }
    const double d = t.toDouble();
    // Checked while still a double: "1e39" is finite there but above the largest float, about
    // 3.4e38, and narrowing it would not give a usable value.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return static_cast<float>(d);
}

// The message with its placeholders filled, the last first, so that what
// the text put in for "%1" is never read as a placeholder. A message may
// leave any of them out ("本机端口号格式错误" names no value).
QString Fill(QString message, const QString& p1, const QString& p2 = {}, const QString& p3 = {}) {
    message.replace(QStringLiteral("%3"), p3);
    message.replace(QStringLiteral("%2"), p2);
    message.replace(QStringLiteral("%1"), p1);
    return message;
}

}  // namespace

IntegerRule PlatformInteger() {
    // min and max stay at the full 64-bit range and outOfRangeMessage stays empty, so a caller
    // that narrows the range sets the message too.
    IntegerRule rule;
    rule.holdsMin = std::numeric_limits<std::int32_t>::min();
    rule.holdsMax = std::numeric_limits<std::int32_t>::max();
    rule.notNumberMessage = QStringLiteral("'%1' is not a valid integer value");
    return rule;
}

DecimalRule PlatformSingle(QChar decimalPoint) {
    DecimalRule rule;
    rule.decimalPoint = decimalPoint;
    rule.notNumberMessage = QStringLiteral("'%1' is not a valid floating point value");
    return rule;
}

NumberRead<std::int64_t> ReadInteger(const QString& text, const IntegerRule& rule) {
    std::optional<std::int64_t> v = ParseInteger(text);
    // Outside the held range counts as not a number, so with PlatformInteger "5000000000" gets
    // notNumberMessage, not the range message.
    if (v && (*v < rule.holdsMin || *v > rule.holdsMax)) {
        v.reset();
    }
    if (!v) {
        if (rule.notNumber == NotNumber::Zero) {
            // The substituted 0 still goes through the range check, so a box with min 1 refuses
            // "abc" with its range message.
            v = 0;
        } else {
            return {std::nullopt, Fill(rule.notNumberMessage, text)};
        }
    }
    if (*v < rule.min || *v > rule.max) {
        return {std::nullopt, Fill(rule.outOfRangeMessage, text.trimmed(),
                                   QString::number(rule.min), QString::number(rule.max))};
    }
    return {v, {}};
}

NumberRead<float> ReadDecimal(const QString& text, const DecimalRule& rule) {
    // Tests the text untrimmed: a box holding only blanks is not skipped but refused as no number.
    if (text.isEmpty() && rule.empty == EmptyBox::Skip) {
        return {};
    }
    const std::optional<float> v = ParseSingle(text, rule.decimalPoint);
    if (!v) {
        return {std::nullopt, Fill(rule.notNumberMessage, text)};
    }
    return {v, {}};
}

}  // namespace vantrel::text
