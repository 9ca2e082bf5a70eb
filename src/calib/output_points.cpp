/*
 * Maps button names to entries of kOutputs and turns presses into actions that hold one register
 * write or a refusal. A set button sends one raw 16-bit value; a write button gathers all points
 * of its output into one block. Each value is checked before it is narrowed, and an action with a
 * write is built only after the last check.
 */
#include "calib/output_points.h"

#include <cmath>
#include <limits>

#include <QCoreApplication>

#include "frame/modbus_frame.h"
#include "text/number_text.h"

namespace vantrel::calib {
namespace {

// `message` names the output, the point, its text and the range, in this order.
QString OutOfRange(const char* message, const OutputCalib& output, const QString& what,
                   const QString& text, int low, int high) {
    // The three texts fill %1 to %3 in one pass; low then takes %4 and high %5, the lowest marks
    // left each time.
    return QCoreApplication::translate("Calib", message)
        .arg(QCoreApplication::translate("Calib", output.name), what, text.trimmed())
        .arg(low)
        .arg(high);
}

}  // namespace

SetButton FindSetButton(QStringView button) {
    for (const OutputCalib& o : kOutputs) {
        // Stops at pointCount because the entries after it have null names: TVCC fills 2 of its 4.
        for (int i = 0; i < o.pointCount; ++i) {
            if (button == QLatin1String(o.points[i].setButton)) {
                return {&o, &o.points[i]};
            }
        }
    }
    return {};
}

const OutputCalib* FindWriteButton(QStringView button) {
    for (const OutputCalib& o : kOutputs) {
        if (button == QLatin1String(o.writeButton)) {
            return &o;
        }
    }
    return nullptr;
}

CalibAction PressSetButton(const OutputCalib& output, const OutputPoint& point,
                           const QString& xText) {
    // Read as 64 bits, so that 70000 or -1 arrives whole and meets the range test instead of
    // wrapping in the cast.
    const text::NumberRead<std::int64_t> x = text::ReadInteger(xText, text::PlatformInteger());
    if (!x.value) {
        return Refused(x.error);
    }
    constexpr int kHigh = std::numeric_limits<std::uint16_t>::max();
    if (*x.value < 0 || *x.value > kHigh) {
        return Refused(OutOfRange(
            QT_TRANSLATE_NOOP("Calib", "%1 %2 = %3 超出16位范围 (%4..%5)，未发送"), output,
            QCoreApplication::translate("Calib", point.caption), xText, 0, kHigh));
    }
    CalibAction a;
    a.write = SingleWrite(output.rawReg, static_cast<std::uint16_t>(*x.value), point.setMode);
    return a;
}

CalibAction PressWriteButton(const OutputCalib& output, const BoxText& text, QChar decimalPoint) {
    std::vector<std::uint16_t> words;
    for (int i = 0; i < output.pointCount; ++i) {
        const OutputPoint& p = output.points[i];
        // X before Y within each point fixes the order of the words in the table and which bad box
        // is reported first.
        const std::pair<const char*, QChar> boxes[] = {{p.xBox, u'X'}, {p.yBox, u'Y'}};
        for (const auto& [box, axis] : boxes) {
            const QString t = text(box);
            const text::NumberRead<float> v =
                text::ReadDecimal(t, text::PlatformSingle(decimalPoint));
            if (!v.value) {
                return Refused(v.error);
            }
            // A float takes two words, a short one: TVCC's 2 points and a DAC output's 4 points
            // both come to 8 words.
            if (output.encoding == OutputEncoding::Floats) {
                const auto halves = frame::FloatToWords(*v.value);
                words.insert(words.end(), halves.begin(), halves.end());
                continue;
            }
            // Truncated toward zero; checked before the conversion, which
            // is undefined for values an int cannot hold.
            const double whole = std::trunc(static_cast<double>(*v.value));
            constexpr int kLow = std::numeric_limits<std::int16_t>::min();
            constexpr int kHigh = std::numeric_limits<std::int16_t>::max();
            // The truncated value is what counts: 32767.9 passes as 32767, while 32768 is refused.
            if (whole < kLow || whole > kHigh) {
                return Refused(OutOfRange(
                    QT_TRANSLATE_NOOP("Calib", "%1 %2 = %3 超出16位范围 (%4..%5)，未写入"), output,
                    QString(axis) + QString::number(i + 1), t, kLow, kHigh));
            }
            // The step through int16_t keeps the sign bits: -2.7 was truncated to -2 and is stored
            // as 0xFFFE.
            words.push_back(static_cast<std::uint16_t>(static_cast<std::int16_t>(whole)));
        }
    }
    CalibAction a;
    a.write = MultipleWrite(output.calibReg, std::move(words));
    return a;
}

}  // namespace vantrel::calib
