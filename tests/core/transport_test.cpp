// The real transports and the wait between passes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <utility>
#include <vector>

#include "support/pty.h"
#include "transport/transport.h"
#include "transport/udp_transport.h"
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

// The waits of an idle loop: each lasts about its limit, none returns at
// once (the loop would spin), and a changed limit is taken at once.
TEST(PollWaiter, IdleWaitsEachLastAboutTheirLimit) {
    FakeClock clock;
    FakeUdp udp(clock);
    FakeSerial serial(clock);
    Wakeup wakeup;
    PollWaiter waiter(udp, serial, wakeup);
    const auto start = Steady::now();
    for (int i = 0; i < 20; ++i) {
        waiter.WaitForInput(5);
    }
    const auto twenty =
        std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start);
    EXPECT_GE(twenty.count(), 80);
    EXPECT_LT(twenty.count(), 2000);
    EXPECT_GE(TimeOf(waiter, 40).count(), 35);
    EXPECT_GE(TimeOf(waiter, 40).count(), 20);  // one period, less the moment between
}

TEST(PollWaiter, HungUpSerialPortDoesNotEndTheWait) {
    Pty pty;
    ASSERT_TRUE(pty.opened);
    const int port = open(pty.name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(port, 0);
    pty.CloseFarEnd();  // the cable is pulled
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

// A loopback socket of its own on `host` (host order), with its address.
struct Peer {
    explicit Peer(std::uint32_t host) : fd(socket(AF_INET, SOCK_DGRAM, 0)) {
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(host);
        socklen_t length = sizeof address;
        bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    }
    ~Peer() { close(fd); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    quint16 Port() const { return ntohs(address.sin_port); }
    bool SendTo(const sockaddr_in& to, std::uint8_t tag) const {
        return sendto(fd, &tag, 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 1;
    }
    int fd;
    sockaddr_in address{};
    bool bound = false;
};

sockaddr_in LoopbackAddressOf(const QtUdpPort& udp) {
    sockaddr_in to{};
    socklen_t length = sizeof to;
    getsockname(udp.Fd(), reinterpret_cast<sockaddr*>(&to), &length);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return to;
}

// Requests to the instrument take a socket of their own; datagrams from
// another port of its address, or from anyone else, still come in, and the
// instrument's own end a wait between passes.
TEST(QtUdpPort, AimedPortStillTakesEverySender) {
    QtUdpPort udp;
    const Peer instrument(INADDR_LOOPBACK);
    const Peer otherPort(INADDR_LOOPBACK);
    const Peer otherHost(0x7F000002);
    ASSERT_TRUE(instrument.bound && otherPort.bound && otherHost.bound);
    udp.Aim(QHostAddress(QHostAddress::LocalHost), instrument.Port());
    ASSERT_GE(udp.SecondFd(), 0);

    const std::uint8_t request[] = {1, 3, 0, 0, 0, 1};
    udp.SendTo(QHostAddress(QHostAddress::LocalHost), instrument.Port(), request, sizeof request);
    std::uint8_t got[16];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ASSERT_EQ(
        recvfrom(instrument.fd, got, sizeof got, 0, reinterpret_cast<sockaddr*>(&from), &length),
        static_cast<ssize_t>(sizeof request));
    const sockaddr_in to = LoopbackAddressOf(udp);
    EXPECT_EQ(from.sin_port, to.sin_port);  // replies come back to the one port

    FakeClock clock;
    FakeSerial serial(clock);
    Wakeup wakeup;
    PollWaiter waiter(udp, serial, wakeup);
    ASSERT_TRUE(instrument.SendTo(to, 1));
    EXPECT_LT(TimeOf(waiter, 5000).count(), 1000);
    ASSERT_TRUE(otherPort.SendTo(to, 2));
    ASSERT_TRUE(otherHost.SendTo(to, 3));

    std::vector<std::pair<std::uint8_t, std::uint32_t>> taken;
    for (int i = 0; i < 200 && taken.size() < 3; ++i) {
        std::uint32_t sender = 0;
        if (udp.ReceiveWait(got, sizeof got, &sender, 20) == 1) {
            taken.emplace_back(got[0], sender);
        }
    }
    std::sort(taken.begin(), taken.end());
    const std::vector<std::pair<std::uint8_t, std::uint32_t>> expected = {
        {1, INADDR_LOOPBACK}, {2, INADDR_LOOPBACK}, {3, 0x7F000002u}};
    EXPECT_EQ(taken, expected);

    // A broadcast address typed as the instrument's is no peer to connect
    // to; its requests take the first socket, as broadcasts do.
    udp.Aim(QHostAddress(QStringLiteral("127.255.255.255")), instrument.Port());
    EXPECT_EQ(udp.SecondFd(), -1);
    udp.Aim(QHostAddress(), 0);  // nowhere known: everything takes the first socket
    EXPECT_EQ(udp.SecondFd(), -1);
}

// A connected socket learns that a datagram found no one at the next send;
// that send must still go out, as over an unconnected socket.
TEST(QtUdpPort, PortUnreachableEarlierDoesNotFailTheNextSend) {
    QtUdpPort udp;
    // A port held, so that no other socket can take it, by a socket that
    // takes datagrams from elsewhere only: ours are answered "port
    // unreachable".
    const Peer holder(INADDR_LOOPBACK);
    ASSERT_TRUE(holder.bound);
    sockaddr_in elsewhere = holder.address;
    elsewhere.sin_addr.s_addr = htonl(0x7F000003);
    ASSERT_EQ(connect(holder.fd, reinterpret_cast<sockaddr*>(&elsewhere), sizeof elsewhere), 0);
    udp.Aim(QHostAddress(QHostAddress::LocalHost), holder.Port());
    ASSERT_GE(udp.SecondFd(), 0);
    const std::uint8_t request[] = {1, 3, 0, 0, 0, 1};
    // The kernel may hold an answer back when many are sent at once
    // machine-wide; a few tries see one.
    bool refused = false;
    for (int i = 0; i < 20 && !refused; ++i) {
        ASSERT_NO_THROW(udp.SendTo(QHostAddress(QHostAddress::LocalHost), holder.Port(), request,
                                   sizeof request));
        pollfd error{udp.SecondFd(), 0, 0};
        refused = poll(&error, 1, 200) == 1 && (error.revents & POLLERR) != 0;
    }
    ASSERT_TRUE(refused);
    EXPECT_NO_THROW(
        udp.SendTo(QHostAddress(QHostAddress::LocalHost), holder.Port(), request, sizeof request));
}

// Reads what the terminal's far end receives until `want` bytes came or
// nothing more comes for a second.
Bytes ReadFarEnd(int fd, std::size_t want) {
    Bytes got;
    std::uint8_t chunk[4096];
    pollfd p{fd, POLLIN, 0};
    while (got.size() < want && poll(&p, 1, 1000) == 1) {
        const ssize_t n = read(fd, chunk, std::min(sizeof chunk, want - got.size()));
        if (n <= 0) {
            break;
        }
        got.insert(got.end(), chunk, chunk + n);
    }
    return got;
}

// The port opened on a pseudo-terminal of its own.
class QtSerialPortOnPty : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.opened);
        SerialSettings settings;
        settings.portName = QString::fromLocal8Bit(pty.name);
        ASSERT_TRUE(port.Open(settings, nullptr));
    }

    Pty pty;
    QtSerialPort port;
};

// A frame the driver has no room for waits in the port's own buffer. One
// written after it goes out behind it, even once the driver has room again.
TEST_F(QtSerialPortOnPty, AFrameNeverOvertakesBytesWaitingForRoom) {
    // Fill the terminal until it takes nothing more, also once the kernel
    // has moved what it holds on towards the far end.
    const int filler = open(pty.name, O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const Bytes chunk(4096, 0xAA);
    std::size_t filled = 0;
    pollfd room{filler, POLLOUT, 0};
    for (int round = 0; round < 100; ++round) {
        for (ssize_t n = 1; n > 0;) {
            n = write(filler, chunk.data(), chunk.size());
            filled += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        if (poll(&room, 1, 50) == 0) {
            break;
        }
    }
    const bool full = poll(&room, 1, 0) == 0;
    close(filler);
    ASSERT_TRUE(full);

    const Bytes first(300, 0x01);
    const Bytes second(300, 0x02);
    port.Write(first.data(), first.size());
    EXPECT_EQ(ReadFarEnd(pty.master, filled), Bytes(filled, 0xAA));
    pollfd more{pty.master, POLLIN, 0};
    ASSERT_EQ(poll(&more, 1, 50), 0) << "the first frame found room after all";
    port.Write(second.data(), second.size());
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(ReadFarEnd(pty.master, both.size()), both);
}

// A frame longer than the driver takes in one write: what the first write
// left goes through the port's buffer, every byte once, and the next frame
// after it.
TEST_F(QtSerialPortOnPty, AFrameLongerThanTheDriverTakesGoesOutWholeAndOnce) {
    Bytes first(256 * 1024);
    for (std::size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<std::uint8_t>(i % 251);
    }
    const Bytes second(300, 0x02);
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    auto farEnd =
        std::async(std::launch::async, [&] { return ReadFarEnd(pty.master, both.size()); });
    port.Write(first.data(), first.size());
    port.Write(second.data(), second.size());
    const Bytes got = farEnd.get();
    EXPECT_EQ(got.size(), both.size());
    EXPECT_TRUE(got == both);
}

// A reply that already waited when a request went out answers an earlier
// request: it is counted stale and never taken for this request's reply,
// which is taken when it comes.
TEST(UdpTransport, ReplyWaitingBeforeTheRequestIsStaleNotItsAnswer) {
    QtUdpPort port;
    UdpTransport transport(port);
    const int peer = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(peer, 0);
    sockaddr_in peerAddress{};
    peerAddress.sin_family = AF_INET;
    peerAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&peerAddress), sizeof peerAddress), 0);
    socklen_t length = sizeof peerAddress;
    ASSERT_EQ(getsockname(peer, reinterpret_cast<sockaddr*>(&peerAddress), &length), 0);
    LinkSettings settings;
    settings.ipAddress = QStringLiteral("127.0.0.1");
    settings.portText = QString::number(ntohs(peerAddress.sin_port));
    transport.Configure(settings);
    sockaddr_in linkAddress{};
    length = sizeof linkAddress;
    ASSERT_EQ(getsockname(port.Fd(), reinterpret_cast<sockaddr*>(&linkAddress), &length), 0);
    linkAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto reply = [&](std::uint16_t value) {
        const Bytes ack = WithCrc({1, 6, 0x00, 0x81, 0x00, static_cast<std::uint8_t>(value)});
        ASSERT_EQ(sendto(peer, ack.data(), ack.size(), 0, reinterpret_cast<sockaddr*>(&linkAddress),
                         sizeof linkAddress),
                  static_cast<ssize_t>(ack.size()));
    };

    // The port tells what waited by the datagrams' arrival stamps once they
    // come stamped, and drains the input before a request until then: the
    // rule holds either way, and a few datagrams bring the stamps in.
    LinkState state;
    for (int i = 0; i < 50 && !port.StampsArrivals(); ++i) {
        reply(0);
        transport.Receive(state, false, 20);
    }
    reply(1);  // late, to a request before this one
    pollfd waiting[] = {{port.Fd(), POLLIN, 0}, {port.SecondFd(), POLLIN, 0}};
    ASSERT_EQ(poll(waiting, 2, 2000), 1);
    state.StaleReplies = 0;
    const bool drained = transport.Drain();
    const Bytes request = WithCrc({1, 6, 0x00, 0x81, 0x00, 2});
    transport.Send(request.data(), request.size());
    std::uint8_t got[16];
    ASSERT_EQ(recv(peer, got, sizeof got, 0), static_cast<ssize_t>(request.size()));
    reply(2);

    std::vector<Bytes> taken;
    for (int i = 0; i < 100 && taken.empty(); ++i) {
        if (transport.Receive(state, false, 20) == Arrival::Datagram) {
            taken.emplace_back(state.RxBuffer.begin(), state.RxBuffer.begin() + state.RxLength);
        }
    }
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0], request);  // the echo of this request's write
    EXPECT_EQ((drained ? 1u : 0u) + state.StaleReplies, 1u);
    close(peer);
}

