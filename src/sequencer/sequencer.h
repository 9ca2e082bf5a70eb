// The command sequencer: one step per call of UserCmd. It serialises the
// queued tasks, fetches captures and live readings in a cycle while
// automatic refresh is on, downloads Lua files in blocks and scans the
// network. A step either sends one request and moves on, or waits for
// ReplyReceived and gives up after its time-out.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "link/clock.h"
#include "link/link_settings.h"
#include "link/link_state.h"
#include "reports/link_events.h"
#include "scope/wave_buffers.h"
#include "sequencer/capture_hand_over.h"
#include "sequencer/link_inbox.h"
#include "sequencer/queued_task.h"
#include "sequencer/request_sender.h"
#include "sequencer/sequencer_steps.h"

namespace vantrel {

class ReplyHandler;

// What an extension's steps send and report through, given by the loop
// that runs them, on the communication thread.
struct ExtensionLink {
    RequestSender& sender;
    ReplyHandler& replies;
    LinkInbox& inbox;
    LinkEvents& events;
    const Clock& clock;
    // Closes the serial port and opens it again with its last settings;
    // false when it stays closed.
    std::function<bool()> reopenSerial;
};

// Steps the sequencer does not know itself (the firmware upgrade, 2000 to
// 2099) are run by an extension, which brings its own rows.
class SequencerExtension {
  public:
    virtual ~SequencerExtension() = default;
    // Once, before the first step, by the loop that will run the steps.
    virtual void Attach(const ExtensionLink& link) { static_cast<void>(link); }
    // Once, when that loop ends: nothing it gave may be used after this.
    virtual void Detach() {}
    // Before every step, whatever step it is: where the extension takes
    // what the main thread handed over (a start, a stop) and moves SeqStep.
    virtual void BeforeStep(LinkState& s, const LinkSettings& settings) {
        static_cast<void>(s);
        static_cast<void>(settings);
    }
    // The serial port went away with the sequencer at one of the
    // extension's steps.
    virtual void PortLost(LinkState& s) { static_cast<void>(s); }
    // The extension's steps; the sequencer looks here for any step it does
    // not know itself.
    virtual std::span<const StepRow> Steps() const = 0;
    // Runs step `s.SeqStep`, one of the rows above.
    virtual void RunStep(LinkState& s) = 0;
};

// Samples per channel for each item of the sample-depth list.
inline constexpr int kSampleDepthTable[] = {1024, 2048, 4096, 8192, 16384};
int SampleDepth(int depthIndex);

class Sequencer {
  public:
    Sequencer(LinkState& state, LinkInbox& inbox, RequestSender& sender, ReplyHandler& replies,
              scope::WaveBuffers& waves, CaptureHandOver& capture, const Clock& clock,
              LinkEvents& events);

    // One step, with the settings of this pass: the part of the sequencer
    // the current step's row names, or the extension.
    void UserCmd(const LinkSettings& settings);
    // True while a step waits for a reply.
    bool AwaitingReply() const;
    // True where a frame sent at once may go out: idle, or in the waveform
    // cycle between its requests. Never inside a task, a download, a scan or
    // an upgrade, which would then see someone else's reply.
    bool AtQuietPoint() const;
    void SetExtension(SequencerExtension* extension) { extension_ = extension; }
    // The port went away with a request in flight, whose reply can no longer
    // come: a task's request is sent again once the port is back (a write is
    // not lost to a pulled cable); the waveform cycle's wait just times out;
    // an extension's step is the extension's to handle.
    void RequestLost();

    // Fields of the waveform cycle and the Lua download.
    Tick StepTick = 0;
    std::uint16_t WaveBlockRegister = 0;
    std::vector<std::uint8_t> LuaFileData;
    std::uint32_t LuaFileLen = 0;
    std::uint32_t LuaFileOffset = 0;
    std::uint16_t LuaBlockLength = 0;

  private:
    // A step the sequencer runs itself, with the part of the sequencer it
    // belongs to; that part's switch runs the step.
    using Part = void (Sequencer::*)(const LinkSettings&);
    struct OwnStep {
        StepRow row;
        Part run;
    };
    static std::span<const OwnStep> OwnSteps();
    static const OwnStep* FindOwn(std::int32_t step);
    // The row of the current step: the sequencer's own or the extension's.
    const StepRow* CurrentRow() const;

    void Idle(const LinkSettings& settings);
    void WaveformCycle(const LinkSettings& settings);
    void LiveReadings(const LinkSettings& settings);
    void LuaDownload(const LinkSettings& settings);
    void Tasks(const LinkSettings& settings);
    void Scan(const LinkSettings& settings);

    // Task check: a queued task ends what the cycle was doing.
    bool TaskCheck();
    void Send(std::int32_t next);
    bool Elapsed(Tick limit) const;
    void Wait(std::int32_t onReply, Tick limit, std::int32_t onTimeout);
    void FinishTask(std::int32_t code, Tick limit);
    // One wave-block request, and its wait: the next block, or `done` after
    // the last block of the depth.
    void SendWaveBlock(std::int32_t next);
    void AwaitWaveBlock(std::uint16_t channelBase, std::int32_t more, std::int32_t done, Tick limit,
                        const LinkSettings& settings);
    // True once a reply other than the awaited one came during the capture.
    bool CaptureTainted() const;
    // Ends the capture unshown, at the request for `reg`; the next starts.
    void DiscardCapture(std::uint16_t reg);
    // Step 401 with a capture held back: the live read's own reply hands it
    // over, anything else discards it.
    void AwaitCaptureProof();

    LinkState& s_;
    LinkInbox& inbox_;
    RequestSender& send_;
    ReplyHandler& replies_;
    scope::WaveBuffers& waves_;
    CaptureHandOver& capture_;
    const Clock& clock_;
    LinkEvents& events_;
    SequencerExtension* extension_ = nullptr;
    QueuedTask task_;
    int depth_ = 1024;
    // StaleReplies when the capture's first block was asked for.
    std::uint32_t staleAtCaptureStart_ = 0;
    // The blocks are all in, waiting for the next reply to prove them.
    bool captureHeld_ = false;
    // The capture rate's measure: captures handed over since the one at
    // rateStart_.
    static constexpr Tick kRateWindowMs = 1000;
    int rateCaptures_ = 0;
    Tick rateStart_ = 0;
};

}  // namespace vantrel
