/*
 * Runs the link as a state machine that never blocks: each UserCmd call looks up s_.SeqStep and
 * runs one handler, which may set the step for the next call. A request step sends and moves on
 * through Send, which starts the clock; its wait step then polls with Wait until a reply or the
 * time limit moves it further. Idle is where queued tasks enter, ahead of the automatic waveform
 * cycle. Steps that are not in the own table go to the extension, if there is one.
 */
#include "sequencer/sequencer.h"

#include <algorithm>

#include "link/reply_handler.h"
#include "registers/register_map.h"

namespace vantrel {

// An index outside the table gives the nearest end: -1 yields the first depth, and one past the
// end yields the last.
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
    // The largest file LinkInbox accepts fits in this, so taking a download in Idle does not
    // allocate.
    LuaFileData.reserve(kLuaFileCapacity);
}

// Every step the sequencer runs itself. A step that waits for a reply keeps
// frames sent at once back; quiet points are where such a frame may go out
// without a step taking its reply: idle, and between the waveform cycle's
// requests. Never inside a task, a download or a scan.
std::span<const Sequencer::OwnStep> Sequencer::OwnSteps() {
    using S = Sequencer;
    // Each row gives the step, whether it waits for a reply and whether it is a quiet point; no
    // row has both set. The sending steps of a task have neither, so no frame can slip in between
    // taking a task and sending it. The table is static, so pointers to its rows stay valid.
    static constexpr OwnStep kSteps[] = {
        {{step::kIdle, false, true}, &S::Idle},
        {{step::kWaveStart, false, true}, &S::WaveformCycle},
        {{step::kWaveTrigger, false, true}, &S::WaveformCycle},
        {{step::kWaveTriggerWait, true, false}, &S::WaveformCycle},
        {{step::kCh1Block, false, true}, &S::WaveformCycle},
        {{step::kCh1BlockWait, true, false}, &S::WaveformCycle},
        {{step::kCh2Start, false, true}, &S::WaveformCycle},
        {{step::kCh2Block, false, true}, &S::WaveformCycle},
        {{step::kCh2BlockWait, true, false}, &S::WaveformCycle},
        {{step::kWavePublish, false, true}, &S::WaveformCycle},
        {{step::kLuaStart, false, false}, &S::LuaDownload},
        {{step::kLuaBlock, false, false}, &S::LuaDownload},
        {{step::kLuaBlockWait, true, false}, &S::LuaDownload},
        {{step::kLuaDone, false, false}, &S::LuaDownload},
        {{step::kGpioMeterRead, false, true}, &S::LiveReadings},
        {{step::kGpioMeterWait, true, false}, &S::LiveReadings},
        {{step::kAdcRead, false, true}, &S::LiveReadings},
        {{step::kAdcWait, true, false}, &S::LiveReadings},
        {{step::kRead, false, false}, &S::Tasks},
        {{step::kReadWait, true, false}, &S::Tasks},
        {{step::kWriteSingle, false, false}, &S::Tasks},
        {{step::kWriteSingleWait, true, false}, &S::Tasks},
        {{step::kWriteMultiple, false, false}, &S::Tasks},
        {{step::kWriteMultipleWait, true, false}, &S::Tasks},
        {{step::kWriteCoils, false, false}, &S::Tasks},
        {{step::kWriteCoilsWait, true, false}, &S::Tasks},
        // The scan's window counts as waiting: answers from anyone arrive in it.
        {{step::kScan, false, false}, &S::Scan},
        {{step::kScanCollect, true, false}, &S::Scan},
    };
    return kSteps;
}

const Sequencer::OwnStep* Sequencer::FindOwn(std::int32_t step) {
    const auto steps = OwnSteps();
    const auto it = std::find_if(steps.begin(), steps.end(),
                                 [step](const OwnStep& o) { return o.row.step == step; });
    return it == steps.end() ? nullptr : &*it;
}

