// The communication loop: one pass takes what has arrived, runs the reply
// handler, then either sends a frame the user asked for at once (only
// between sequencer requests, so a step never sees someone else's reply) or
// runs one sequencer step.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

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
#include "transport/ports.h"
#include "transport/serial_transport.h"
#include "transport/transport.h"
#include "transport/udp_transport.h"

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

    // The longest a receive waits on the socket when nothing has arrived:
    // that wait does not see the main thread's wake-up, so it stays short.
    static constexpr int kWaitMs = 1;
    // The longest a pass waits in poll(). Every input ends that wait (a
    // reply, the serial port, the wake-up that each command, setting and
    // hand-over signals), so its limit only paces what is timed: reply
    // time-outs, the port's reconnection, a scan's window, none shorter than
    // 100 ms, each seen at most this late. Longer than a millisecond, it
    // spares the loop most of the wake-ups for nothing while a reply is on
    // its way. Where the wait is a plain sleep, it stays at a millisecond.
    static constexpr int kPollWaitMs = kWaitEndsAtInput ? 5 : kWaitMs;
    // How long a frame sent at once may wait for its reply before the
    // sequencer goes on.
    static constexpr Tick kAtOnceReplyMs = 200;

    LinkState& State() { return state_; }
    Sequencer& Steps() { return sequencer_; }
    // The serial port's backend, whichever transport requests take.
    // Communication thread only.
    SerialTransport& Serial() { return serial_; }
    // Hands the sequencer an extension and attaches it to this loop; the
    // extension outlives the loop, which detaches it at its end.
    void SetExtension(SequencerExtension* extension);
    ReplyHandler& Replies() { return replies_; }
    scope::WaveBuffers& Waves() { return waves_; }

  private:
    void SendFrame(const std::uint8_t* bytes, std::size_t length) override;
    void BroadcastFrame(const std::uint8_t* bytes, std::size_t length) override;

    // One row per item of the interface list: the transport its requests
    // take, and what goes with it.
    struct Backend {
        int commInterface;
        Transport* transport;
        // Over the network silence is the only sign of an instrument gone
        // (time-outs in a row are reported); a serial port that went away
        // says so itself.
        bool watchesSilence;
        // The serial port, when open, is read for the instrument's printed
        // text beside this transport. Not beside the serial transport,
        // whose bytes are replies.
        bool echoesSerialText;
        // Its answers come as datagrams: one waiting ends the wait for input.
        bool datagramsAnswer;
    };
    // The row for `commInterface`; an item the list does not have takes the
    // network, as anything but "2-USB" does.
    const Backend& Choose(int commInterface) const;

    // Before every request: empties the input of the chosen transport and
    // RxBuffer (counting what was there as stale) and records the shape of
    // the reply the request asks for.
    void BeginRequest(const std::uint8_t* bytes, std::size_t length, bool broadcast);
    // Takes the program's latest snapshot when it has published a new one.
    void RefreshSettings();
    void SerialCommands();
    // Writes the program's queue refused for want of room, as one log line.
    void ReportRefused();
    // The first failure of a streak is logged; the end of a longer one says
    // how many there were.
    void LogFailure(FailureStreak& streak, const char* line);
    void LogRecovery(FailureStreak& streak, const char* line);
    enum class Received { Nothing, Bytes, PortClosed };
    // `waitMs` > 0: the receive may wait that long.
    Received ReceivePart(int waitMs);
    // The chosen transport is closed: frames meant to go out at once are
    // dropped, and the pass pauses.
    void WhileClosed();
    void SequencerPart();
    // A frame sent at once, or one sequencer step; false when neither ran
    // a step.
    bool OneStep();
    static constexpr int kStepsPerPass = 8;

    LinkInbox& inbox_;
    CaptureHandOver& capture_;
    InputWaiter& waiter_;
    const Clock& clock_;
    LinkEvents& events_;

    LinkState state_;
    scope::WaveBuffers waves_;
    discovery::ScanTable devices_;
    ReplyHandler replies_;
    RequestSender sender_;
    Sequencer sequencer_;

    UdpTransport udp_;
    SerialTransport serial_;
    const std::array<Backend, 3> backends_{{{0, &udp_, true, true, true},
                                            {1, &udp_, true, true, true},
                                            {kUsbInterface, &serial_, false, false, false}}};
    SequencerExtension* extension_ = nullptr;  // attached to this loop
    const Backend* backend_ = &backends_[0];   // chosen by the snapshot of this pass

    LinkSettings settings_;  // the snapshot of this pass
    std::uint64_t settingsVersion_ = 0;
    AtOnceFrame atOnce_;
    bool atOnceWaiting_ = false;
    bool stalled_ = false;
    std::uint64_t framesSent_ = 0;  // counts sends that went out without an error
    AnswerWatch answers_;           // network requests only
    FailureStreak readFailures_;
    FailureStreak stepFailures_;
    Tick atOnceTick_ = 0;
};

}  // namespace vantrel
