#include "link/transport.h"

#include <QNetworkProxy>
#include <QSerialPort>
#include <QUdpSocket>
#include <QThread>

#ifdef __unix__
#include <poll.h>
#endif

namespace vantrel {

QtUdpPort::QtUdpPort() : socket_(std::make_unique<QUdpSocket>()) {
    // The instrument is on the local network: datagrams go to it directly,
    // whatever proxy the desktop is set up with.
    socket_->setProxy(QNetworkProxy::NoProxy);
    socket_->bind(QHostAddress::AnyIPv4, 0);
}

QtUdpPort::~QtUdpPort() = default;

void QtUdpPort::SendTo(const QHostAddress& address, quint16 port, const std::uint8_t* bytes,
                       std::size_t length) {
    const qint64 sent = socket_->writeDatagram(reinterpret_cast<const char*>(bytes),
                                               static_cast<qint64>(length), address, port);
    if (sent != static_cast<qint64>(length)) {
        throw LinkError(socket_->errorString().toStdString());
    }
}

std::size_t QtUdpPort::Receive(std::uint8_t* buffer, std::size_t capacity, QHostAddress* sender) {
    if (!socket_->hasPendingDatagrams()) {
        return 0;
    }
    const qint64 n = socket_->readDatagram(reinterpret_cast<char*>(buffer),
                                           static_cast<qint64>(capacity), sender, nullptr);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

int QtUdpPort::Fd() const { return static_cast<int>(socket_->socketDescriptor()); }

QtSerialPort::QtSerialPort() : port_(std::make_unique<QSerialPort>()) {}

QtSerialPort::~QtSerialPort() = default;

bool QtSerialPort::IsOpen() const { return port_->isOpen(); }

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
    if (!port_->open(QIODevice::ReadWrite)) {
        if (error != nullptr) {
            *error = port_->errorString();
        }
        return false;
    }
    return true;
}

void QtSerialPort::Close() {
    if (port_->isOpen()) {
        port_->close();
    }
}

std::size_t QtSerialPort::Read(std::uint8_t* buffer, std::size_t capacity) {
    if (!port_->isOpen()) {
        return 0;
    }
    // No event loop runs on this thread: let the port take what the driver holds.
    if (port_->bytesAvailable() == 0) {
        port_->waitForReadyRead(0);
    }
    const qint64 n = port_->read(reinterpret_cast<char*>(buffer), static_cast<qint64>(capacity));
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void QtSerialPort::Write(const std::uint8_t* bytes, std::size_t length) {
    if (!port_->isOpen()) {
        return;
    }
    port_->write(reinterpret_cast<const char*>(bytes), static_cast<qint64>(length));
    // Push the bytes out now; without an event loop nothing else would.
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

int QtSerialPort::Fd() const { return port_->isOpen() ? static_cast<int>(port_->handle()) : -1; }

void PollWaiter::WaitForInput(int maxMs) {
#ifdef __unix__
    pollfd fds[3];
    nfds_t n = 0;
    for (const int fd : {udp_.Fd(), serial_.Fd(), wakeup_.Fd()}) {
        if (fd >= 0) {
            fds[n++] = pollfd{fd, POLLIN, 0};
        }
    }
    // A descriptor that has hung up (a USB cable pulled out while the port is
    // open) stays ready for good. Without it in a second wait an idle pass
    // still sleeps instead of spinning.
    if (poll(fds, n, maxMs) > 0) {
        nfds_t live = 0;
        bool input = false;
        for (nfds_t i = 0; i < n; ++i) {
            if ((fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                continue;
            }
            input = input || (fds[i].revents & POLLIN) != 0;
            fds[live++] = pollfd{fds[i].fd, POLLIN, 0};
        }
        if (!input && live < n) {
            poll(fds, live, maxMs);
        }
    }
    wakeup_.Drain();
#else
    (void)udp_;
    (void)serial_;
    (void)wakeup_;
    QThread::msleep(static_cast<unsigned long>(maxMs));
#endif
}

}  // namespace vantrel