// Looks in the own table first, as UserCmd does, so both agree on who runs a step. Null means
// nobody knows the step; it then counts neither as waiting nor as a quiet point.
const StepRow* Sequencer::CurrentRow() const {
    const std::int32_t step = s_.SeqStep;
    if (const OwnStep* own = FindOwn(step)) {
        return &own->row;
    }
    if (extension_ == nullptr) {
        return nullptr;
    }
    const auto rows = extension_->Steps();
    const auto it =
        std::find_if(rows.begin(), rows.end(), [step](const StepRow& r) { return r.step == step; });
    return it == rows.end() ? nullptr : &*it;
}

bool Sequencer::AwaitingReply() const {
    const StepRow* row = CurrentRow();
    return row != nullptr && row->waitsForReply;
}

bool Sequencer::AtQuietPoint() const {
    const StepRow* row = CurrentRow();
    return row != nullptr && row->quietPoint;
}

void Sequencer::UserCmd(const LinkSettings& settings) {
    if (extension_ != nullptr) {
        // Called before the step is looked up, so a step changed here would already count in this
        // pass.
        extension_->BeforeStep(s_, settings);
    }
    if (const OwnStep* own = FindOwn(s_.SeqStep)) {
        (this->*own->run)(settings);
    } else if (extension_ != nullptr) {
        // Without an extension an unknown step does nothing, and SeqStep stays as it is.
        extension_->RunStep(s_);
    }
}

// Cuts the current cycle short when a task waits. The task stays in the inbox until Idle takes it
// on a later pass, so a caller that gets true must not set another step afterwards.
bool Sequencer::TaskCheck() {
    if (inbox_.TaskPending()) {
        s_.SeqStep = step::kIdle;
        return true;
    }
    return false;
}

bool Sequencer::Elapsed(Tick limit) const {
    // Strictly greater: with a limit of 100, exactly 100 ticks are still in time and 101 are not.
    return ElapsedSince(StepTick, clock_.TickNow()) > limit;
}

// Sends nothing itself. It goes with a request made through send_, and the tick it stores is the
// start that Wait measures from.
void Sequencer::Send(std::int32_t next) {
    s_.SeqStep = next;
    StepTick = clock_.TickNow();
}

void Sequencer::Wait(std::int32_t onReply, Tick limit, std::int32_t onTimeout) {
    if (s_.ReplyReceived) {
        s_.SeqStep = onReply;
    }
    // Tested last and on its own, so it overrides the reply: if both hold in the same pass,
    // onTimeout is the next step. If neither holds, the step stays and is polled again.
    if (Elapsed(limit)) {
        s_.SeqStep = onTimeout;
    }
}

void Sequencer::Idle(const LinkSettings& settings) {
    std::vector<std::uint8_t>& file = LuaFileData;
    if (inbox_.TakeTask(task_, file)) {
        // The task code is itself the step to start at, so the task begins with the next UserCmd
        // call.
        s_.SeqStep = task_.QueuedTaskCode;
        s_.PendingRegister = task_.QueuedRegister;
        s_.PendingValue = task_.QueuedValue;
        s_.PendingCount = task_.QueuedCount;
        // Counts are not always words: 2000 coils fill only 250 words, yet the count is 2000. The
        // limit keeps the copy inside the 1024 slots; words beyond the task's data are zero.
        std::copy_n(task_.QueuedWords.begin(), std::min<std::size_t>(task_.QueuedCount, kWordSlots),
                    s_.PendingWords.begin());
        if (task_.QueuedTaskCode == kTaskLuaDownload) {
            // Read after TakeTask has filled LuaFileData, so it is the length of this file and not
            // of the one before.
            LuaFileLen = static_cast<std::uint32_t>(LuaFileData.size());
        } else if (task_.QueuedTaskCode == kTaskScan) {
            // Emptied before the scan starts, so devices found by an earlier scan do not linger
            // among the new answers.
            replies_.Devices().Clear();
        }
    } else if (settings.autoRefresh) {
        // Reached only with no task to take, so tasks go ahead of the refresh. With autoRefresh
        // off the step stays idle.
        s_.SeqStep = step::kWaveStart;
    }
}

}  // namespace vantrel
