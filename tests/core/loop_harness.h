// The program's side of the link for tests: a receiver that records every
// report, and the communication loop wired to the transport fakes and the
// test instrument.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <utility>
#include <vector>

#include <QHostAddress>
#include <QString>

#include "frame/modbus_frame.h"
#include "instrument_fakes.h"
#include "link/clock.h"
#include "link/comm_loop.h"
#include "link/link_settings.h"
#include "reports/link_events.h"
#include "sequencer/capture_hand_over.h"
#include "sequencer/link_inbox.h"
#include "support/frames.h"
#include "transport_fakes.h"
#include "upgrade/upgrade_machine.h"

namespace vantrel::test {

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
    LinkInbox inbox;
    FakeWaiter waiter{clock, udp, serial, inbox.WakeSignal()};
    RecordingEvents events;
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
