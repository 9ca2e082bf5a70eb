/*
 * Turns port numbers into the platform's device names and back, and words the status line of the
 * port. The index base, pattern and name format are chosen together for each platform, so the two
 * conversions undo each other from number 1 up: 3 becomes /dev/ttyACM2 or COM3, and either reads
 * back as 3.
 */
#include "settings/serial_port.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace vantrel::settings {
namespace {

#ifdef Q_OS_WIN
constexpr int kFirstDeviceIndex = 1;
const QString kPortPattern = QStringLiteral("^COM(\\d+)$");
QString NumberedName(int index) {
    return QStringLiteral("COM%1").arg(index);
}
#else
constexpr int kFirstDeviceIndex = 0;
const QString kPortPattern = QStringLiteral("^/dev/ttyACM(\\d+)$");
QString NumberedName(int index) {
    return QStringLiteral("/dev/ttyACM%1").arg(index);
}
#endif

// QSerialPort::Parity
constexpr int kNoParity = 0;
constexpr int kEvenParity = 2;
constexpr int kOddParity = 3;

}  // namespace

QString SerialPortName(int portNo, const QString& typedPath) {
    if (!typedPath.trimmed().isEmpty()) {
        return typedPath.trimmed();
    }
    const int index = portNo - 1 + kFirstDeviceIndex;
    // A negative index becomes 0: outside Windows portNo 0 gives -1 and so names /dev/ttyACM0.
    return NumberedName(index < 0 ? 0 : index);
}

std::optional<int> SerialPortNumber(const QString& portName) {
    static const QRegularExpression pattern(kPortPattern);
    const QRegularExpressionMatch m = pattern.match(portName.trimmed());
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const int index = m.captured(1).toInt(&ok);
    // The pattern takes digits of any length; a number too large for int fails here.
    if (!ok) {
        return std::nullopt;
    }
    return index + 1 - kFirstDeviceIndex;
}

QString ParityName(int parity) {
    switch (parity) {
        case kNoParity:
            return QCoreApplication::translate("Settings", "无校验");
        case kOddParity:
            return QCoreApplication::translate("Settings", "奇校验");
        case kEvenParity:
            return QCoreApplication::translate("Settings", "偶校验");
        default:
            return {};
    }
}

QString SerialStatusText(bool open, const QString& portName, qint32 baudRate, int parity) {
    const QString text = open ? QCoreApplication::translate(
                                    "Settings", "当前串口已打开:%1 波特率: %2   奇偶校验: %3")
                              : QCoreApplication::translate(
                                    "Settings", "当前串口已关闭:%1 波特率: %2   奇偶校验: %3");
    // One call fills all three places, so a "%2" inside a typed path is not taken for a place to
    // fill.
    return text.arg(portName, QString::number(baudRate), ParityName(parity));
}

}  // namespace vantrel::settings
