// In-memory stand-ins for the clock, the platform's ports under the two
// transports (a datagram socket, a serial device) and the wait between
// passes, so the communication loop can be driven pass by pass with
// deterministic time.
#pragma once

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QHostAddress>
#include <QString>

#include "link/clock.h"
#include "link/link_settings.h"
#include "reports/link_events.h"
#include "support/frames.h"
#include "transport/ports.h"
#include "transport/transport.h"
#include "transport/wakeup.h"

namespace vantrel::test {

class FakeClock final : public Clock {
  public:
    explicit FakeClock(Tick start = 1000) : now(start) {}
    Tick TickNow() const override { return now; }
    void Advance(Tick ms) { now += ms; }
    Tick now;
};

struct Datagram {
    QHostAddress address;
    quint16 port = 0;
    Bytes bytes;
    Tick at = 0;  // when it was sent
};

class FakeUdp final : public UdpPort {
  public:
    explicit FakeUdp(const FakeClock& clock) : clock_(clock) {}

    void SendTo(const QHostAddress& address, quint16 port, const std::uint8_t* bytes,
                std::size_t length) override {
        sent.push_back({address, port, Bytes(bytes, bytes + length), clock_.now});
        if (onSend) {
            onSend(sent.back());
        }
    }
    std::size_t Receive(std::uint8_t* buffer, std::size_t capacity,
                        std::uint32_t* senderIPv4) override {
        if (failReceive) {
            throw LinkError("receive failed");
        }
        if (incoming.empty() || incoming.front().at > clock_.now) {
            return 0;
        }
        const Incoming in = incoming.front();
        incoming.pop_front();
        const std::size_t n = std::min(capacity, in.bytes.size());
        std::copy_n(in.bytes.begin(), n, buffer);
        bool ipv4 = false;
        const quint32 address = in.sender.toIPv4Address(&ipv4);
        *senderIPv4 = ipv4 ? address : 0;
        return n;
    }
    // Makes a datagram from `sender` readable `delayMs` from now.
    void Deliver(Bytes bytes, const QHostAddress& sender, Tick delayMs = 0) {
        incoming.push_back({std::move(bytes), sender, clock_.now + delayMs});
    }
    // When the next datagram becomes readable, if one is on its way.
    std::optional<Tick> NextArrival() const {
        return incoming.empty() ? std::nullopt : std::optional<Tick>(incoming.front().at);
    }

    std::vector<Datagram> sent;
    std::function<void(const Datagram&)> onSend;
    bool failReceive = false;

  private:
    struct Incoming {
        Bytes bytes;
        QHostAddress sender;
        Tick at;
    };
    const FakeClock& clock_;
    std::deque<Incoming> incoming;
};

class FakeSerial final : public SerialPort {
  public:
    explicit FakeSerial(const FakeClock& clock) : clock_(clock) {}

    bool IsOpen() const override { return open; }
    bool Open(const SerialSettings& settings, QString* error) override {
        ++openAttempts;
        if (failOpens > 0) {
            --failOpens;
            if (error != nullptr) {
                *error = QStringLiteral("No such file or directory");
            }
            return false;
        }
        open = true;
        lost = false;
        name = settings.portName;
        return true;
    }
    void Close() override { open = false; }
    bool Lost() const override { return open && lost; }
    // One queued chunk per read (what the driver had buffered), cut to `capacity`.
    std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override {
        ++reads;
        if (!open || lost || chunks.empty() || chunks.front().at > clock_.now) {
            return 0;
        }
        Chunk& c = chunks.front();
        const std::size_t n = std::min(capacity, c.bytes.size());
        std::copy_n(c.bytes.begin(), n, buffer);
        c.bytes.erase(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(n));
        if (c.bytes.empty()) {
            chunks.pop_front();
        }
        return n;
    }
    void Write(const std::uint8_t* bytes, std::size_t length) override {
        writes.emplace_back(bytes, bytes + length);
        if (onWrite) {
            onWrite(writes.back());
        }
    }
    bool TookAll() const override { return chunks.empty() || chunks.front().at > clock_.now; }
    int Fd() const override { return fd; }
    SerialStatus Status() const override {
        SerialStatus s;
        s.open = open;
        s.portName = name;
        s.baudRate = 2000000;
        return s;
    }
    // Makes `bytes` readable `delayMs` from now, as one read.
    void Deliver(Bytes bytes, Tick delayMs = 0) {
        chunks.push_back({std::move(bytes), clock_.now + delayMs});
    }
    // When the next read finds bytes, if any are on their way.
    std::optional<Tick> NextArrival() const {
        if (!open || lost || chunks.empty()) {
            return std::nullopt;
        }
        return chunks.front().at;
    }

    bool open = false;
    int fd = -1;  // what the waiter polls
    int failOpens = 0;
    int openAttempts = 0;
    int reads = 0;
    bool lost = false;  // the device went away: reads fail until it is opened again
    QString name;
    std::vector<Bytes> writes;
    std::function<void(const Bytes&)> onWrite;

  private:
    struct Chunk {
        Bytes bytes;
        Tick at;
    };
    const FakeClock& clock_;
    std::deque<Chunk> chunks;
};

// Waiting costs fake time only. As poll() would, a wait ends when input
// arrives (a datagram while datagrams are watched, the serial port's bytes,
// the wake-up signalled), else at its limit: the clock moves on to then.
class FakeWaiter final : public InputWaiter {
  public:
    FakeWaiter(FakeClock& clock, const FakeUdp& udp, const FakeSerial& serial, Wakeup& wakeup)
        : clock_(clock), udp_(udp), serial_(serial), wakeup_(wakeup) {}
    void WaitForInput(int maxMs) override {
        ++waits;
        pollfd signalled{wakeup_.Fd(), POLLIN, 0};
        if (poll(&signalled, 1, 0) > 0) {
            wakeup_.Drain();
            return;
        }
        Tick wait = static_cast<Tick>(maxMs);
        for (const std::optional<Tick> at :
             {datagrams ? udp_.NextArrival() : std::nullopt, serial_.NextArrival()}) {
            if (at) {
                wait = std::min(wait, *at > clock_.now ? *at - clock_.now : Tick{0});
            }
        }
        clock_.Advance(wait);
    }
    void WatchDatagrams(bool on) override { datagrams = on; }
    int waits = 0;
    bool datagrams = true;

  private:
    FakeClock& clock_;
    const FakeUdp& udp_;
    const FakeSerial& serial_;
    Wakeup& wakeup_;
};

}  // namespace vantrel::test
