#include "outputs/dc_outputs.h"

#include <cmath>
#include <limits>

#include <QCoreApplication>

#include "registers/register_map.h"
#include "text/number_text.h"

namespace vantrel::outputs {
namespace {

OutputWrite IntegerWrite(std::uint16_t reg, const QString& text, const QString& what,
                         std::int64_t min, std::int64_t max) {
    text::IntegerRule rule;
    rule.min = min;
    rule.max = max;
    rule.notNumber = text::NotNumber::Zero;
    // The whole sentence is translated; the reader fills in the text and the
    // range ("%1" to "%3" of its own).
    rule.outOfRangeMessage =
        QCoreApplication::translate("Outputs", "%1%2 超出范围（%3 到 %4），未发送")
            .arg(what, QStringLiteral("%1"), QStringLiteral("%2"), QStringLiteral("%3"));
    const text::NumberRead<std::int64_t> v = text::ReadInteger(text, rule);
    if (!v.value) {
        return {std::nullopt, v.error};
    }
    return {RegisterWrite{reg, static_cast<std::uint16_t>(*v.value)}, {}};
}

}  // namespace

OutputWrite DcVoltageWrite(const QString& millivolts) {
    return IntegerWrite(
        reg::kDcVoltage, millivolts, QCoreApplication::translate("Outputs", "直流电压（mV）："),
        std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
}

OutputWrite DcCurrentWrite(const QString& microamperes) {
    return IntegerWrite(reg::kDcCurrent, microamperes,
                        QCoreApplication::translate("Outputs", "直流电流（uA）："), 0,
                        std::numeric_limits<std::uint16_t>::max());
}

OutputWrite TvccWrite(const QString& volts) {
    // Always "." as the decimal point: the list's items are written that way
    // whatever the PC's locale.
    text::DecimalRule rule;
    rule.empty = text::EmptyBox::Skip;
    rule.notNumberMessage =
        QCoreApplication::translate("Outputs", "TVCC输出电压（V）：“%1”不是数字，未发送");
    const text::NumberRead<float> typed = text::ReadDecimal(volts, rule);
    if (!typed.value) {
        return {std::nullopt, typed.error};
    }
    const float single = *typed.value;
    // The product is taken in double: in single precision 3.3 V would round
    // up to 3300 mV instead of the 3299 the instrument has always been sent.
    const double millivolts = std::trunc(static_cast<double>(single) * 1000.0);
    if (millivolts < 0 || millivolts > std::numeric_limits<std::uint16_t>::max()) {
        return {std::nullopt,
                QCoreApplication::translate("Outputs",
                                            "TVCC输出电压（V）：%1 超出范围（0 到 65.535），未发送")
                    .arg(volts)};
    }
    return {RegisterWrite{reg::kTvccVoltage, static_cast<std::uint16_t>(millivolts)}, {}};
}

}  // namespace vantrel::outputs
