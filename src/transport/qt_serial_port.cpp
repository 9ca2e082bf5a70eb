#include "transport/ports.h"

#include <QFile>
#include <QSerialPort>

#include <chrono>

#ifdef __unix__
#include <cerrno>

#include <unistd.h>
#endif

#include "transport/serial_access.h"

namespace vantrel {

QtSerialPort::QtSerialPort() : port_(std::make_unique<QSerialPort>()) {}

QtSerialPort::~QtSerialPort() = default;

bool QtSerialPort::IsOpen() const {
    return port_->isOpen();
}

bool QtSerialPort::Open(const SerialSettings& s, QString* error) {
    if (port_->isOpen()) {
        port_->close();
    }
    port_->setPortName(s.portName);
    port_->setBaudRate(s.baudRate);
    port_->setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits));
    port_->setParity(static_cast<QSerialPort::Parity>(s.parity));
    port_->setStopBits(static_cast<QSerialPort::StopBits>(s.stopBits));
    port_->setFlowControl(static_cast<QSerialPort::FlowControl>(s.flowControl));
    port_->setReadBufferSize(0);
    port_->clearError();
    lost_ = false;
    location_ =
        s.portName.startsWith(QLatin1Char('/')) ? s.portName : QStringLiteral("/dev/") + s.portName;
    nodeChecked_ = std::chrono::steady_clock::now();
    if (!port_->open(QIODevice::ReadWrite)) {
        if (error != nullptr) {
            *error = port_->error() == QSerialPort::PermissionError
                         ? SerialOpenErrorText(location_, port_->errorString())
                         : port_->errorString();
        }
        return false;
    }
    return true;
}

void QtSerialPort::CheckGone() {
    // A pulled cable shows as a failed read or write, and the device node
    // disappears; either ends the port.
    const QSerialPort::SerialPortError e = port_->error();
    if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError) {
        lost_ = true;
        return;
    }
#ifdef __unix__
    const auto now = std::chrono::steady_clock::now();
    if (now - nodeChecked_ >= std::chrono::milliseconds(kNodeCheckMs)) {
        nodeChecked_ = now;
        lost_ = ::access(QFile::encodeName(location_).constData(), F_OK) != 0;
    }
#endif
}

void QtSerialPort::Close() {
    if (port_->isOpen()) {
        port_->close();
    }
}

std::size_t QtSerialPort::Read(std::uint8_t* buffer, std::size_t capacity) {
    tookAll_ = false;
    if (!port_->isOpen()) {
        return 0;
    }
    // What a wait for a write took in first.
    if (port_->bytesAvailable() > 0) {
        return static_cast<std::size_t>(
            port_->read(reinterpret_cast<char*>(buffer), static_cast<qint64>(capacity)));
    }
#ifdef __unix__
    // No event loop runs on this thread: the descriptor is read directly, in
    // one call and without a zero-time wait first. It is non-blocking.
    const ssize_t n = ::read(static_cast<int>(port_->handle()), buffer, capacity);
    // A terminal hands over all it holds, up to the room given.
    tookAll_ = (n >= 0 && static_cast<std::size_t>(n) < capacity) || (n < 0 && errno == EAGAIN);
    if (n > 0) {
        return static_cast<std::size_t>(n);
    }
    // A pulled cable shows as EIO on the hung-up descriptor.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        lost_ = true;
        return 0;
    }
#else
    port_->waitForReadyRead(0);
    const qint64 n = port_->read(reinterpret_cast<char*>(buffer), static_cast<qint64>(capacity));
    if (n > 0) {
        return static_cast<std::size_t>(n);
    }
#endif
    CheckGone();
    return 0;
}

void QtSerialPort::Write(const std::uint8_t* bytes, std::size_t length) {
    if (!port_->isOpen()) {
        return;
    }
#ifdef __unix__
    // Unless earlier bytes still wait in the port's own buffer (they go
    // first), the frame is written to the non-blocking descriptor directly:
    // the buffered path copies it in and out again and frees its chunk,
    // a microsecond of every upgrade record. What the driver has no room
    // for, and a write that fails, take the buffered path, which waits for
    // room and reports the error as it always did.
    if (port_->bytesToWrite() == 0) {
        const ssize_t n = ::write(static_cast<int>(port_->handle()), bytes, length);
        if (n > 0) {
            bytes += n;
            length -= static_cast<std::size_t>(n);
        }
        if (length == 0) {
            return;
        }
    }
#endif
    port_->write(reinterpret_cast<const char*>(bytes), static_cast<qint64>(length));
    // Push the bytes out now; without an event loop nothing else would. A
    // driver with room takes them in one write, without a wait first.
    port_->flush();
    while (port_->bytesToWrite() > 0 && port_->waitForBytesWritten(100)) {
    }
}

SerialStatus QtSerialPort::Status() const {
    SerialStatus s;
    s.open = port_->isOpen();
    s.portName = port_->portName();
    s.baudRate = port_->baudRate();
    s.parity = static_cast<int>(port_->parity());
    return s;
}

int QtSerialPort::Fd() const {
    return port_->isOpen() ? static_cast<int>(port_->handle()) : -1;
}

}  // namespace vantrel
