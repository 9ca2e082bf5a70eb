// The main thread's side of the link: the task slot, frames to send at once,
// the settings snapshot and serial-port commands. Safe to use from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "link/at_once_frame.h"
#include "link/link_settings.h"
#include "link/modbus_frame.h"
#include "link/queued_task.h"
#include "link/wakeup.h"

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

    // The one-slot queue: a task queued before the sequencer took the last
    // one replaces it. Fields first, TaskPending last.
    void QueueWriteRegister(std::uint16_t reg, std::uint16_t value);
    // Refuses (false, nothing queued) more words than one 10H frame carries.
    bool QueueWriteRegisters(std::uint16_t reg, std::span<const std::uint16_t> words);
    void QueueWriteCoils(std::uint16_t firstCoil, std::uint16_t count,
                         std::span<const std::uint8_t> bytes);
    void QueueReadRegisters(std::uint16_t reg, std::uint16_t count);
    void QueueScan();
    // Returns false (nothing queued) for a file above 1 MiB. An empty file
    // goes out as one block of length 0.
    bool QueueLuaDownload(std::span<const std::uint8_t> file);

    bool TaskPending() const { return pending_.load(std::memory_order_acquire); }
    // Communication thread: clears TaskPending, then copies the task.
    bool TakeTask(QueuedTask& task, std::vector<std::uint8_t>& file);

    // Frames to send at once, in the order the user acted: a frame waits for
    // a task queued before it. A newer write to the same registers replaces
    // one still waiting, so a dragged control never sends stale values.
    // False when the frame could not be built (too long) or too many wait.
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

    // Report the next write-multiple acknowledgement ("写寄存器成功").
    void SetReportWriteOk() { reportWriteOk_.store(true, std::memory_order_release); }
    bool TakeReportWriteOk() { return reportWriteOk_.exchange(false, std::memory_order_acq_rel); }

    // Becomes readable whenever something above arrives, so the
    // communication thread wakes at once instead of at its next poll.
    Wakeup& WakeSignal() { return wakeup_; }

  private:
    void Queue(const QueuedTask& task);
    bool PushAtOnce(AtOnceFrame& f);

    mutable std::mutex mutex_;
    LinkSettings settings_;
    std::atomic<std::uint64_t> version_{0};
    QueuedTask task_;
    std::uint64_t submitted_ = 0;  // counts tasks and frames as the user asks for them
    std::uint64_t taskOrder_ = 0;
    std::vector<std::uint8_t> file_;
    std::atomic<bool> pending_{false};
    static constexpr std::size_t kAtOnceSlots = 16;
    std::vector<AtOnceFrame> atOnce_;  // ring of kAtOnceSlots, allocated once
    std::size_t atOnceHead_ = 0;
    std::size_t atOnceCount_ = 0;
    // Lets the communication thread skip the lock on passes with nothing new.
    std::atomic<bool> anyAtOnce_{false};
    std::atomic<bool> anySerialCommand_{false};
    SerialCommand serialCommand_ = SerialCommand::None;
    SerialSettings serialSettings_;
    std::atomic<bool> reportWriteOk_{false};
    Wakeup wakeup_;
};

}  // namespace vantrel
