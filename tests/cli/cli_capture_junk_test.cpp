// vantrel-cli capture on a network that carries junk datagrams among the
// instrument's replies: bytes that are no frame, a bad CRC, a frame of
// another address, a length no request can have. Junk is no reply, so it
// costs no capture.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "cli_process.h"
#include "frame/modbus_frame.h"
#include "loopback_udp.h"

namespace {

using namespace vantrel::cli_test;
using Bytes = std::vector<std::uint8_t>;

Bytes WithCrc(Bytes b) {
    const std::uint16_t crc = vantrel::frame::ModbusCrc16(b.data(), b.size());
    b.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    b.push_back(static_cast<std::uint8_t>(crc >> 8));
    return b;
}

// Junk of kind `n` (cycling through four kinds), made from the reply it
// goes with.
Bytes Junk(int n, const Bytes& reply) {
    switch (n % 4) {
        case 0:
            return {0x55, 0xAA, 0x00, 0x13, 0x37};
        case 1: {
            Bytes b = reply;
            b.back() ^= 0xFF;  // the CRC spoiled
            return b;
        }
        case 2: {
            Bytes b(reply.begin(), reply.end() - 2);
            b[0] = 0x07;  // another address
            return WithCrc(b);
        }
        default:
            // A 03H frame with a valid CRC, longer than its byte count says.
            return WithCrc({0x01, 0x03, 0x02, 0x00, 0x01, 0x00, 0x02});
    }
}

// A loopback relay between the command line and the simulator that sends a
// junk datagram just before and another just after every `period`-th reply.
class JunkRelay {
  public:
    JunkRelay(quint16 simPort, int period) : simPort_(simPort), period_(period) {
        client_ = BoundLoopback(0);
        upstream_ = BoundLoopback(0);
        if (client_ >= 0 && upstream_ >= 0) {
            thread_ = std::thread([this] { Relay(); });
        }
    }
    ~JunkRelay() {
        stop_.store(true);
        if (thread_.joinable()) {
            thread_.join();
        }
        for (const int fd : {client_, upstream_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    JunkRelay(const JunkRelay&) = delete;
    JunkRelay& operator=(const JunkRelay&) = delete;

    bool Running() const { return thread_.joinable(); }
    quint16 Port() const { return BoundPort(client_); }
    int JunkSent() const { return junk_.load(); }

  private:
    void Relay() {
        const sockaddr_in sim = Loopback(simPort_);
        sockaddr_in cli{};
        bool haveClient = false;
        int replies = 0;
        std::vector<std::uint8_t> buffer(65536);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!stop_.load() && std::chrono::steady_clock::now() < end) {
            pollfd fds[2] = {{client_, POLLIN, 0}, {upstream_, POLLIN, 0}};
            if (::poll(fds, 2, 50) <= 0) {
                continue;
            }
            if ((fds[0].revents & POLLIN) != 0) {
                socklen_t len = sizeof cli;
                const ssize_t n = ::recvfrom(client_, buffer.data(), buffer.size(), 0,
                                             reinterpret_cast<sockaddr*>(&cli), &len);
                haveClient = haveClient || n >= 0;
                if (n > 0) {
                    ::sendto(upstream_, buffer.data(), static_cast<std::size_t>(n), 0,
                             reinterpret_cast<const sockaddr*>(&sim), sizeof sim);
                }
            }
            if ((fds[1].revents & POLLIN) != 0) {
                const ssize_t n = ::recv(upstream_, buffer.data(), buffer.size(), 0);
                if (n <= 2 || !haveClient) {
                    continue;
                }
                const Bytes reply(buffer.begin(), buffer.begin() + n);
                const bool spoiled = ++replies % period_ == 0;
                if (spoiled) {
                    ToClient(cli, Junk(junk_.fetch_add(1), reply));
                }
                ToClient(cli, reply);
                if (spoiled) {
                    ToClient(cli, Junk(junk_.fetch_add(1), reply));
                }
            }
        }
    }
    void ToClient(const sockaddr_in& cli, const Bytes& b) {
        ::sendto(client_, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&cli),
                 sizeof cli);
    }

    quint16 simPort_;
    int period_;
    int client_ = -1;
    int upstream_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> junk_{0};
    std::thread thread_;
};

// Junk around every fifth reply, so every capture of 1K (eleven replies)
// meets some: all 20 captures are still made, none given up.
TEST(CliOverUdp, JunkAmongTheRepliesCostsNoCapture) {
    Sim sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--udp"), Udp(0)}));
    const JunkRelay relay(static_cast<quint16>(sim.UdpPort()), 5);
    ASSERT_TRUE(relay.Running());
    const CliRun r = RunCli({QStringLiteral("--udp"), Udp(relay.Port()), QStringLiteral("capture"),
                             QStringLiteral("--count"), QStringLiteral("20")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.Lines().value(0), QStringLiteral("captures: 20")) << r.out.toStdString();
    EXPECT_GE(relay.JunkSent(), 80);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
