/*
 * Each function trims the box text, lets a regular expression decide whether its form is allowed,
 * and only then converts it and checks the range before narrowing. A failure comes back as an
 * error quoting the text as typed, untrimmed.
 */
#include "calib/calib_text.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace vantrel::calib {

Converted<float> ToSingle(const QString& text, QChar decimalPoint) {
    const QString error = QStringLiteral("'%1' is not a valid floating point value").arg(text);
    QString t = text.trimmed();
    if (decimalPoint != u'.') {
        // With a comma as separator, "1.5" must be refused here: after the replacement below it
        // would look the same as "1,5".
        if (t.contains(u'.')) {
            return {std::nullopt, error};
        }
        t.replace(decimalPoint, u'.');
    }
    static const QRegularExpression number(
        QStringLiteral(R"(\A[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\z)"));
    if (!number.match(t).hasMatch()) {
        return {std::nullopt, error};
    }
    const double d = t.toDouble();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
        return {std::nullopt, error};
    }
    return {static_cast<float>(d), {}};
}

Converted<std::int32_t> ToInteger(const QString& text) {
    static const QRegularExpression number(QStringLiteral(R"(\A[+-]?\d+\z)"));
    const QString t = text.trimmed();
    bool ok = false;
    // ok stays false when the pattern fails, so the test below covers bad form and 64-bit overflow
    // alike.
    const qlonglong v = number.match(t).hasMatch() ? t.toLongLong(&ok) : 0;
    if (!ok || v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max()) {
        return {std::nullopt, QStringLiteral("'%1' is not a valid integer value").arg(text)};
    }
    return {static_cast<std::int32_t>(v), {}};
}

}  // namespace vantrel::calib
