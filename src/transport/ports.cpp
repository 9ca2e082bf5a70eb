#include "transport/ports.h"

#include <QFile>
#include <QNetworkProxy>
#include <QSerialPort>
#include <QThread>
#include <QUdpSocket>

#include <cerrno>
#include <cstring>
#include <string>

#ifdef __unix__
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <linux/net_tstamp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#endif

#include "transport/serial_access.h"

namespace vantrel {

QtUdpPort::QtUdpPort() : socket_(std::make_unique<QUdpSocket>()) {
    // The instrument is on the local network: datagrams go to it directly,
    // whatever proxy the desktop is set up with.
    socket_->setProxy(QNetworkProxy::NoProxy);
    socket_->bind(QHostAddress::AnyIPv4, 0);
    fd_ = static_cast<int>(socket_->socketDescriptor());
#ifdef __unix__
    // The kernel stamps every datagram as it arrives: a reply that waited
    // before a request is told by its stamp when it is read. Software
    // stamps only, and none made up at the read for a datagram that came
    // unstamped (as those just after this are, while the kernel turns
    // stamping on): the port vouches for its stamps once one has come.
    const int flags = SOF_TIMESTAMPING_RX_SOFTWARE | SOF_TIMESTAMPING_SOFTWARE;
    stamping_ = fd_ >= 0 && setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPING, &flags, sizeof flags) == 0;
    // Shared only after the bind: a socket asking for an ephemeral port
    // with sharing on could otherwise be given this one.
    const int on = 1;
    portShared_ = fd_ >= 0 && setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) == 0;
#endif
}

QtUdpPort::~QtUdpPort() {
    CloseDirect();
}

void QtUdpPort::CloseDirect() {
#ifdef __unix__
    if (direct_ >= 0) {
        ::close(direct_);
    }
#endif
    direct_ = -1;
    directAddress_ = 0;
    directPort_ = 0;
    otherFirst_ = false;
}

// Requests go out on a second socket, bound to the same port and connected
// to the instrument: a connected socket sends without a route lookup per
// datagram, and its replies are handed to it without one. Whatever else
// comes to the port (from another port of the instrument's address, scan
// answers, strays) still reaches the first socket, so both are read and
// every datagram's sender is judged as before.
void QtUdpPort::Aim(const QHostAddress& address, quint16 port) {
#ifdef __unix__
    bool ipv4 = false;
    const std::uint32_t to = address.toIPv4Address(&ipv4);
    if (direct_ >= 0 && ipv4 && to == directAddress_ && port == directPort_) {
        return;
    }
    CloseDirect();
    if (!ipv4 || to == 0 || port == 0 || !portShared_) {
        return;
    }
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    const int on = 1;
    const int flags = SOF_TIMESTAMPING_RX_SOFTWARE | SOF_TIMESTAMPING_SOFTWARE;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(to);
    // No broadcast permission: an address that is one is refused here, and
    // its datagrams take the first socket as broadcasts do.
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
        (stamping_ && setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPING, &flags, sizeof flags) != 0) ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        ::close(fd);
        return;
    }
    direct_ = fd;
    directAddress_ = to;
    directPort_ = port;
    directWaitMs_ = -1;
#else
    (void)address;
    (void)port;
#endif
}

