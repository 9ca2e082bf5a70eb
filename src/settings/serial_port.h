// The serial (USB virtual) port as the settings know it: a port number, as
// app.ini has always stored it, or a typed path for ports no number names
// (pseudo-terminals, unusual device names).
#pragma once

#include <optional>

#include <QString>

namespace vantrel::settings {

// The port a number names: "COM<n>" on Windows, "/dev/ttyACM<n-1>" elsewhere
// (number 1 is the first port, as on Windows). A typed path wins.
QString SerialPortName(int portNo, const QString& typedPath);
// The number that names `portName`, when one does.
std::optional<int> SerialPortNumber(const QString& portName);

// "打开/关闭" status line of the serial-port group: state, port, baud rate
// and parity (QSerialPort::Parity values; mark and space have no name).
QString SerialStatusText(bool open, const QString& portName, qint32 baudRate, int parity);
QString ParityName(int parity);

}  // namespace vantrel::settings
