// The waveform cycle and the live readings that close it.
#include "link/reply_handler.h"
#include "registers/register_map.h"
#include "sequencer/sequencer.h"

namespace vantrel {
namespace {

constexpr Tick kTriggerTimeoutMs = 1000;
// A CH1 block may wait for the trigger; a CH2 block has far less time.
constexpr Tick kCh1BlockTimeoutMs = 2000;
constexpr Tick kCh2BlockTimeoutMs = 100;
constexpr Tick kReadingTimeoutMs = 100;

}  // namespace

void Sequencer::SendWaveBlock(std::int32_t next) {
    if (TaskCheck()) {
        return;
    }
    send_.SendReadRegisters(WaveBlockRegister, reg::kWaveBlockRegisters);
    Send(next);
}

bool Sequencer::CaptureTainted() const {
    return s_.StaleReplies != staleAtCaptureStart_;
}

void Sequencer::DiscardCapture(std::uint16_t reg) {
    s_.SeqStep = step::kIdle;
    captureHeld_ = false;
    capture_.CountDiscarded();
    events_.Report(report::CaptureAbandoned{reg});
}

void Sequencer::AwaitWaveBlock(std::uint16_t channelBase, std::int32_t more, std::int32_t done,
                               Tick limit, const LinkSettings& settings) {
    const std::uint16_t awaited = WaveBlockRegister;
    // A reply out of turn may have been taken for one of this capture's
    // blocks, or a block's own reply thrown away as stale: its samples
    // cannot be vouched for.
    if (CaptureTainted()) {
        DiscardCapture(awaited);
        return;
    }
    if (s_.ReplyReceived) {
        ++WaveBlockRegister;
        // The depth is read again after every block, as the list may change.
        depth_ = SampleDepth(settings.depthIndex);
        s_.SeqStep =
            WaveBlockRegister < channelBase + depth_ / reg::kWaveBlockSamples ? more : done;
    }
    if (Elapsed(limit)) {
        DiscardCapture(awaited);
    }
}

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
            captureHeld_ = false;
            send_.SendWriteRegister(reg::kCaptureTrigger, 1);
            Send(step::kWaveTriggerWait);
            break;
        case step::kWaveTriggerWait:
            // A stray reply here belongs to an earlier request and has no
            // samples in it: it is only not taken for the acknowledgement.
            if (s_.ReplyReceived) {
                WaveBlockRegister = reg::kWaveCh1;
                s_.SeqStep = step::kCh1Block;
                staleAtCaptureStart_ = s_.StaleReplies;
            }
            if (Elapsed(kTriggerTimeoutMs)) {
                DiscardCapture(reg::kCaptureTrigger);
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
            // Held back until the reply to the next read shows that no
            // block's reply is still on its way: a reply left over from a
            // shifted capture arrives before it.
            captureHeld_ = true;
            s_.SeqStep = step::kGpioMeterRead;
            break;
        default:
            break;
    }
}

void Sequencer::AwaitCaptureProof() {
    if (CaptureTainted()) {
        DiscardCapture(reg::kGpioMeterBlock);
        return;
    }
    if (s_.ReplyReceived) {
        captureHeld_ = false;
        replies_.DecodeDeferred();  // the last block's samples
        capture_.Publish(waves_, depth_);
        events_.Report(report::CaptureReady{});
        const Tick now = clock_.TickNow();
        if (rateCaptures_ > 0 && ElapsedSince(rateStart_, now) >= kRateWindowMs) {
            events_.Report(report::CaptureRate{1000.0 * rateCaptures_ /
                                               static_cast<double>(ElapsedSince(rateStart_, now))});
            rateCaptures_ = 0;
        }
        if (rateCaptures_++ == 0) {
            rateStart_ = now;
        }
        s_.SeqStep = step::kAdcRead;
        return;
    }
    if (Elapsed(kReadingTimeoutMs)) {
        DiscardCapture(reg::kGpioMeterBlock);
    }
}

void Sequencer::LiveReadings(const LinkSettings&) {
    switch (s_.SeqStep) {
        case step::kGpioMeterRead:
            // A held capture needs this read's reply first; a waiting task
            // goes out after it.
            if (!captureHeld_ && TaskCheck()) {
                break;
            }
            send_.SendReadRegisters(reg::kGpioMeterBlock, reg::kGpioMeterCount);
            Send(step::kGpioMeterWait);
            break;
        case step::kGpioMeterWait:
            if (captureHeld_) {
                AwaitCaptureProof();
                break;
            }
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
            Wait(step::kIdle, kReadingTimeoutMs, step::kIdle);
            break;
        default:
            break;
    }
}

}  // namespace vantrel
