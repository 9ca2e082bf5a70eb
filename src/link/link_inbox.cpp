/*
 * Passes requests between threads through state guarded by one mutex: a settings snapshot, a
 * one-task slot, a ring of frames and a serial command. Producers change the state and its atomic
 * flag under the lock and signal the wakeup after releasing it. Takers of frames and serial
 * commands look at the flag first and lock only when it is set. Tasks and frames draw their order
 * from one counter, which lets TakeAtOnce hold back a frame asked for after a task that is still
 * waiting.
 */
#include "link/link_inbox.h"

#include <algorithm>

#include "registers/register_map.h"

namespace vantrel {

LinkInbox::LinkInbox() : atOnce_(kAtOnceSlots) {
    // Reserved up front: QueueLuaDownload refuses longer files, so its copy under the lock does
    // not have to allocate.
    file_.reserve(kLuaFileCapacity);
}

void LinkInbox::Publish(const LinkSettings& settings) {
    {
        std::lock_guard lock(mutex_);
        settings_ = settings;
        // Raised under the same lock as the copy: a reader that sees the new version and then
        // calls Settings gets this snapshot or a newer one.
        version_.fetch_add(1, std::memory_order_release);
    }
    wakeup_.Signal();
}

LinkSettings LinkInbox::Settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void LinkInbox::Queue(const QueuedTask& task) {
    {
        std::lock_guard lock(mutex_);
        task_ = task;
        // A replacing task takes a new number, not that of the task it replaces. With task 5 and
        // frame 6 waiting, a new task gets 7 and frame 6 may now go out ahead of it.
        taskOrder_ = ++submitted_;
        pending_.store(true, std::memory_order_release);
    }
    wakeup_.Signal();
}

void LinkInbox::QueueWriteRegister(std::uint16_t reg, std::uint16_t value) {
    QueuedTask t;
    t.QueuedTaskCode = kTaskWriteSingle;
    t.QueuedRegister = reg;
    t.QueuedValue = value;
    Queue(t);
}

bool LinkInbox::QueueWriteRegisters(std::uint16_t reg, std::span<const std::uint16_t> words) {
    if (words.size() > frame::kMaxWriteWords) {
        return false;
    }
    QueuedTask t;
    t.QueuedTaskCode = kTaskWriteMultiple;
    t.QueuedRegister = reg;
    t.QueuedCount = static_cast<std::uint16_t>(words.size());
    std::copy(words.begin(), words.end(), t.QueuedWords.begin());
    Queue(t);
    return true;
}

void LinkInbox::QueueWriteCoils(std::uint16_t firstCoil, std::uint16_t count,
                                std::span<const std::uint8_t> bytes) {
    QueuedTask t;
    t.QueuedTaskCode = kTaskWriteCoils;
    t.QueuedRegister = firstCoil;
    // Ten coils need (10 + 7) / 8 = 2 bytes. Each byte fills a word slot of its own, and the copy
    // stops early at the end of the input or of the slots.
    const std::size_t n = std::min({(std::size_t{count} + 7) / 8, bytes.size(), kWordSlots});
    std::copy_n(bytes.begin(), n, t.QueuedWords.begin());
    t.QueuedCount = count;
    Queue(t);
}

void LinkInbox::QueueReadRegisters(std::uint16_t reg, std::uint16_t count) {
    QueuedTask t;
    t.QueuedTaskCode = kTaskRead;
    t.QueuedRegister = reg;
    t.QueuedCount = count;
    Queue(t);
}

void LinkInbox::QueueScan() {
    QueuedTask t;
    t.QueuedTaskCode = kTaskScan;
    Queue(t);
}

bool LinkInbox::QueueLuaDownload(std::span<const std::uint8_t> file) {
    if (file.size() > kLuaFileCapacity) {
        return false;
    }
    QueuedTask t;
    t.QueuedTaskCode = kTaskLuaDownload;
    {
        // The bytes go in before the task that refers to them, so TakeTask finds them in place.
        std::lock_guard lock(mutex_);
        file_.assign(file.begin(), file.end());
    }
    Queue(t);
    return true;
}

bool LinkInbox::TakeTask(QueuedTask& task, std::vector<std::uint8_t>& file) {
    std::lock_guard lock(mutex_);
    // Flag and task change under one lock, so a task queued meanwhile waits and sets the flag
    // again instead of being lost.
    if (!pending_.exchange(false, std::memory_order_acq_rel)) {
        return false;
    }
    task = task_;
    if (task.QueuedTaskCode == kTaskLuaDownload) {
        // Copied, not moved, so file_ keeps its reserved storage.
        file.assign(file_.begin(), file_.end());
    }
    return true;
}

namespace {

// Two writes of the same registers: only the newer one needs to go out.
bool SameWrite(const AtOnceFrame& a, const AtOnceFrame& b) {
    // A broadcast frame starts with the 6 bytes of the MAC, which puts the function code at 7
    // instead of 1.
    const std::uint8_t fa = a.bytes[a.broadcast ? 7 : 1];
    const std::uint8_t fb = b.bytes[b.broadcast ? 7 : 1];
    const bool write = fa == reg::kFnWriteSingle || fa == reg::kFnWriteMultiple;
    // Register and count must both match: a write of two registers at 100 does not replace one of
    // a single register at 101. Broadcasts must also go to the same MAC.
    return write && fa == fb && a.broadcast == b.broadcast && a.reg == b.reg &&
           a.count == b.count &&
           (!a.broadcast || std::equal(a.bytes.begin(), a.bytes.begin() + 6, b.bytes.begin()));
}

}  // namespace

bool LinkInbox::PushAtOnce(AtOnceFrame& f) {
    {
        std::lock_guard lock(mutex_);
        // Drop a waiting write of the same registers, closing the gap.
        std::size_t kept = 0;
        // Compacts in place; kept never passes i, so no unread frame is overwritten. With the head
        // at 14 and three frames in slots 14, 15 and 0, dropping the second moves the third from
        // slot 0 to 15.
        for (std::size_t i = 0; i < atOnceCount_; ++i) {
            AtOnceFrame& waiting = atOnce_[(atOnceHead_ + i) % kAtOnceSlots];
            if (SameWrite(waiting, f)) {
                continue;
            }
            if (kept != i) {
                atOnce_[(atOnceHead_ + kept) % kAtOnceSlots] = waiting;
            }
            ++kept;
        }
        atOnceCount_ = kept;
        // Tested after the compaction, so a full ring still accepts a write that replaces a
        // waiting one. On refusal nothing was dropped, since the count is still at its maximum.
        if (atOnceCount_ == kAtOnceSlots) {
            return false;
        }
        // Numbered under the lock, so order rises from head to tail and TakeAtOnce need only
        // compare the head. A replacing write joins the tail.
        f.order = ++submitted_;
        atOnce_[(atOnceHead_ + atOnceCount_) % kAtOnceSlots] = f;
        ++atOnceCount_;
        anyAtOnce_.store(true, std::memory_order_release);
    }
    wakeup_.Signal();
    return true;
}

bool LinkInbox::TakeAtOnce(AtOnceFrame& out) {
    if (!anyAtOnce_.load(std::memory_order_acquire)) {
        return false;
    }
    std::lock_guard lock(mutex_);
    if (atOnceCount_ == 0) {
        return false;
    }
    // Relaxed is enough because pending_ is written under this mutex. If task 3 is waiting, frame
    // 4 stays and frame 2 goes; anyAtOnce_ remains set, so a later pass tries again.
    if (pending_.load(std::memory_order_relaxed) && taskOrder_ < atOnce_[atOnceHead_].order) {
        return false;
    }
    out = atOnce_[atOnceHead_];
    atOnceHead_ = (atOnceHead_ + 1) % kAtOnceSlots;
    --atOnceCount_;
    anyAtOnce_.store(atOnceCount_ != 0, std::memory_order_release);
    return true;
}

std::size_t LinkInbox::DiscardAtOnce() {
    if (!anyAtOnce_.load(std::memory_order_acquire)) {
        return 0;
    }
    std::lock_guard lock(mutex_);
    const std::size_t n = atOnceCount_;
    // The head can stay where it is: with a count of 0, the next push lands on the slot it points
    // to.
    atOnceCount_ = 0;
    anyAtOnce_.store(false, std::memory_order_release);
    return n;
}

bool LinkInbox::SendReadRegisters(std::uint16_t reg, std::uint16_t count) {
    AtOnceFrame f;
    f.recordsInFlight = true;
    f.reg = reg;
    f.count = count;
    f.length = static_cast<std::uint16_t>(frame::BuildReadRegisters(f.bytes.data(), reg, count));
    return PushAtOnce(f);
}

bool LinkInbox::SendWriteRegister(std::uint16_t reg, std::uint16_t value) {
    AtOnceFrame f;
    f.recordsInFlight = true;
    f.reg = reg;
    f.value = value;
    f.length = static_cast<std::uint16_t>(frame::BuildWriteRegister(f.bytes.data(), reg, value));
    return PushAtOnce(f);
}

bool LinkInbox::SendWriteRegisters(std::uint16_t reg, std::span<const std::uint16_t> words) {
    // Checked before the build, which writes into the frame's own byte array, and before the count
    // is narrowed to 16 bits.
    if (words.size() > frame::kMaxWriteWords) {
        return false;
    }
    AtOnceFrame f;
    f.recordsInFlight = true;
    f.reg = reg;
    f.count = static_cast<std::uint16_t>(words.size());
    f.length = static_cast<std::uint16_t>(frame::BuildWriteRegisters(f.bytes.data(), reg, words));
    return PushAtOnce(f);
}

bool LinkInbox::BroadcastWriteRegisters(const frame::Mac& mac, std::uint16_t reg,
                                        std::span<const std::uint16_t> words) {
    if (words.size() > frame::kMaxBroadcastWords) {
        return false;
    }
    AtOnceFrame f;
    f.broadcast = true;
    f.recordsInFlight = true;
    f.reg = reg;
    f.count = static_cast<std::uint16_t>(words.size());
    f.length =
        static_cast<std::uint16_t>(frame::BuildBroadcastWrite(f.bytes.data(), mac, reg, words));
    return PushAtOnce(f);
}

bool LinkInbox::SendLuaCommand(std::span<const std::uint8_t> text) {
    AtOnceFrame f;
    f.length = static_cast<std::uint16_t>(frame::BuildLuaCommand(f.bytes.data(), text));
    // A built length of 0 counts as failure and leaves the ring untouched.
    return f.length != 0 && PushAtOnce(f);
}

void LinkInbox::RequestSerialOpen(const SerialSettings& settings) {
    {
        std::lock_guard lock(mutex_);
        // One slot, last request wins: an Open followed by a Close before the next take yields
        // just the Close.
        serialCommand_ = SerialCommand::Open;
        serialSettings_ = settings;
        anySerialCommand_.store(true, std::memory_order_release);
    }
    wakeup_.Signal();
}

void LinkInbox::RequestSerialClose() {
    {
        std::lock_guard lock(mutex_);
        serialCommand_ = SerialCommand::Close;
        anySerialCommand_.store(true, std::memory_order_release);
    }
    wakeup_.Signal();
}

SerialCommand LinkInbox::TakeSerialCommand(SerialSettings& settings) {
    if (!anySerialCommand_.load(std::memory_order_acquire)) {
        return SerialCommand::None;
    }
    std::lock_guard lock(mutex_);
    anySerialCommand_.store(false, std::memory_order_release);
    const SerialCommand c = serialCommand_;
    serialCommand_ = SerialCommand::None;
    // For None and Close the caller's settings stay as they were.
    if (c == SerialCommand::Open) {
        settings = serialSettings_;
    }
    return c;
}

}  // namespace vantrel
