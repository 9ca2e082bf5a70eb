// The two transport backends on their own, over the ports' fakes: which
// datagrams the UDP backend hands on, the sends it refuses, and the serial
// backend's handling of a port that went away.
#include <gtest/gtest.h>

#include "loop_harness.h"
#include "transport/serial_transport.h"
#include "transport/udp_transport.h"

namespace vantrel::test {
namespace {

LinkSettings Network(const QString& address) {
    LinkSettings s;
    s.commInterface = 0;
    s.ipAddress = address;
    s.portText = QStringLiteral("30010");
    s.broadcastAddress = QStringLiteral("127.255.255.255");
    return s;
}

TEST(UdpTransport, HandsOnTheInstrumentsDatagramsAndDuringAScanEveryones) {
    struct Case {
        const char* what;
        const char* sender;
        std::size_t length;
        bool anySender;
        Arrival arrival;
    };
    const Case cases[] = {
        {"the instrument", "127.0.0.5", 8, false, Arrival::Datagram},
        {"another sender", "127.0.0.6", 8, false, Arrival::Discarded},
        {"another sender during a scan", "127.0.0.6", 53, true, Arrival::Datagram},
        {"one that fills the buffer, maybe cut", "127.0.0.5", kRxBufferSize, false,
         Arrival::Discarded},
        {"a sender without an IPv4 address", "::1", 8, true, Arrival::Datagram},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        FakeUdp port(clock);
        UdpTransport udp(port);
        udp.Configure(Network(QStringLiteral("127.0.0.5")));
        LinkState state;
        EXPECT_EQ(udp.Receive(state, c.anySender, 0), Arrival::Nothing) << c.what;
        port.Deliver(Bytes(c.length, 0x01), QHostAddress(QString::fromLatin1(c.sender)));
        EXPECT_EQ(udp.Receive(state, c.anySender, 0), c.arrival) << c.what;
        EXPECT_EQ(state.RxLength, c.arrival == Arrival::Datagram ? c.length : 0u) << c.what;
    }
}

TEST(UdpTransport, SendsThatCannotGoOutAreLinkErrors) {
    FakeClock clock;
    FakeUdp port(clock);
    UdpTransport udp(port);
    const std::uint8_t frame[] = {1, 6, 0, 1, 0, 1, 0, 0};
    // No snapshot yet: no port number.
    EXPECT_THROW(udp.Broadcast(frame, sizeof frame), LinkError);
    LinkSettings s = Network(QStringLiteral("vantrel.invalid"));
    udp.Configure(s);
    EXPECT_THROW(udp.Send(frame, sizeof frame), LinkError);
    s.broadcastAddress = QStringLiteral("everyone");
    udp.Configure(s);
    EXPECT_THROW(udp.Broadcast(frame, sizeof frame), LinkError);
    EXPECT_TRUE(port.sent.empty());
    s.addressLookupPending = true;
    udp.Configure(s);
    EXPECT_EQ(udp.State(), Readiness::Resolving);
}

// The sequencer hears of a pulled cable before the window does, so that a
// batch upgrade's own line comes before the port's.
TEST(SerialTransport, LossIsToldBeforeItIsReportedAndMendedByTendOnly) {
    FakeClock clock;
    FakeSerial port(clock);
    RecordingEvents events;
    std::size_t reportsAtLoss = 99;
    SerialTransport serial(port, clock, events,
                           [&] { reportsAtLoss = events.serialStates.size(); });
    SerialSettings device;
    device.portName = QStringLiteral("/dev/ttyACM0");
    serial.OpenAsked(device);
    ASSERT_EQ(serial.State(), Readiness::Ready);
    LinkState state;
    port.lost = true;
    EXPECT_EQ(serial.Receive(state, false, 0), Arrival::Lost);
    EXPECT_EQ(reportsAtLoss, 1u);  // the open only
    EXPECT_EQ(serial.State(), Readiness::Closed);
    ASSERT_EQ(events.serialStates.size(), 2u);
    EXPECT_TRUE(events.serialStates[1].lost);

    // The batch upgrade's re-open takes the configured port, which is none.
    EXPECT_FALSE(serial.Reopen());
    EXPECT_EQ(events.serialStates.size(), 2u);
    clock.Advance(SerialTransport::kReconnectMs);
    serial.Tend();
    EXPECT_EQ(serial.State(), Readiness::Ready);
    EXPECT_EQ(port.name, device.portName);
    EXPECT_EQ(
        events.LinesOf(LogTarget::Main),
        (std::vector<QString>{QStringLiteral("串口已断开"), QStringLiteral("串口已重新连接")}));
}

// An item the interface list does not have takes the network, as anything
// but "2-USB" always has.
TEST(CommLoopBackends, AnItemOutsideTheListTakesTheNetwork) {
    for (const int item : {-1, 3}) {
        LoopHarness h;
        h.Change([item](LinkSettings& s) { s.commInterface = item; });
        h.serial.open = true;
        h.inbox.QueueWriteRegister(reg::kDcVoltage, 7);
        ASSERT_TRUE(h.RunUntil([&] { return !h.events.tasks.empty(); })) << item;
        EXPECT_EQ(h.udp.sent.size(), 1u) << item;
        EXPECT_TRUE(h.serial.writes.empty()) << item;
    }
}

// Only the network's rows have their answers come as datagrams.
TEST(CommLoopBackends, TheWaitWatchesDatagramsOnlyWhileTheNetworkIsChosen) {
    LoopHarness h;
    h.Run(1);
    EXPECT_TRUE(h.waiter.datagrams);
    h.Change([](LinkSettings& s) { s.commInterface = 2; });
    h.Run(1);
    EXPECT_FALSE(h.waiter.datagrams);
    h.Change([](LinkSettings& s) { s.commInterface = 1; });
    h.Run(1);
    EXPECT_TRUE(h.waiter.datagrams);
}

// With the network chosen the open serial port is still read, for its
// text: a cable pulled then is found, reported and mended as always.
TEST(CommLoopBackends, PortLostWhileTheNetworkIsChosenIsOpenedAgain) {
    LoopHarness h;
    SerialSettings device;
    device.portName = QStringLiteral("/dev/ttyACM1");
    h.inbox.RequestSerialOpen(device);
    h.Run(1);
    ASSERT_TRUE(h.serial.open);
    h.serial.lost = true;
    h.Run(1);
    EXPECT_FALSE(h.serial.open);
    EXPECT_TRUE(h.events.serialStates.back().lost);
    h.clock.Advance(SerialTransport::kReconnectMs);
    ASSERT_TRUE(h.RunUntil([&] { return h.serial.open; }, 10));
    h.serial.Deliver({'o', 'k', '\n'});
    h.Run(2);
    EXPECT_EQ(h.events.serialLines, std::vector<QString>{QStringLiteral("ok")});
}

}  // namespace
}  // namespace vantrel::test
