// The waveform cycle and the live readings that close it.
#include "link/reply_handler.h"
#include "link/sequencer.h"
#include "registers/register_map.h"

namespace vantrel {
namespace {

// Covers the acknowledgement of the trigger write only; the wait for samples falls under the block
// limits.
constexpr Tick kTriggerTimeoutMs = 1000;
// A CH1 block may wait for the trigger; a CH2 block has far less time.
constexpr Tick kCh1BlockTimeoutMs = 2000;
constexpr Tick kCh2BlockTimeoutMs = 100;
constexpr Tick kReadingTimeoutMs = 100;

}  // namespace

// A queued task cuts the capture short between two blocks. No CaptureAbandoned is raised on this
// path, and the register is left where it was until the next trigger reply resets it.
void Sequencer::SendWaveBlock(std::int32_t next) {
    if (TaskCheck()) {
        return;
    }
    send_.SendReadRegisters(WaveBlockRegister, reg::kWaveBlockRegisters);
    Send(next);
}

// Handles the reply to one block of either channel, with `more` as the step that requests the next
// block and `done` as the one after the channel. A late reply still advances the register, but the
// time-out then overrides the chosen step.
void Sequencer::AwaitWaveBlock(std::uint16_t channelBase, std::int32_t more, std::int32_t done,
                               Tick limit, const LinkSettings& settings) {
    const std::uint16_t awaited = WaveBlockRegister;
    if (s_.ReplyReceived) {
        ++WaveBlockRegister;
        // The depth is read again after every block, as the list may change.
        depth_ = SampleDepth(settings.depthIndex);
        // The end is exclusive and the division drops any part block: a depth of two and a half
        // blocks reads two.
        s_.SeqStep =
            WaveBlockRegister < channelBase + depth_ / reg::kWaveBlockSamples ? more : done;
    }
    if (Elapsed(limit)) {
        s_.SeqStep = step::kIdle;
        events_.CaptureAbandoned(awaited);
    }
}

// Runs one step per call and ignores steps that are not its own.
void Sequencer::WaveformCycle(const LinkSettings& settings) {
    switch (s_.SeqStep) {
        case step::kWaveStart:
            if (!capture_.WaveReady()) {
                s_.SeqStep = step::kWaveTrigger;
            }
            break;
        case step::kWaveTrigger:
            if (TaskCheck()) {
                break;
            }
            // The trigger is a register write, so its acknowledgement, not sample data, is what
            // the next step waits for.
            send_.SendWriteRegister(reg::kCaptureTrigger, 1);
            Send(step::kWaveTriggerWait);
            break;
        case step::kWaveTriggerWait:
            if (s_.ReplyReceived) {
                // Set only once the trigger is acknowledged, so every capture starts from the
                // first CH1 block.
                WaveBlockRegister = reg::kWaveCh1;
                s_.SeqStep = step::kCh1Block;
            }
            if (Elapsed(kTriggerTimeoutMs)) {
                s_.SeqStep = step::kIdle;
                events_.CaptureAbandoned(reg::kCaptureTrigger);
            }
            break;
        case step::kCh1Block:
            SendWaveBlock(step::kCh1BlockWait);
            break;
        case step::kCh1BlockWait:
            AwaitWaveBlock(reg::kWaveCh1, step::kCh1Block, step::kCh2Start, kCh1BlockTimeoutMs,
                           settings);
            break;
        case step::kCh2Start:
            WaveBlockRegister = reg::kWaveCh2;
            s_.SeqStep = step::kCh2Block;
            break;
        case step::kCh2Block:
            SendWaveBlock(step::kCh2BlockWait);
            break;
        case step::kCh2BlockWait:
            AwaitWaveBlock(reg::kWaveCh2, step::kCh2Block, step::kWavePublish, kCh2BlockTimeoutMs,
                           settings);
            break;
        case step::kWavePublish:
            // No further block request follows that would have had this one decoded, so it is done
            // here, before the buffers are published.
            replies_.DecodeDeferred();  // the last block's samples
            capture_.Publish(waves_.WaveBufferCH1, waves_.WaveBufferCH2, depth_);
            events_.CaptureReady();
            s_.SeqStep = step::kGpioMeterRead;
            break;
        default:
            break;
    }
}

// Reads the GPIO and meter block, then the ADC block; a queued task can step in before either
// request.
void Sequencer::LiveReadings(const LinkSettings&) {
    switch (s_.SeqStep) {
        case step::kGpioMeterRead:
            if (TaskCheck()) {
                break;
            }
            send_.SendReadRegisters(reg::kGpioMeterBlock, reg::kGpioMeterCount);
            Send(step::kGpioMeterWait);
            break;
        case step::kGpioMeterWait:
            // Without an answer the ADC read is left out for this round.
            Wait(step::kAdcRead, kReadingTimeoutMs, step::kIdle);
            break;
        case step::kAdcRead:
            if (TaskCheck()) {
                break;
            }
            send_.SendReadRegisters(reg::kAdcBlock, reg::kAdcCount);
            Send(step::kAdcWait);
            break;
        case step::kAdcWait:
            // Reply and time-out both end the round at idle, where the next task or capture is
            // chosen.
            Wait(step::kIdle, kReadingTimeoutMs, step::kIdle);
            break;
        default:
            break;
    }
}

}  // namespace vantrel