void QtUdpPort::SendTo(const QHostAddress& address, quint16 port, const std::uint8_t* bytes,
                       std::size_t length) {
#ifdef __unix__
    // The socket's own descriptor, without the socket engine's bookkeeping:
    // this is the hot path of every capture.
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const std::uint32_t ipv4 = address.toIPv4Address();
        ssize_t sent = -1;
        if (direct_ >= 0 && ipv4 == directAddress_ && port == directPort_) {
            // A connected socket reports an earlier datagram's "port
            // unreachable" at the next send, which then did not go out;
            // the unconnected one never did, and the link must not either.
            for (int i = 0; i < 3 && sent < 0; ++i) {
                sent = ::send(direct_, bytes, length, 0);
                if (sent < 0 && errno != ECONNREFUSED) {
                    break;
                }
            }
        } else {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            to.sin_addr.s_addr = htonl(ipv4);
            sent = ::sendto(fd_, bytes, length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        if (sent != static_cast<ssize_t>(length)) {
            throw LinkError(std::string("UDP send failed: ") + std::strerror(errno));
        }
        return;
    }
#endif
    const qint64 sent = socket_->writeDatagram(reinterpret_cast<const char*>(bytes),
                                               static_cast<qint64>(length), address, port);
    if (sent != static_cast<qint64>(length)) {
        throw LinkError(socket_->errorString().toStdString());
    }
}

#ifdef __unix__
bool QtUdpPort::CanWait() const {
    return true;
}

namespace {

// A blocking receive with a time-out waits for the reply in the one call.
void SetWait(int fd, int maxMs) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    timeval timeout{0, maxMs * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

}  // namespace

std::size_t QtUdpPort::ReceiveWait(std::uint8_t* buffer, std::size_t capacity,
                                   std::uint32_t* senderIPv4, int maxMs) {
    if (direct_ < 0) {
        if (maxMs != waitMs_) {
            SetWait(fd_, maxMs);  // the socket engine made it non-blocking
            waitMs_ = maxMs;
        }
        return ReceiveFlags(fd_, buffer, capacity, senderIPv4, 0);
    }
    // The instrument's replies come to direct_, and the wait is there.
    // What comes to the first socket meanwhile is taken when the wait ends,
    // and while it keeps coming (scan answers) before the next wait.
    if (otherFirst_) {
        if (const std::size_t n = ReceiveFlags(fd_, buffer, capacity, senderIPv4, MSG_DONTWAIT)) {
            return n;
        }
    }
    if (maxMs != directWaitMs_) {
        SetWait(direct_, maxMs);
        directWaitMs_ = maxMs;
    }
    if (const std::size_t n = ReceiveFlags(direct_, buffer, capacity, senderIPv4, 0)) {
        return n;
    }
    const std::size_t n = ReceiveFlags(fd_, buffer, capacity, senderIPv4, MSG_DONTWAIT);
    otherFirst_ = n > 0;
    return n;
}

std::size_t QtUdpPort::Receive(std::uint8_t* buffer, std::size_t capacity,
                               std::uint32_t* senderIPv4) {
    if (direct_ >= 0) {
        if (const std::size_t n =
                ReceiveFlags(direct_, buffer, capacity, senderIPv4, MSG_DONTWAIT)) {
            return n;
        }
    }
    return ReceiveFlags(fd_, buffer, capacity, senderIPv4, MSG_DONTWAIT);
}

std::size_t QtUdpPort::ReceiveFlags(int fd, std::uint8_t* buffer, std::size_t capacity,
                                    std::uint32_t* senderIPv4, int flags) {
    sockaddr_in from{};
    iovec data{buffer, capacity};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(scm_timestamping))];
    msghdr message{};
    // The connected socket's datagrams all come from where it is connected.
    const bool direct = fd == direct_;
    message.msg_name = direct ? nullptr : &from;
    message.msg_namelen = direct ? 0 : sizeof from;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd, &message, flags);
    if (n <= 0) {
        return 0;
    }
    *senderIPv4 = direct ? directAddress_ : ntohl(from.sin_addr.s_addr);
    lastArrival_ = kUnknownArrival;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPING) {
            scm_timestamping at{};
            std::memcpy(&at, CMSG_DATA(c), sizeof at);
            if (at.ts[0].tv_sec != 0 || at.ts[0].tv_nsec != 0) {
                lastArrival_ = std::int64_t{at.ts[0].tv_sec} * 1000000000 + at.ts[0].tv_nsec;
            }
        }
    }
    vouched_ = stamping_ && lastArrival_ != kUnknownArrival;
    return static_cast<std::size_t>(n);
}

// The stamps are on the real-time clock, the only one the kernel offers
// for them.
std::int64_t QtUdpPort::StampNow() const {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}
#else
std::int64_t QtUdpPort::StampNow() const {
    return 0;
}

