// The real transports and the wait between passes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "transport/transport.h"
#include "transport/wakeup.h"
#include "transport_fakes.h"

namespace vantrel::test {
namespace {

using Steady = std::chrono::steady_clock;

std::chrono::milliseconds TimeOf(InputWaiter& waiter, int maxMs) {
    const auto start = Steady::now();
    waiter.WaitForInput(maxMs);
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start);
}

TEST(PollWaiter, WakeSignalEndsTheWaitAndIsConsumed) {
    FakeClock clock;
    FakeUdp udp(clock);
    FakeSerial serial(clock);
    Wakeup wakeup;
    PollWaiter waiter(udp, serial, wakeup);
    wakeup.Signal();
    wakeup.Signal();
    EXPECT_LT(TimeOf(waiter, 5000).count(), 1000);
    EXPECT_GE(TimeOf(waiter, 20).count(), 15);
}

TEST(PollWaiter, HungUpSerialPortDoesNotEndTheWait) {
    termios raw{};
    cfmakeraw(&raw);
    int master = -1;
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, &raw, nullptr), 0);
    const int port = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(port, 0);
    close(master);  // the cable is pulled
    pollfd p{port, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 0), 1);  // ready for good

    FakeClock clock;
    FakeUdp udp(clock);
    FakeSerial serial(clock);
    serial.fd = port;
    Wakeup wakeup;
    PollWaiter waiter(udp, serial, wakeup);
    EXPECT_GE(TimeOf(waiter, 20).count(), 15);
    close(port);
    close(slave);
}

// A datagram nobody reads (an answer to a broadcast while requests take the
// serial port) must not end every wait: the loop would spin.
TEST(PollWaiter, DatagramEndsTheWaitOnlyWhileDatagramsAreWatched) {
    QtUdpPort udp;
    FakeClock clock;
    FakeSerial serial(clock);
    Wakeup wakeup;
    PollWaiter waiter(udp, serial, wakeup);
    const int peer = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(peer, 0);
    sockaddr_in to{};
    socklen_t length = sizeof to;
    ASSERT_EQ(getsockname(udp.Fd(), reinterpret_cast<sockaddr*>(&to), &length), 0);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::uint8_t answer[] = {1, 6, 0, 1};
    ASSERT_EQ(sendto(peer, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(sizeof answer));
    EXPECT_LT(TimeOf(waiter, 5000).count(), 1000);
    waiter.WatchDatagrams(false);
    EXPECT_GE(TimeOf(waiter, 20).count(), 15);
    waiter.WatchDatagrams(true);
    EXPECT_LT(TimeOf(waiter, 5000).count(), 1000);
    close(peer);
}

TEST(QtUdpPort, RefusedDatagramIsALinkError) {
    QtUdpPort udp;
    const Bytes tooLong(70000, 0);  // no UDP datagram holds this
    EXPECT_THROW(
        udp.SendTo(QHostAddress(QHostAddress::LocalHost), 33110, tooLong.data(), tooLong.size()),
        LinkError);
}

TEST(QtUdpPort, SenderComesAsItsIPv4Number) {
    QtUdpPort udp;
    sockaddr_in to{};
    socklen_t length = sizeof to;
    ASSERT_EQ(getsockname(udp.Fd(), reinterpret_cast<sockaddr*>(&to), &length), 0);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A second loopback address, so that the sender cannot be taken for
    // the address the datagram went to.
    const int peer = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(peer, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000002);
    ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    const std::uint8_t hello[] = {1, 2, 3, 4, 5};
    ASSERT_EQ(sendto(peer, hello, sizeof hello, 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(sizeof hello));

    std::uint8_t buffer[4] = {};
    std::uint32_t sender = 0;
    std::size_t n = 0;
    for (int i = 0; i < 100 && n == 0; ++i) {
        n = udp.ReceiveWait(buffer, sizeof buffer, &sender, 20);
    }
    EXPECT_EQ(n, sizeof buffer);  // cut to the room given
    EXPECT_EQ(sender, 0x7F000002u);
    EXPECT_EQ(buffer[3], 4);
    EXPECT_EQ(udp.Receive(buffer, sizeof buffer, &sender), 0u);
    close(peer);
}

quint16 LocalPort(int fd) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length), 0);
    return ntohs(a.sin_port);
}

// A loopback socket bound to `address`, port chosen by the system.
int BoundPeer(std::uint32_t address) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
}

void SendFrom(int fd, quint16 toPort) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(toPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::uint8_t hello[] = {1, 2, 3};
    EXPECT_EQ(sendto(fd, hello, sizeof hello, 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(sizeof hello));
}

// Waits up to a second for a datagram; its sender, or 0 for none.
std::uint32_t SenderOfNext(QtUdpPort& udp) {
    std::uint8_t buffer[16] = {};
    std::uint32_t sender = 0;
    for (int i = 0; i < 50; ++i) {
        if (udp.ReceiveWait(buffer, sizeof buffer, &sender, 20) > 0) {
            return sender;
        }
    }
    return 0;
}

// Sending to the instrument keeps the socket to it; a broadcast opens it to
// every sender again, as a device scan's answers need.
TEST(QtUdpPort, AfterABroadcastEverySenderIsHeardAgain) {
    QtUdpPort udp;
    const int instrument = BoundPeer(INADDR_LOOPBACK);
    const int other = BoundPeer(0x7F000002);
    const std::uint8_t request[] = {1, 3, 0, 8};
    udp.SendTo(QHostAddress(QHostAddress::LocalHost), LocalPort(instrument), request,
               sizeof request);
    SendFrom(other, LocalPort(udp.Fd()));
    SendFrom(instrument, LocalPort(udp.Fd()));
    EXPECT_EQ(SenderOfNext(udp), std::uint32_t{INADDR_LOOPBACK});

    udp.BroadcastTo(QHostAddress(QStringLiteral("127.255.255.255")), LocalPort(instrument), request,
                    sizeof request);
    SendFrom(other, LocalPort(udp.Fd()));
    EXPECT_EQ(SenderOfNext(udp), 0x7F000002u);
    close(instrument);
    close(other);
}

// A datagram to a port nobody listens on comes back as an error on the
// socket; neither the next send nor the next receive fails for it.
TEST(QtUdpPort, DatagramThatFoundNobodyFailsNoLaterCall) {
    QtUdpPort udp;
    const int gone = BoundPeer(INADDR_LOOPBACK);
    const quint16 goneport = LocalPort(gone);
    close(gone);
    const std::uint8_t request[] = {1, 3, 0, 8};
    const QHostAddress local(QHostAddress::LocalHost);
    udp.SendTo(local, goneport, request, sizeof request);
    pollfd p{udp.Fd(), POLLERR, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);  // the refusal has come back
    EXPECT_NO_THROW(udp.SendTo(local, goneport, request, sizeof request));
    ASSERT_EQ(poll(&p, 1, 1000), 1);  // and again

    // The instrument is back on another port; the refusal still waits.
    const int instrument = BoundPeer(INADDR_LOOPBACK);
    EXPECT_NO_THROW(udp.SendTo(local, LocalPort(instrument), request, sizeof request));
    SendFrom(instrument, LocalPort(udp.Fd()));
    EXPECT_EQ(SenderOfNext(udp), std::uint32_t{INADDR_LOOPBACK});
    close(instrument);
}

}  // namespace
}  // namespace vantrel::test