// A port that stamps every datagram with the wall clock when it is queued,
// the wall clock being the steady one plus an offset the test steps.
class StampingPort final : public UdpPort {
  public:
    void SendTo(const QHostAddress&, quint16, const std::uint8_t*, std::size_t) override {}
    std::size_t Receive(std::uint8_t* buffer, std::size_t capacity,
                        std::uint32_t* senderIPv4) override {
        if (queued_.empty()) {
            return 0;
        }
        const auto [bytes, stamp] = queued_.front();
        queued_.pop_front();
        lastArrival_ = stamp;
        *senderIPv4 = 0x7F000001;
        const std::size_t n = std::min(capacity, bytes.size());
        std::copy_n(bytes.begin(), n, buffer);
        return n;
    }
    bool StampsArrivals() const override { return true; }
    std::int64_t StampNow() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   Steady::now().time_since_epoch())
                   .count() +
               wallOffset;
    }
    std::int64_t LastArrival() const override { return lastArrival_; }
    void Arrive(Bytes bytes) { queued_.emplace_back(std::move(bytes), StampNow()); }

    std::int64_t wallOffset = 0;

  private:
    std::deque<std::pair<Bytes, std::int64_t>> queued_;
    std::int64_t lastArrival_ = kUnknownArrival;
};

TEST(UdpTransport, ReplyThatWaitedIsStaleWhenTheWallClockWasSteppedBack) {
    StampingPort port;
    UdpTransport transport(port);
    LinkSettings settings;
    settings.ipAddress = QStringLiteral("127.0.0.1");
    settings.portText = QStringLiteral("502");
    transport.Configure(settings);
    LinkState state;
    const Bytes late = WithCrc({1, 6, 0x00, 0x81, 0x00, 1});
    transport.Drain();  // the first request: the clocks are paired

    // A late reply waits; then a time sync sets the wall clock a second back.
    transport.Drain();
    port.Arrive(late);
    port.wallOffset -= 1000000000;
    const bool drained = transport.Drain();
    const Arrival next = transport.Receive(state, false, 0);
    EXPECT_TRUE(drained || (next == Arrival::Discarded && state.StaleReplies == 1));
    EXPECT_NE(next, Arrival::Datagram) << "a reply that waited was taken for the next one's";
}

}  // namespace
}  // namespace vantrel::test
