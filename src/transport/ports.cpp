#include "transport/ports.h"

#include <QNetworkProxy>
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
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#endif

namespace vantrel {

#ifdef __unix__
namespace {

// Software stamps of each datagram's arrival, taken by the kernel.
bool Stamp(int fd) {
    const int flags = SOF_TIMESTAMPING_RX_SOFTWARE | SOF_TIMESTAMPING_SOFTWARE;
    return setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPING, &flags, sizeof flags) == 0;
}

// Lets a second socket of this user bind the same port.
bool SharePort(int fd) {
    const int on = 1;
    return setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) == 0;
}

}  // namespace
#endif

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
    stamping_ = fd_ >= 0 && Stamp(fd_);
    // Shared only after the bind: a socket asking for an ephemeral port
    // with sharing on could otherwise be given this one.
    portShared_ = fd_ >= 0 && SharePort(fd_);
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
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(to);
    // No broadcast permission: an address that is one is refused here, and
    // its datagrams take the first socket as broadcasts do.
    if (!SharePort(fd) || (stamping_ && !Stamp(fd)) ||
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

}  // namespace vantrel