bool QtUdpPort::CanWait() const {
    return false;
}

std::size_t QtUdpPort::ReceiveWait(std::uint8_t* buffer, std::size_t capacity,
                                   std::uint32_t* senderIPv4, int) {
    return Receive(buffer, capacity, senderIPv4);
}

std::size_t QtUdpPort::Receive(std::uint8_t* buffer, std::size_t capacity,
                               std::uint32_t* senderIPv4) {
    if (!socket_->hasPendingDatagrams()) {
        return 0;
    }
    QHostAddress sender;
    const qint64 n = socket_->readDatagram(reinterpret_cast<char*>(buffer),
                                           static_cast<qint64>(capacity), &sender, nullptr);
    bool ipv4 = false;
    const quint32 address = sender.toIPv4Address(&ipv4);
    *senderIPv4 = ipv4 ? address : 0;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}
#endif

int QtUdpPort::Fd() const {
    return fd_;
}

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

#ifdef __unix__
PollWaiter::~PollWaiter() {
    if (ticks_ >= 0) {
        close(ticks_);
    }
}

int PollWaiter::Ticks(int maxMs) {
    if (maxMs != tickMs_) {
        tickMs_ = maxMs;
        if (ticks_ < 0) {
            ticks_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        }
        const timespec period{maxMs / 1000, (maxMs % 1000) * 1000000L};
        const itimerspec every{period, period};
        if (ticks_ >= 0 && timerfd_settime(ticks_, 0, &every, nullptr) != 0) {
            close(ticks_);
            ticks_ = -1;
        }
    }
    return ticks_;
}

void PollWaiter::WaitForInput(int maxMs) {
    // The wait ends at the latest at the next tick of a timer that keeps
    // running, not at a time-out that every poll() arms and cancels: on a
    // virtual machine each of those reprograms the processor's timer, which
    // cost the upgrade over the serial port some microseconds a record.
    const int ticks = maxMs > 0 ? Ticks(maxMs) : -1;
    const int timeout = ticks >= 0 ? -1 : maxMs;
    pollfd fds[5];
    nfds_t n = 0;
    for (const int fd : {datagrams_ ? udp_.Fd() : -1, datagrams_ ? udp_.SecondFd() : -1,
                         serial_.Fd(), wakeup_.Fd(), ticks}) {
        if (fd >= 0) {
            fds[n++] = pollfd{fd, POLLIN, 0};
        }
    }
    // A descriptor that has hung up (a USB cable pulled out while the port is
    // open) stays ready for good. Without it in a second wait an idle pass
    // still sleeps instead of spinning.
    bool woken = false;
    bool ticked = false;
    if (poll(fds, n, timeout) > 0) {
        nfds_t live = 0;
        bool input = false;
        for (nfds_t i = 0; i < n; ++i) {
            if ((fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                continue;
            }
            const bool in = (fds[i].revents & POLLIN) != 0;
            input = input || in;
            woken = woken || (fds[i].fd == wakeup_.Fd() && in);
            ticked = ticked || (fds[i].fd == ticks && in);
            fds[live++] = pollfd{fds[i].fd, POLLIN, 0};
        }
        if (!input && live < n && poll(fds, live, timeout) > 0) {
            woken = true;  // whatever woke it, the pipe may hold a byte
            ticked = ticks >= 0;
        }
    }
    // Only a signalled pipe needs emptying; the reply path saves the call.
    if (woken) {
        wakeup_.Drain();
    }
    // Reading the count starts the next period.
    if (ticked) {
        std::uint64_t expired = 0;
        [[maybe_unused]] const auto got = read(ticks, &expired, sizeof expired);
    }
}
#else
PollWaiter::~PollWaiter() = default;

void PollWaiter::WaitForInput(int maxMs) {
    (void)udp_;
    (void)serial_;
    (void)wakeup_;
    QThread::msleep(static_cast<unsigned long>(maxMs));
}
#endif

}  // namespace vantrel
