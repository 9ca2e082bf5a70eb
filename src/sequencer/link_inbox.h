// The main thread's side of the link: the task slot, frames to send at once,
// the settings snapshot and serial-port commands. Safe to use from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "frame/at_once_frame.h"
#include "frame/modbus_frame.h"
#include "link/link_settings.h"
#include "sequencer/queued_task.h"
#include "transport/wakeup.h"

namespace vantrel {

enum class SerialCommand { None, Open, Close };

// The main thread's side of the link. Every member function is thread-safe.
class LinkInbox {
  public:
    LinkInbox();

    void Publish(const LinkSettings& settings);
    LinkSettings Settings() const;
    // Grows with every Publish, so a reader copies the snapshot only when it changed.
    std::uint64_t SettingsVersion() const { return version_.load(std::memory_order_acquire); }

    // Tasks for the sequencer, taken at its idle step one at a time, oldest
    // first:
    //  - Writes (06H, 10H, 0FH) wait in a short queue of kWriteQueueSlots and
    //    go out in the order they were asked for. A newer write of the same
    //    registers (same function, start register and count) replaces the
    //    waiting one only when that one is the last thing asked for: anything
    //    asked for after it (a task or a frame sent at once) was meant to
    //    reach the instrument after it. The replacement keeps its place.
    //    Writes of a command register (0xBFFF, 0xFF7F, 0x021C, 0xFF8D,
    //    0xFF8E) are never replaced: each one makes the instrument do
    //    something. With the queue full a write is refused: the call returns
    //    false, nothing is queued, and the communication thread logs
    //    "任务队列已满..." in Memo1 (TakeRefused).
    //  - Reads, the scan and the Lua download share one slot: a newer one
    //    replaces one still waiting there. Each of these is the start of an
    //    exchange whose answer is all that counts, so only the latest matters.
    //  - A frame sent at once (below) waits for every task queued before it.
    //
    // Worked example, all queued while the sequencer is busy with a capture:
    //   1. coils 3..3 := 1         D3 on
    //   2. coils 3..3 := 0         D3 off: replaces 1, the last thing asked for
    //   3. write 0xBFFF := 1       "打开校准"
    //   4. write 0xC000, 4 words   a calibration point
    //   5. write 0xBFFF := 0       "关闭校准": 3 is not replaced, 4 came after it
    //   6. write 0x0202 := 1       CH1 range
    //   7. read 0xC000, 232        the calibration table
    //   8. write 0x0202 := 2       CH1 range again: 7 came after 6, so both go
    //   9. read 0x0008, 24         replaces the read of 7
    // The sequencer then sends 2, 3, 4, 5, 6, 8 and 9: D3 off, calibration
    // on, the point, calibration off, range 1, range 2, the read of 0x0008.
    // Only D3 on (1) and the calibration read (7) never go out.
    // A 06H write of 0x0081 and a 10H write of 0x0081..0x0082 are not the
    // same registers to this rule: both go out, in order.
    static constexpr std::size_t kWriteQueueSlots = 16;
    bool QueueWriteRegister(std::uint16_t reg, std::uint16_t value);
    // Also refuses more words than one 10H frame carries.
    bool QueueWriteRegisters(std::uint16_t reg, std::span<const std::uint16_t> words,
                             bool reportWriteOk = false);
    bool QueueWriteCoils(std::uint16_t firstCoil, std::uint16_t count,
                         std::span<const std::uint8_t> bytes);
    void QueueReadRegisters(std::uint16_t reg, std::uint16_t count);
    void QueueScan();
    // Returns false (nothing queued) for a file above 1 MiB. An empty file
    // goes out as one block of length 0.
    bool QueueLuaDownload(std::span<const std::uint8_t> file);

    bool TaskPending() const { return pending_.load(std::memory_order_acquire); }
    // Communication thread: takes the oldest waiting task.
    bool TakeTask(QueuedTask& task, std::vector<std::uint8_t>& file);
    // Drops every waiting task (the end of a firmware upgrade); returns how
    // many there were.
    std::size_t DiscardTasks();
    // Writes and frames refused since the last call, and the register of the first.
    std::size_t TakeRefused(std::uint16_t& firstRegister);

    // Frames to send at once, in the order the user acted: a frame waits for
    // a task queued before it. A newer write to the same registers replaces
    // one still waiting when that one is the last thing asked for (the rule
    // of the writes above), so a dragged control sends only its latest value
    // and never overtakes what the user did in between.
    // False when the frame could not be built (too long) or kAtOnceSlots
    // wait already (refused, and logged as a refused write is).
    bool SendReadRegisters(std::uint16_t reg, std::uint16_t count);
    bool SendWriteRegister(std::uint16_t reg, std::uint16_t value);
    bool SendWriteRegisters(std::uint16_t reg, std::span<const std::uint16_t> words);
    bool BroadcastWriteRegisters(const frame::Mac& mac, std::uint16_t reg,
                                 std::span<const std::uint16_t> words);
    bool SendLuaCommand(std::span<const std::uint8_t> text);
    // The next frame, unless a task queued before it is still waiting.
    bool TakeAtOnce(AtOnceFrame& out);
    // Drops the frames waiting to be sent; returns how many there were.
    std::size_t DiscardAtOnce();

    // Serial port open/close requests, carried out by the communication thread.
    void RequestSerialOpen(const SerialSettings& settings);
    void RequestSerialClose();
    SerialCommand TakeSerialCommand(SerialSettings& settings);

    // Becomes readable whenever something above arrives, so the
    // communication thread wakes at once instead of at its next poll.
    Wakeup& WakeSignal() { return wakeup_; }

  private:
    // A task with when it was asked for, among tasks and frames.
    struct Waiting {
        QueuedTask task;
        std::uint64_t order = 0;
    };
    void QueueSlot(const QueuedTask& task);
    bool QueueWrite(const QueuedTask& task);
    // Under the lock: when the oldest waiting task was asked for, 0 for none.
    std::uint64_t OldestTaskOrder() const;
    void UpdatePending() {
        pending_.store(slotFull_ || !writes_.empty(), std::memory_order_release);
    }
    bool PushAtOnce(AtOnceFrame& f);

    mutable std::mutex mutex_;
    LinkSettings settings_;
    std::atomic<std::uint64_t> version_{0};
    Waiting slot_;  // the read, scan or Lua download
    bool slotFull_ = false;
    std::vector<Waiting> writes_;  // oldest first; capacity kWriteQueueSlots, reserved once
    std::size_t refused_ = 0;
    std::uint16_t firstRefused_ = 0;
    std::uint64_t submitted_ = 0;  // counts tasks and frames as the user asks for them
    std::vector<std::uint8_t> file_;
    std::atomic<bool> pending_{false};
    static constexpr std::size_t kAtOnceSlots = 16;
    std::vector<AtOnceFrame> atOnce_;  // ring of kAtOnceSlots, allocated once
    std::size_t atOnceHead_ = 0;
    std::size_t atOnceCount_ = 0;
    // Lets the communication thread skip the lock on passes with nothing new.
    std::atomic<bool> anyAtOnce_{false};
    std::atomic<bool> anySerialCommand_{false};
    std::atomic<bool> anyRefused_{false};
    SerialCommand serialCommand_ = SerialCommand::None;
    SerialSettings serialSettings_;
    Wakeup wakeup_;
};

}  // namespace vantrel
