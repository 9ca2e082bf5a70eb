// In-memory stand-ins for the clock, the transports and the program, and a
// small instrument that answers requests, so the communication loop can be
// driven pass by pass with deterministic time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <ostream>
#include <utility>
#include <vector>

#include <QHostAddress>
#include <QString>

#include "frame/modbus_frame.h"
#include "link/clock.h"
#include "link/comm_loop.h"
#include "link/link_settings.h"
#include "registers/register_map.h"
#include "reports/link_events.h"
#include "scope/wave_buffers.h"
#include "sequencer/capture_hand_over.h"
#include "sequencer/link_inbox.h"
#include "support/frames.h"
#include "transport/transport.h"
#include "upgrade/upgrade_machine.h"

namespace vantrel::test {

// ---- the test instrument's samples -------------------------------------------

// Sample i of a channel's capture, as the test instrument produces it:
// distinct for every channel and index, exact in single precision.
inline float SampleValue(int channel, std::size_t index) {
    return static_cast<float>(channel == 0 ? 1 : -1) * static_cast<float>(index % 65536) * 0.25f +
           static_cast<float>(index / 65536);
}

// Data of wave block `block` of `channel`, `registers` registers long.
inline Bytes WaveData(int channel, std::uint16_t block, std::uint16_t registers) {
    Bytes d;
    for (std::size_t i = 0; i < registers / 2u; ++i) {
        PutFloat(d, SampleValue(channel, std::size_t{block} * 256 + i));
    }
    return d;
}

// ---- clock and transports -------------------------------------------------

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

// Waiting costs fake time only: every wait moves the clock on by its limit.
class FakeWaiter final : public InputWaiter {
  public:
    explicit FakeWaiter(FakeClock& clock) : clock_(clock) {}
    void WaitForInput(int maxMs) override {
        ++waits;
        clock_.Advance(static_cast<Tick>(maxMs));
    }
    int waits = 0;

  private:
    FakeClock& clock_;
};

// ---- the program's side -----------------------------------------------------

// Records every report. Thread-safe, so the real link thread can report into
// it; tests that read it while the link runs hold `mutex`.
class RecordingEvents : public LinkEvents {
  public:
    struct Log {
        LogTarget target;
        QString text;
    };
    struct Ack {
        std::uint8_t function;
        std::uint16_t reg;
        std::uint16_t value;
    };
    struct Read {
        std::uint16_t reg;
        Bytes data;
    };

    void Report(const LinkReport& report) override {
        // A capture's callback runs outside the lock: it may read the fake.
        if (std::holds_alternative<report::CaptureReady>(report)) {
            {
                std::lock_guard lock(mutex);
                ++captures;
            }
            if (onCapture) {
                onCapture();
            }
            return;
        }
        std::lock_guard lock(mutex);
        TakeReport(
            report,
            [&](const report::LogLine& r) {
                logs.push_back({r.target, r.text});
            },
            [&](const report::SerialLine& r) { serialLines.push_back(r.text); },
            [&](const report::GpioMeterBlock& r) { gpioBlocks.push_back(r.block); },
            [&](const report::AdcBlock& r) { adcBlocks.push_back(r.values); },
            [&](const report::CalibBlock& r) { calibBlocks.push_back(r.block); },
            [&](const report::DeviceFound& r) { devices.emplace_back(r.record, r.index); },
            [&](const report::RegistersRead& r) {
                reads.push_back({r.reg, Bytes(r.data.begin(), r.data.end())});
            },
            [&](const report::WriteAcknowledged& r) {
                acks.push_back({r.function, r.reg, r.value});
            },
            [&](const report::ExceptionReply& r) { exceptions.emplace_back(r.function, r.code); },
            [&](const report::CaptureAbandoned& r) { abandoned.push_back(r.reg); },
            [&](const report::CaptureRate& r) { captureRates.push_back(r.perSecond); },
            [&](const report::TaskFinished& r) { tasks.emplace_back(r.taskCode, r.answered); },
            [&](const report::SerialStateChanged& r) { serialStates.push_back(r.status); },
            [&](const report::NotAnswering& r) {
                silences.emplace_back(r.timeouts, r.sinceAnswerMs);
            },
            [&](const report::AnsweringAgain&) { ++answeringAgain; },
            [&](const report::UpgradeMessage& r) {
                upgradeTexts.push_back(r.text);
                if (r.how != UpgradeShow::Log) {
                    upgradeLabel.push_back(r.text);
                }
            },
            [&](const report::UpgradeProgress& r) {
                upgradeLabel.push_back(upgrade::ProgressLabel(r.percent));
            },
            [&](const report::UpgradeUnitDone& r) { unitsDone.push_back(r.ok); });
    }

    // Log lines of one target, in order.
    std::vector<QString> LinesOf(LogTarget target) const {
        std::lock_guard lock(mutex);
        std::vector<QString> out;
        for (const Log& l : logs) {
            if (l.target == target) {
                out.push_back(l.text);
            }
        }
        return out;
    }

