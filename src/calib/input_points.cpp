/*
 * Finds a calibration point by its button name and turns a press into an action. The box text is
 * converted first, so a bad one returns before a log line or write exists. Otherwise x and y are
 * logged to three decimals but written as whole floats.
 */
#include "calib/input_points.h"

#include <QCoreApplication>

#include "frame/modbus_frame.h"
#include "text/number_text.h"

namespace vantrel::calib {

const InputPoint* FindInputPoint(QStringView button) {
    for (const InputPoint& p : kInputPoints) {
        if (button == QLatin1String(p.button)) {
            return &p;
        }
    }
    return nullptr;
}

CalibAction PressInputPoint(const InputPoint& point, const readings::AdcValues& adc,
                            const QString& boxText, QChar decimalPoint) {
    const float x = adc[static_cast<std::size_t>(point.input)];
    const text::NumberRead<float> y =
        text::ReadDecimal(boxText, text::PlatformSingle(decimalPoint));
    if (!y.value) {
        return Refused(y.error);
    }
    CalibAction a;
    a.log << QCoreApplication::translate("Calib", point.logLabel) +
                 QString::asprintf(": x%d=%0.3f, y%d=%0.3f", point.point, static_cast<double>(x),
                                   point.point, static_cast<double>(*y.value));
    const auto xw = frame::FloatToWords(x);
    const auto yw = frame::FloatToWords(*y.value);
    // Four words from reg: Button1 fills 0xC004 and 0xC005 with x, 0xC006 and 0xC007 with y.
    a.write = MultipleWrite(point.reg, {xw[0], xw[1], yw[0], yw[1]});
    return a;
}

}  // namespace vantrel::calib
