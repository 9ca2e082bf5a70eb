/*
 * Drives the exchange with the instrument as a state machine: each UserCmd call runs the single
 * step held in SeqStep, and a change of step takes effect on the next call. A send step issues a
 * request and, through Send, stamps StepTick and moves to its wait step, which looks at
 * ReplyReceived and then at the elapsed time. Idle takes a queued task ahead of the automatic
 * capture cycle, and that cycle gives way to tasks before each of its requests. The cycle triggers
 * a capture, reads CH1 and then CH2 block by block, publishes both and ends with two live
 * readings.
 */
#include "link/sequencer.h"

#include <algorithm>

#include "link/reply_handler.h"
#include "registers/register_map.h"

namespace vantrel {
namespace {

// Steps that wait for a reply (or, 4001, for scan answers).
constexpr std::int32_t kWaitSteps[] = {102, 104, 107, 302, 401, 501, 1001, 1101, 1201, 1301, 4001};

constexpr Tick kTaskTimeoutMs = 1000;
constexpr Tick kCh1BlockTimeoutMs = 2000;
// Shared by CH2 blocks, both live readings and the scan window, so changing it alters all of them.
constexpr Tick kShortTimeoutMs = 100;
// Applies to one block, not the whole file, as every Send restarts the clock.
constexpr Tick kLuaBlockTimeoutMs = 500;

}  // namespace

// An index outside the table is pulled to its nearest end: -1 gives the first depth, an index past
// the end the last.
int SampleDepth(int depthIndex) {
    const int n = static_cast<int>(std::size(kSampleDepthTable));
    return kSampleDepthTable[std::clamp(depthIndex, 0, n - 1)];
}

Sequencer::Sequencer(LinkState& state, LinkInbox& inbox, RequestSender& sender,
                     ReplyHandler& replies, scope::WaveBuffers& waves, CaptureHandOver& capture,
                     const Clock& clock, LinkEvents& events)
    : LuaFileData(),
      s_(state),
      inbox_(inbox),
      send_(sender),
      replies_(replies),
      waves_(waves),
      capture_(capture),
      clock_(clock),
      events_(events) {
    LuaFileData.reserve(kLuaFileCapacity);
}

bool Sequencer::AwaitingReply() const {
    const std::int32_t step = s_.SeqStep;
    if (std::find(std::begin(kWaitSteps), std::end(kWaitSteps), step) != std::end(kWaitSteps)) {
        return true;
    }
    // The extension has step numbers of its own, which kWaitSteps does not list.
    return extension_ != nullptr && extension_->IsWaitStep(step);
}

// True between the requests of the capture cycle and when idle. Send steps of a task, such as 301
// or 1000, are left out although they await no reply, because the task is already under way.
bool Sequencer::AtQuietPoint() const {
    switch (s_.SeqStep) {
        case 0:
        case 100:
        case 101:
        case 103:
        case 105:
        case 106:
        case 108:
        case 400:
        case 500:
            return true;
        default:
            return false;
    }
}

// Leaves the task in the inbox and only returns to step 0, where Idle takes it on the next call. A
// caller that gets true must leave without sending, or its Send would overwrite that step.
bool Sequencer::TaskCheck() {
    if (inbox_.TaskPending()) {
        s_.SeqStep = 0;
        return true;
    }
    return false;
}

// Strictly more than the limit: with 100, a tick difference of 100 is still in time and 101 is
// late.
bool Sequencer::Elapsed(Tick limit) const {
    return ElapsedSince(StepTick, clock_.TickNow()) > limit;
}

// Called after the request has gone to the sender, so time spent there does not count against the
// reply.
void Sequencer::Send(std::int32_t next) {
    s_.SeqStep = next;
    StepTick = clock_.TickNow();
}

// The two tests are independent and the time-out comes last, so it wins: with a limit of 100, a
// reply first seen at 101 leads to onTimeout. With neither, the step stays and is tried again on
// the next call.
void Sequencer::Wait(std::int32_t onReply, Tick limit, std::int32_t onTimeout) {
    if (s_.ReplyReceived) {
        s_.SeqStep = onReply;
    }
    if (Elapsed(limit)) {
        s_.SeqStep = onTimeout;
    }
}

void Sequencer::FinishTask(std::int32_t code, Tick limit) {
    // A reply seen together with the time-out is overridden by it.
    const bool answered = s_.ReplyReceived && !Elapsed(limit);
    // Both outcomes lead to step 0, so that step marks the end of the task and `answered` tells
    // which outcome it was. Until then the step keeps its wait number and no event is raised.
    Wait(0, limit, 0);
    if (s_.SeqStep == 0) {
        events_.TaskFinished(code, answered);
    }
}

void Sequencer::SendWaveBlock(std::int32_t next) {
    if (TaskCheck()) {
        return;
    }
    send_.SendReadRegisters(WaveBlockRegister, reg::kWaveBlockRegisters);
    Send(next);
}

void Sequencer::AwaitWaveBlock(std::uint16_t channelBase, std::int32_t more, std::int32_t done,
                               Tick limit, const LinkSettings& settings) {
    // Kept before the increment below, so that an abandoned capture names the block that was
    // waited for.
    const std::uint16_t awaited = WaveBlockRegister;
    if (s_.ReplyReceived) {
        ++WaveBlockRegister;
        // The depth is read again after every block, as the list may change.
        depth_ = SampleDepth(settings.depthIndex);
        // Each block has one register number, so the channel ends at base plus the number of whole
        // blocks. At a depth of four blocks, base to base + 3 are read, and the fourth reply makes
        // the register base + 4, which selects `done`. A depth below one block still reads one.
        s_.SeqStep =
            WaveBlockRegister < channelBase + depth_ / reg::kWaveBlockSamples ? more : done;
    }
    if (Elapsed(limit)) {
        s_.SeqStep = 0;
        events_.CaptureAbandoned(awaited);
    }
}

void Sequencer::Idle(const LinkSettings& settings) {
    std::vector<std::uint8_t>& file = LuaFileData;
    if (inbox_.TakeTask(task_, file)) {
        // The task code doubles as the number of the task's first step.
        s_.SeqStep = task_.QueuedTaskCode;
        s_.PendingRegister = task_.QueuedRegister;
        s_.PendingValue = task_.QueuedValue;
        s_.PendingCount = task_.QueuedCount;
        // The copy is capped at kWordSlots, so a larger count cannot write past PendingWords.
        std::copy_n(task_.QueuedWords.begin(), std::min<std::size_t>(task_.QueuedCount, kWordSlots),
                    s_.PendingWords.begin());
        if (task_.QueuedTaskCode == kTaskLuaDownload) {
            LuaFileLen = static_cast<std::uint32_t>(LuaFileData.size());
        } else if (task_.QueuedTaskCode == kTaskScan) {
            replies_.ClearDevices();
        }
    } else if (settings.autoRefresh) {
        s_.SeqStep = 100;
    }
}

void Sequencer::UserCmd(const LinkSettings& settings) {
    switch (s_.SeqStep) {
        case 0:
            Idle(settings);
            break;

        // Waveform cycle and live readings.
        case 100:
            // While WaveReady() is true the cycle holds here, and the live readings, which follow
            // a publish, wait with it.
            if (!capture_.WaveReady()) {
                s_.SeqStep = 101;
            }
            break;
        case 101:
            if (TaskCheck()) {
                break;
            }
            send_.SendWriteRegister(reg::kCaptureTrigger, 1);
            Send(102);
            break;
        case 102:
            if (s_.ReplyReceived) {
                WaveBlockRegister = reg::kWaveCh1;
                s_.SeqStep = 103;
            }
            if (Elapsed(kTaskTimeoutMs)) {
                s_.SeqStep = 0;
                events_.CaptureAbandoned(reg::kCaptureTrigger);
            }
            break;
        case 103:
            SendWaveBlock(104);
            break;
        case 104:
            AwaitWaveBlock(reg::kWaveCh1, 103, 105, kCh1BlockTimeoutMs, settings);
            break;
        case 105:
            // The register has run on past the CH1 blocks, so it is set anew for CH2.
            WaveBlockRegister = reg::kWaveCh2;
            s_.SeqStep = 106;
            break;
        case 106:
            SendWaveBlock(107);
            break;
        case 107:
            // A CH2 block has far less time than a CH1 block, which may wait
            // for the trigger.
            AwaitWaveBlock(reg::kWaveCh2, 106, 108, kShortTimeoutMs, settings);
            break;
        case 108:
            // Must come before Publish: with deferral on, the final block may still be undecoded,
            // and the buffers would go out without it.
            replies_.DecodeDeferred();  // the last block's samples
            capture_.Publish(waves_.WaveBufferCH1, waves_.WaveBufferCH2, depth_);
            events_.CaptureReady();
            s_.SeqStep = 400;
            break;
        case 400:
            if (TaskCheck()) {
                break;
            }
            send_.SendReadRegisters(reg::kGpioMeterBlock, reg::kGpioMeterCount);
            Send(401);
            break;
        case 401:
            // A time-out skips the ADC reading and goes straight to idle.
            Wait(500, kShortTimeoutMs, 0);
            break;
        case 500:
            if (TaskCheck()) {
                break;
            }
            send_.SendReadRegisters(reg::kAdcBlock, reg::kAdcCount);
            Send(501);
            break;
        case 501:
            Wait(0, kShortTimeoutMs, 0);
            break;

        // Lua file download.
        case 300:
            LuaFileOffset = 0;
            s_.SeqStep = 301;
            break;
        case 301:
            // The last block carries the remainder: a file of two and a half blocks goes out as
            // full, full, half. Step 302 returns here only while the offset is below the length,
            // so the subtraction cannot wrap and the span stays inside the file. An empty file
            // sends one block of length 0.
            if (LuaFileLen <= reg::kLuaBlockBytes) {
                LuaBlockLength = static_cast<std::uint16_t>(LuaFileLen);
            } else if (LuaFileLen - LuaFileOffset <= reg::kLuaBlockBytes) {
                LuaBlockLength = static_cast<std::uint16_t>(LuaFileLen - LuaFileOffset);
            } else {
                LuaBlockLength = static_cast<std::uint16_t>(reg::kLuaBlockBytes);
            }
            send_.SendFileBlock(
                LuaFileLen, LuaFileOffset,
                std::span<const std::uint8_t>(LuaFileData.data() + LuaFileOffset, LuaBlockLength));
            Send(302);
            break;
        case 302:
            if (s_.ReplyReceived) {
                // The offset moves only on a reply, so it counts acknowledged bytes.
                LuaFileOffset += LuaBlockLength;
                s_.SeqStep = LuaFileOffset < LuaFileLen ? 301 : 303;
            }
            // A block is not sent again; one late reply ends the whole download.
            if (Elapsed(kLuaBlockTimeoutMs)) {
                s_.SeqStep = 0;
                events_.LogLine(LogTarget::LuaOut, QStringLiteral("通信超时，下载失败"));
                events_.TaskFinished(kTaskLuaDownload, false);
            }
            break;
        case 303:
            events_.LogLine(LogTarget::LuaOut, QStringLiteral("下载成功"));
            events_.TaskFinished(kTaskLuaDownload, true);
            s_.SeqStep = 0;
            break;

        // Generic tasks. They send from the sequencer's copy of the task, not
        // from the in-flight slots: a frame sent at once between the idle step
        // and this one has replaced those.
        case 1000:
            send_.SendReadRegisters(task_.QueuedRegister, task_.QueuedCount);
            Send(1001);
            break;
        case 1001:
            FinishTask(kTaskRead, kTaskTimeoutMs);
            break;
        case 1100:
            send_.SendWriteRegister(task_.QueuedRegister, task_.QueuedValue);
            Send(1101);
            break;
        case 1101:
            FinishTask(kTaskWriteSingle, kTaskTimeoutMs);
            break;
        case 1200:
            send_.SendWriteRegisters(task_.QueuedRegister, task_.QueuedCount,
                                     task_.QueuedWords.data());
            Send(1201);
            break;
        case 1201:
            // The inbox is asked only once a reply is there, as && stops at the first false
            // operand.
            if (s_.ReplyReceived && inbox_.TakeReportWriteOk()) {
                events_.LogLine(LogTarget::LuaOut, QStringLiteral("写寄存器成功"));
            }
            FinishTask(kTaskWriteMultiple, kTaskTimeoutMs);
            break;
        case 1300:
            send_.SendWriteCoils(task_.QueuedRegister, task_.QueuedCount, task_.QueuedWords.data());
            Send(1301);
            break;
        case 1301:
            FinishTask(kTaskWriteCoils, kTaskTimeoutMs);
            break;

        // Device scan: every answer within the window is recorded by the decoder.
        case 4000:
            send_.BroadcastReadRegisters(frame::kAllDevices, reg::kDeviceRecord,
                                         reg::kDeviceRecordCount);
            Send(4001);
            break;
        case 4001:
            // ReplyReceived is not consulted, since several devices may answer: the scan runs its
            // full window and succeeds if at least one was recorded.
            if (Elapsed(kShortTimeoutMs)) {
                s_.SeqStep = 0;
                events_.TaskFinished(kTaskScan, replies_.DeviceCount > 0);
            }
            break;

        default:
            // Steps not listed above go to the extension, which receives the state that holds
            // SeqStep.
            if (extension_ != nullptr) {
                extension_->RunStep(s_);
            }
            break;
    }
}

}  // namespace vantrel
