// The steps started by a queued task: the Lua download, the generic reads
// and writes, and the device scan.
#include <QCoreApplication>

#include "link/reply_handler.h"
#include "registers/register_map.h"
#include "sequencer/sequencer.h"

namespace vantrel {
namespace {

// Limit for the register and coil tasks: FinishTask gets this value from each of their wait steps.
constexpr Tick kTaskTimeoutMs = 1000;
// Applies to the wait for one block, not to the download as a whole, so a long file may take many
// times this long and still succeed.
constexpr Tick kLuaBlockTimeoutMs = 500;
// A collecting time rather than a time-out: the scan runs for the whole of it even when answers
// come early, and its end is the normal end of the scan.
constexpr Tick kScanWindowMs = 100;

}  // namespace

// Shared by the wait steps of the generic tasks and called again on each pass until the wait is
// over. Reply and time-out both lead to idle, so the step alone cannot tell them apart afterwards;
// the outcome is therefore worked out before Wait may change the step.
void Sequencer::FinishTask(std::int32_t code, Tick limit) {
    // A reply seen together with the time-out is overridden by it.
    const bool answered = s_.ReplyReceived && !Elapsed(limit);
    Wait(step::kIdle, limit, step::kIdle);
    // While the step is still waiting nothing is reported. Once it is idle the next pass no longer
    // comes here, so the task is reported once.
    if (s_.SeqStep == step::kIdle) {
        events_.Report(report::TaskFinished{code, answered});
    }
}

// Loops between the block step and its wait until LuaFileOffset reaches LuaFileLen. LuaFileData
// must hold at least LuaFileLen bytes, because the blocks are cut straight out of it.
void Sequencer::LuaDownload(const LinkSettings&) {
    switch (s_.SeqStep) {
        case step::kLuaStart:
            LuaFileOffset = 0;
            s_.SeqStep = step::kLuaBlock;
            break;
        case step::kLuaBlock:
            // Picks the block's length: a file of two and a half blocks goes out as full, full,
            // half. An empty file still sends one block, of length 0, and then counts as done. The
            // subtraction below cannot wrap, since the wait step returns here only while the
            // offset is below the length.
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
            Send(step::kLuaBlockWait);
            break;
        case step::kLuaBlockWait:
            if (s_.ReplyReceived) {
                // The offset moves only once the block is answered, and by the length actually
                // sent, so a short last block lands exactly on LuaFileLen.
                LuaFileOffset += LuaBlockLength;
                s_.SeqStep = LuaFileOffset < LuaFileLen ? step::kLuaBlock : step::kLuaDone;
            }
            // Tested after the reply on purpose of order: when both hold in one pass, the time-out
            // overwrites the step chosen above and the download ends as failed.
            if (Elapsed(kLuaBlockTimeoutMs)) {
                s_.SeqStep = step::kIdle;
                events_.Report(report::LogLine{
                    LogTarget::LuaOut,
                    QCoreApplication::translate("Sequencer", "通信超时，下载失败")});
                events_.Report(report::TaskFinished{kTaskLuaDownload, false});
            }
            break;
        case step::kLuaDone:
            events_.Report(report::LogLine{LogTarget::LuaOut,
                                           QCoreApplication::translate("Sequencer", "下载成功")});
            events_.Report(report::TaskFinished{kTaskLuaDownload, true});
            s_.SeqStep = step::kIdle;
            break;
        default:
            break;
    }
}

// They send from the sequencer's copy of the task, not from the in-flight
// slots: a frame sent at once between the idle step and this one has
// replaced those.
void Sequencer::Tasks(const LinkSettings&) {
    switch (s_.SeqStep) {
        case step::kRead:
            send_.SendReadRegisters(task_.QueuedRegister, task_.QueuedCount);
            Send(step::kReadWait);
            break;
        case step::kReadWait:
            FinishTask(kTaskRead, kTaskTimeoutMs);
            break;
        case step::kWriteSingle:
            send_.SendWriteRegister(task_.QueuedRegister, task_.QueuedValue);
            Send(step::kWriteSingleWait);
            break;
        case step::kWriteSingleWait:
            FinishTask(kTaskWriteSingle, kTaskTimeoutMs);
            break;
        case step::kWriteMultiple:
            send_.SendWriteRegisters(task_.QueuedRegister, task_.QueuedCount,
                                     task_.QueuedWords.data());
            Send(step::kWriteMultipleWait);
            break;
        case step::kWriteMultipleWait:
            if (s_.ReplyReceived && task_.ReportWriteOk) {
                events_.Report(report::LogLine{
                    LogTarget::LuaOut, QCoreApplication::translate("Sequencer", "写寄存器成功")});
            }
            FinishTask(kTaskWriteMultiple, kTaskTimeoutMs);
            break;
        case step::kWriteCoils:
            send_.SendWriteCoils(task_.QueuedRegister, task_.QueuedCount, task_.QueuedWords.data());
            Send(step::kWriteCoilsWait);
            break;
        case step::kWriteCoilsWait:
            FinishTask(kTaskWriteCoils, kTaskTimeoutMs);
            break;
        default:
            break;
    }
}

void Sequencer::RequestLost() {
    // A step missing from the sequencer's own table belongs to the extension, which alone knows
    // how to recover it.
    if (extension_ != nullptr && FindOwn(s_.SeqStep) == nullptr) {
        extension_->PortLost(s_);
        return;
    }
    // The reply is already in and the wait step will take it on its next pass; stepping back now
    // would send the same request twice.
    if (s_.ReplyReceived) {
        return;
    }
    switch (s_.SeqStep) {
        case step::kReadWait:
        case step::kWriteSingleWait:
        case step::kWriteMultipleWait:
        case step::kWriteCoilsWait:
            // Going from 1101 to 1100, for example, repeats the single write. task_ still holds
            // the request, so the send step builds the same one again. This relies on each wait
            // step being numbered one above its send step.
            --s_.SeqStep;  // each task's send step is the one before its wait
            break;
        default:
            break;
    }
}

// Every answer within the window is recorded by the decoder.
void Sequencer::Scan(const LinkSettings&) {
    switch (s_.SeqStep) {
        case step::kScan:
            send_.BroadcastReadRegisters(frame::kAllDevices, reg::kDeviceRecord,
                                         reg::kDeviceRecordCount);
            Send(step::kScanCollect);
            break;
        case step::kScanCollect:
            // ReplyReceived is not looked at, because one broadcast can bring several answers and
            // the first must not end the scan. The scan succeeds when the device list holds at
            // least one entry.
            if (Elapsed(kScanWindowMs)) {
                s_.SeqStep = step::kIdle;
                events_.Report(report::TaskFinished{kTaskScan, replies_.Devices().Count() > 0});
            }
            break;
        default:
            break;
    }
}

}  // namespace vantrel
