// The communication loop: one pass takes what has arrived, runs the reply
// handler, then either sends a frame the user asked for at once (only
// between sequencer requests, so a step never sees someone else's reply) or
// runs one sequencer step.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "frame/at_once_frame.h"
#include "link/answer_watch.h"
#include "link/clock.h"
#include "link/failure_streak.h"
#include "link/link_settings.h"
#include "link/link_state.h"
#include "link/reply_handler.h"
#include "reports/link_events.h"
#include "scope/wave_buffers.h"
#include "sequencer/capture_hand_over.h"
#include "sequencer/link_inbox.h"
#include "sequencer/request_sender.h"
#include "sequencer/sequencer.h"
#include "transport/transport.h"

namespace vantrel {

class CommLoop final : private FrameOutput {
  public:
    CommLoop(LinkInbox& inbox, CaptureHandOver& capture, UdpPort& udp, SerialPort& serial,
             InputWaiter& waiter, const Clock& clock, LinkEvents& events);
    ~CommLoop() override;
    CommLoop(const CommLoop&) = delete;
    CommLoop& operator=(const CommLoop&) = delete;

    // One pass of the loop.
    void Pass();
    // Passes until `stop` is set, then sends the frames still waiting to go
    // out at once.
    void Run(const std::atomic<bool>& stop);

    // The longest a pass waits for input when nothing has arrived.
    static constexpr int kWaitMs = 1;
    // How long a frame sent at once may wait for its reply before the
    // sequencer goes on.
    static constexpr Tick kAtOnceReplyMs = 200;

    // A port that went away (not one the user closed) is opened again this
    // often until it is back.
    static constexpr Tick kReconnectMs = 500;

    // Closes the serial port and opens the one configured in the settings
    // snapshot again; false when it stays closed. Communication thread only
    // (the batch upgrade's re-open and its probe for a new instrument).
    bool ReopenSerialPort();

    LinkState& State() { return state_; }
    Sequencer& Steps() { return sequencer_; }
    // Hands the sequencer an extension and attaches it to this loop.
    void SetExtension(SequencerExtension* extension);
    ReplyHandler& Replies() { return replies_; }
    scope::WaveBuffers& Waves() { return waves_; }

  private:
    void SendFrame(const std::uint8_t* bytes, std::size_t length) override;
    void BroadcastFrame(const std::uint8_t* bytes, std::size_t length) override;

    // Before every request: empties the input of the selected transport and
    // RxBuffer (counting what was there as stale) and records the shape of
    // the reply the request asks for.
    void BeginRequest(const std::uint8_t* bytes, std::size_t length, bool broadcast);
    // Takes the program's latest snapshot when it has published a new one.
    void RefreshSettings();
    void SerialCommands();
    // After a read of the open port: a port that went away is closed and
    // reported, and from then on opened again every kReconnectMs.
    bool CheckSerialLost();
    void ReconnectLostPort();
    // Step 2024 of the upgrade: the port closed and opened again.
    bool ReopenSerial();
    // Writes the program's queue refused for want of room, as one log line.
    void ReportRefused();
    // The first failure of a streak is logged; the end of a longer one says
    // how many there were.
    void LogFailure(FailureStreak& streak, const char* line);
    void LogRecovery(FailureStreak& streak, const char* line);
    enum class Received { Nothing, Bytes, PortClosed };
    // `waitMs` > 0: the datagram receive may wait that long.
    Received ReceivePart(int waitMs);
    void SequencerPart();
    // A frame sent at once, or one sequencer step; false when neither ran
    // a step.
    bool OneStep();
    static constexpr int kStepsPerPass = 8;
    void Append(std::uint32_t& length, std::uint8_t* buffer, const std::uint8_t* bytes,
                std::size_t n);
    quint16 Port() const;
    bool FromInstrument(std::uint32_t senderIPv4) const {
        return senderIPv4 != 0 && senderIPv4 == addressIPv4_;
    }

    LinkInbox& inbox_;
    CaptureHandOver& capture_;
    UdpPort& udp_;
    SerialPort& serial_;
    InputWaiter& waiter_;
    const Clock& clock_;
    LinkEvents& events_;

    LinkState state_;
    scope::WaveBuffers waves_;
    discovery::ScanTable devices_;
    ReplyHandler replies_;
    RequestSender sender_;
    Sequencer sequencer_;

    LinkSettings settings_;  // the snapshot of this pass
    std::uint64_t settingsVersion_ = 0;
    QHostAddress address_;  // settings_.resolvedAddress, or ipAddress parsed
    // address_ as the number a datagram's sender is compared with; 0 when it
    // is no IPv4 address, which no sender matches.
    std::uint32_t addressIPv4_ = 0;
    std::optional<quint16> port_;  // settings_.portText as a number, when it is one
    std::vector<std::uint8_t> staging_;
    std::vector<std::uint8_t> echoStaging_;
    AtOnceFrame atOnce_;
    bool atOnceWaiting_ = false;
    bool stalled_ = false;
    // A serial read of this pass took all the port held and nothing was
    // sent since: a drain before the next send would find nothing either.
    bool serialEmptied_ = false;
    std::uint64_t framesSent_ = 0;  // counts sends that went out without an error
    // The port as last opened; while portLost_, the one opened again.
    SerialSettings openPort_;
    bool portLost_ = false;
    Tick lostRetryTick_ = 0;
    AnswerWatch answers_;  // network requests only
    FailureStreak readFailures_;
    FailureStreak stepFailures_;
    Tick atOnceTick_ = 0;
};

}  // namespace vantrel