    mutable std::mutex mutex;
    std::vector<Log> logs;
    std::vector<QString> serialLines;
    std::vector<readings::GpioMeterBlock> gpioBlocks;
    std::vector<readings::AdcValues> adcBlocks;
    std::vector<calib::CalibBlock> calibBlocks;
    std::vector<std::pair<discovery::DeviceRecord, int>> devices;
    std::vector<Read> reads;
    std::vector<Ack> acks;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> exceptions;
    int captures = 0;
    std::vector<std::uint16_t> abandoned;  // registers unanswered inside a capture
    std::vector<double> captureRates;
    std::vector<std::pair<std::int32_t, bool>> tasks;
    std::vector<SerialStatus> serialStates;
    std::vector<std::pair<int, std::int64_t>> silences;  // NotAnswering's arguments
    int answeringAgain = 0;
    std::vector<QString> upgradeTexts;
    std::vector<QString> upgradeLabel;  // what LabelUpgrade shows, in turn
    std::vector<bool> unitsDone;        // success of each upgraded unit
    // Called on the reporting thread after a capture is counted.
    std::function<void()> onCapture;
};

// ---- a test instrument ------------------------------------------------------

// The replies of a well-behaved instrument to the requests the link sends,
// with the MAC prefix stripped from broadcasts. Empty for requests it does
// not answer.
inline Bytes InstrumentReply(const Bytes& request) {
    const bool broadcast = request.size() >= 14 && request[0] != reg::kSlaveAddress;
    const Bytes f = broadcast ? Bytes(request.begin() + 6, request.end()) : request;
    if (f.size() < 4 || f[0] != reg::kSlaveAddress || !frame::CrcValid(f.data(), f.size())) {
        return {};
    }
    const std::uint16_t r = frame::ReadU16BE(&f[2]);
    switch (f[1]) {
        case reg::kFnReadHolding: {
            const std::uint16_t count = frame::ReadU16BE(&f[4]);
            if (broadcast) {
                return ScanRecord(7);
            }
            if (const int ch = scope::WaveChannel(r); ch >= 0) {
                const std::uint16_t base = ch == 0 ? reg::kWaveCh1 : reg::kWaveCh2;
                return ReadReply(WaveData(ch, static_cast<std::uint16_t>(r - base), count));
            }
            Bytes data(2 * std::size_t{count});
            for (std::size_t i = 0; i < data.size(); ++i) {
                data[i] = static_cast<std::uint8_t>(r + i);
            }
            return ReadReply(data);
        }
        case reg::kFnWriteSingle:
            return f;
        case reg::kFnWriteMultiple:
        case reg::kFnWriteCoils:
            return WithCrc(Bytes(f.begin(), f.begin() + 6));
        case reg::kFnLuaFile:
        case reg::kFnLuaCommand:
        case reg::kFnWriteFileRecord:
            return WithCrc({reg::kSlaveAddress, f[1], 0});
        default:
            return {};
    }
}

// The communication loop with fakes all round and a test instrument on UDP
// (or serial) that answers after `delay`.
struct LoopHarness {
    LoopHarness() {
        LinkSettings s;
        s.commInterface = 0;
        s.ipAddress = QStringLiteral("127.0.0.1");
        s.portText = QStringLiteral("30010");
        s.broadcastAddress = QStringLiteral("127.255.255.255");
        Publish(s);
        udp.onSend = [this](const Datagram& d) {
            if (!answer) {
                return;
            }
            if (auto reply = peer(d.bytes); !reply.empty()) {
                udp.Deliver(std::move(reply), instrument, delay(d.bytes));
            }
        };
        serial.onWrite = [this](const Bytes& b) {
            if (!answer) {
                return;
            }
            if (auto reply = peer(b); !reply.empty()) {
                serial.Deliver(std::move(reply), delay(b));
            }
        };
    }

    void Publish(const LinkSettings& s) {
        settings = s;
        inbox.Publish(s);
    }
    template <typename F>
    void Change(F&& f) {
        LinkSettings s = settings;
        f(s);
        Publish(s);
    }

    // Runs passes until `done` holds; false when it never did.
    template <typename P>
    bool RunUntil(P&& done, int maxPasses = 20000) {
        for (int i = 0; i < maxPasses; ++i) {
            if (done()) {
                return true;
            }
            loop.Pass();
        }
        return done();
    }
    void Run(int passes) {
        for (int i = 0; i < passes; ++i) {
            loop.Pass();
        }
    }
    std::int32_t Step() { return loop.State().SeqStep; }

    FakeClock clock;
    FakeUdp udp{clock};
    FakeSerial serial{clock};
    FakeWaiter waiter{clock};
    RecordingEvents events;
    LinkInbox inbox;
    CaptureHandOver capture;
    CommLoop loop{inbox, capture, udp, serial, waiter, clock, events};

    LinkSettings settings;
    QHostAddress instrument{QStringLiteral("127.0.0.1")};
    bool answer = true;
    // How long the instrument takes to answer a request.
    std::function<Tick(const Bytes&)> delay = [](const Bytes&) { return Tick{2}; };
    std::function<Bytes(const Bytes&)> peer = InstrumentReply;
};

// What a request is, for comparing the frames a loop sent.
struct Request {
    std::uint8_t function;
    std::uint16_t reg;
    std::uint16_t second;  // count or value

    bool operator==(const Request&) const = default;
};

inline void PrintTo(const Request& r, std::ostream* os) {
    *os << std::hex << "{fn " << int{r.function} << ", reg " << r.reg << ", " << r.second << "}";
}

inline Request Describe(const Bytes& b) {
    return {b[1], frame::ReadU16BE(&b[2]), frame::ReadU16BE(&b[4])};
}

inline std::vector<Request> Requests(const std::vector<Datagram>& sent, std::size_t from = 0) {
    std::vector<Request> out;
    for (std::size_t i = from; i < sent.size(); ++i) {
        out.push_back(Describe(sent[i].bytes));
    }
    return out;
}

}  // namespace vantrel::test
