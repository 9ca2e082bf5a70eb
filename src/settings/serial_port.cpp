#include "settings/serial_port.h"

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
    if (!ok) {
        return std::nullopt;
    }
    return index + 1 - kFirstDeviceIndex;
}

QString ParityName(int parity) {
    switch (parity) {
        case kNoParity:
            return QStringLiteral("无校验");
        case kOddParity:
            return QStringLiteral("奇校验");
        case kEvenParity:
            return QStringLiteral("偶校验");
        default:
            return {};
    }
}

QString SerialStatusText(bool open, const QString& portName, qint32 baudRate, int parity) {
    return (open ? QStringLiteral("当前串口已打开:") : QStringLiteral("当前串口已关闭:")) +
           portName + QStringLiteral(" 波特率: ") + QString::number(baudRate) +
           QStringLiteral("   奇偶校验: ") + ParityName(parity);
}

}  // namespace vantrel::settings
