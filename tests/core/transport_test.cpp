// The real transports and the wait between passes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "fakes.h"
#include "link/transport.h"
#include "link/wakeup.h"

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

TEST(QtUdpPort, RefusedDatagramIsALinkError) {
    QtUdpPort udp;
    const Bytes tooLong(70000, 0);  // no UDP datagram holds this
    EXPECT_THROW(
        udp.SendTo(QHostAddress(QHostAddress::LocalHost), 33110, tooLong.data(), tooLong.size()),
        LinkError);
}

}  // namespace
}  // namespace vantrel::test
