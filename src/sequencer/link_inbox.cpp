/*
 * Hands work from the threads that ask for it to the communication thread that carries it out. The
 * putting side changes the shared state under mutex_, raises an atomic flag or version and signals
 * wakeup_ after letting go of the lock. The taking side looks at the flag first, so a pass with
 * nothing new costs no lock. One counter, submitted_, numbers tasks and frames together; comparing
 * those numbers keeps a frame behind the tasks asked for before it and tells whether a waiting
 * write is still the last thing asked for.
 */
#include "sequencer/link_inbox.h"

#include <algorithm>

#include "registers/register_map.h"

namespace vantrel {

// The ring gets its 16 elements now, while file_ and writes_ only get capacity. The size checks in
// QueueLuaDownload and QueueWrite keep both within it, so neither reallocates later while the
// mutex is held.
LinkInbox::LinkInbox() : atOnce_(kAtOnceSlots) {
    file_.reserve(kLuaFileCapacity);
    writes_.reserve(kWriteQueueSlots);
}

void LinkInbox::Publish(const LinkSettings& settings) {
    {
        std::lock_guard lock(mutex_);
        settings_ = settings;
        // Raised under the same lock as the copy: a reader that sees the new version and then
        // calls Settings() gets this snapshot or a newer one, never the old one.
        version_.fetch_add(1, std::memory_order_release);
    }
    wakeup_.Signal();
}

LinkSettings LinkInbox::Settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

namespace {

// A write to one of these starts something on the instrument (calibration
// mode on or off, the reset of the table, a CPU reset, a capture, an erase):
// each one is an order of its own, not a value that a newer one supersedes.
bool IsCommandRegister(std::uint16_t r) {
    return r == reg::kCalibCommand || r == reg::kCpuControl || r == reg::kCaptureTrigger ||
           r == reg::kEraseSector || r == reg::kProgramEnd;
}

// A write of the same registers (or coils): the newer one makes the waiting one needless.
bool SameTaskWrite(const QueuedTask& a, const QueuedTask& b) {
    // A 06H task leaves QueuedCount at 0, so comparing counts does not keep two of them apart. For
    // coils QueuedRegister is a coil number, which may equal a command register's address by
    // chance; hence that test is skipped for them.
    return a.QueuedTaskCode == b.QueuedTaskCode && a.QueuedRegister == b.QueuedRegister &&
           a.QueuedCount == b.QueuedCount &&
           (a.QueuedTaskCode == kTaskWriteCoils || !IsCommandRegister(a.QueuedRegister));
}

}  // namespace

void LinkInbox::QueueSlot(const QueuedTask& task) {
    {
        std::lock_guard lock(mutex_);
        slot_.task = task;
        // Unlike a replaced write, a replaced slot task gets a new number and so moves to the
        // back. With a read at 2 and a write at 3, a second read becomes 4 and goes out after the
        // write.
        slot_.order = ++submitted_;
        slotFull_ = true;
        UpdatePending();
    }
    wakeup_.Signal();
}

bool LinkInbox::QueueWrite(const QueuedTask& task) {
    bool queued = true;
    {
        std::lock_guard lock(mutex_);
        // Only the last thing asked for may be replaced: anything behind a
        // waiting write was meant to reach the instrument after it.
        if (!writes_.empty() && writes_.back().order == submitted_ &&
            SameTaskWrite(writes_.back().task, task)) {
            // Only the task is exchanged. The order number stays, and submitted_ does not move, so
            // a third write of the same registers can replace this one in turn. ReportWriteOk is
            // taken from the newer task too.
            writes_.back().task = task;
        } else if (writes_.size() < kWriteQueueSlots) {
            writes_.push_back(Waiting{task, ++submitted_});
            UpdatePending();
        } else {
            queued = false;
            // Counts every refusal but keeps the register of the first only, until TakeRefused
            // resets the count. submitted_ is not raised, so a refused write leaves no gap and the
            // last accepted one can still be replaced.
            if (refused_++ == 0) {
                firstRefused_ = task.QueuedRegister;
            }
            anyRefused_.store(true, std::memory_order_release);
        }
    }
    // Also for a refusal: the communication thread logs it.
    wakeup_.Signal();
    return queued;
}

bool LinkInbox::QueueWriteRegister(std::uint16_t reg, std::uint16_t value) {
    QueuedTask t;
    t.QueuedTaskCode = kTaskWriteSingle;
    t.QueuedRegister = reg;
    t.QueuedValue = value;
    return QueueWrite(t);
}

bool LinkInbox::QueueWriteRegisters(std::uint16_t reg, std::span<const std::uint16_t> words,
                                    bool reportWriteOk) {
    // Tested before the size is narrowed to 16 bits below, where a long list could pass for a
    // short one. This refusal is told by the return value alone; it is not counted for
    // TakeRefused.
    if (words.size() > frame::kMaxWriteWords) {
        return false;
    }
    QueuedTask t;
    t.QueuedTaskCode = kTaskWriteMultiple;
    t.QueuedRegister = reg;
    t.QueuedCount = static_cast<std::uint16_t>(words.size());
    std::copy(words.begin(), words.end(), t.QueuedWords.begin());
    t.ReportWriteOk = reportWriteOk;
    return QueueWrite(t);
}

bool LinkInbox::QueueWriteCoils(std::uint16_t firstCoil, std::uint16_t count,
                                std::span<const std::uint8_t> bytes) {
    QueuedTask t;
    t.QueuedTaskCode = kTaskWriteCoils;
    t.QueuedRegister = firstCoil;
    // One data byte holds 8 coils, rounded up: 10 coils need (10 + 7) / 8 = 2 bytes. A shorter
    // `bytes` leaves the remaining words zero. Each byte fills a 16-bit word of its own, the
    // layout RequestSender::SendWriteCoils reads, and QueuedCount stays in coils, not bytes.
    const std::size_t n = std::min({(std::size_t{count} + 7) / 8, bytes.size(), kWordSlots});
    std::copy_n(bytes.begin(), n, t.QueuedWords.begin());
    t.QueuedCount = count;
    return QueueWrite(t);
}

void LinkInbox::QueueReadRegisters(std::uint16_t reg, std::uint16_t count) {
    QueuedTask t;
    t.QueuedTaskCode = kTaskRead;
    t.QueuedRegister = reg;
    t.QueuedCount = count;
    QueueSlot(t);
}

void LinkInbox::QueueScan() {
    QueuedTask t;
    t.QueuedTaskCode = kTaskScan;
    QueueSlot(t);
}

bool LinkInbox::QueueLuaDownload(std::span<const std::uint8_t> file) {
    if (file.size() > kLuaFileCapacity) {
        return false;
    }
    QueuedTask t;
    t.QueuedTaskCode = kTaskLuaDownload;
    {
        std::lock_guard lock(mutex_);
        // Stored before the slot is filled: in the reverse order TakeTask could hand out the
        // download with the bytes of the previous file.
        file_.assign(file.begin(), file.end());
    }
    QueueSlot(t);
    return true;
}

std::uint64_t LinkInbox::OldestTaskOrder() const {
    // writes_ is sorted by age, so its front is the only write to compare with the slot. Numbers
    // come from ++submitted_ and start at 1, which leaves 0 free to mean that nothing waits.
    if (!writes_.empty() && (!slotFull_ || writes_.front().order < slot_.order)) {
        return writes_.front().order;
    }
    return slotFull_ ? slot_.order : 0;
}

bool LinkInbox::TakeTask(QueuedTask& task, std::vector<std::uint8_t>& file) {
    if (!pending_.load(std::memory_order_acquire)) {
        return false;
    }
    std::lock_guard lock(mutex_);
    // Asked again under the lock, because DiscardTasks may have emptied the inbox since pending_
    // was read.
    const std::uint64_t oldest = OldestTaskOrder();
    if (oldest == 0) {
        return false;
    }
    // No two waiting tasks share a number, so equality is enough to tell the slot from the front
    // write.
    if (slotFull_ && slot_.order == oldest) {
        slotFull_ = false;
        task = slot_.task;
        if (task.QueuedTaskCode == kTaskLuaDownload) {
            // `file` is touched for a download only. Copying instead of swapping leaves file_ its
            // reserved capacity for the next one.
            file.assign(file_.begin(), file_.end());
        }
    } else {
        task = writes_.front().task;
        writes_.erase(writes_.begin());
    }
    UpdatePending();
    return true;
}

std::size_t LinkInbox::DiscardTasks() {
    std::lock_guard lock(mutex_);
    // Counted before clearing. submitted_ is not reset, so tasks queued later still compare
    // correctly with frames that stay in the ring.
    const std::size_t n = writes_.size() + (slotFull_ ? 1 : 0);
    writes_.clear();
    slotFull_ = false;
    UpdatePending();
    return n;
}

std::size_t LinkInbox::TakeRefused(std::uint16_t& firstRegister) {
    if (!anyRefused_.load(std::memory_order_acquire)) {
        return 0;
    }
    std::lock_guard lock(mutex_);
    // Flag, count and register change under one lock, so a refusal that comes in meanwhile is
    // either part of this result or raises the flag anew for the next call.
    anyRefused_.store(false, std::memory_order_release);
    const std::size_t n = refused_;
    refused_ = 0;
    firstRegister = firstRefused_;
    return n;
}

namespace {

// Two writes of the same registers: only the newer one needs to go out.
bool SameWrite(const AtOnceFrame& a, const AtOnceFrame& b) {
    // The function code is byte 1 of a plain frame and byte 7 of a broadcast one, which has six
    // more bytes in front. Those six must match as well, so broadcasts that differ there both go
    // out. Reads and Lua commands are never the same write.
    const std::uint8_t fa = a.bytes[a.broadcast ? 7 : 1];
    const std::uint8_t fb = b.bytes[b.broadcast ? 7 : 1];
    const bool write = fa == reg::kFnWriteSingle || fa == reg::kFnWriteMultiple;
    return write && fa == fb && a.broadcast == b.broadcast && a.reg == b.reg &&
           a.count == b.count && !IsCommandRegister(a.reg) &&
           (!a.broadcast || std::equal(a.bytes.begin(), a.bytes.begin() + 6, b.bytes.begin()));
}

}  // namespace

bool LinkInbox::PushAtOnce(AtOnceFrame& f) {
    {
        std::lock_guard lock(mutex_);
        // As with the tasks: only a frame nothing was asked for after is replaced.
        if (atOnceCount_ != 0) {
            // The newest frame sits count - 1 places after the head, wrapping round: head 14 with
            // 3 waiting gives (14 + 3 - 1) % 16 = 0, and the next free place is 1.
            AtOnceFrame& last = atOnce_[(atOnceHead_ + atOnceCount_ - 1) % kAtOnceSlots];
            if (last.order == submitted_ && SameWrite(last, f)) {
                // The new frame takes over the old number before it overwrites it; otherwise its
                // place among the tasks would be lost.
                f.order = last.order;
                last = f;
                return true;  // the loop was woken for it already
            }
        }
        if (atOnceCount_ == kAtOnceSlots) {
            // Shares the count and the first register with refused writes, so TakeRefused reports
            // both kinds in one figure.
            if (refused_++ == 0) {
                firstRefused_ = f.reg;
            }
            anyRefused_.store(true, std::memory_order_release);
            return false;
        }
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
    // Only tasks older than the head frame hold it back. With a write at 5, a frame at 6 and a
    // write at 7, the frame waits until 5 is taken and then may go while 7 still waits.
    const std::uint64_t oldestTask = OldestTaskOrder();
    if (oldestTask != 0 && oldestTask < atOnce_[atOnceHead_].order) {
        return false;
    }
    out = atOnce_[atOnceHead_];
    atOnceHead_ = (atOnceHead_ + 1) % kAtOnceSlots;
    --atOnceCount_;
    // Stays set while frames remain, or the early return above would leave them in the ring until
    // another one is pushed.
    anyAtOnce_.store(atOnceCount_ != 0, std::memory_order_release);
    return true;
}

std::size_t LinkInbox::DiscardAtOnce() {
    if (!anyAtOnce_.load(std::memory_order_acquire)) {
        return 0;
    }
    std::lock_guard lock(mutex_);
    const std::size_t n = atOnceCount_;
    // The head may stay where it is: with a count of 0 the next frame is simply stored there.
    atOnceCount_ = 0;
    anyAtOnce_.store(false, std::memory_order_release);
    return n;
}

// Builds the bytes on the calling thread without touching the link's state. Register and count
// travel beside them, so RequestSender::SendAtOnce can record the request when the frame really
// leaves.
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
    // Checked before the builder writes into the fixed buffer of the frame. As with the queued
    // form, a list that is too long is not counted as refused.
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
    // A built length of 0 means there is no frame, so nothing is pushed. recordsInFlight is not
    // set here: a Lua command has no register or count to record.
    return f.length != 0 && PushAtOnce(f);
}

void LinkInbox::RequestSerialOpen(const SerialSettings& settings) {
    {
        std::lock_guard lock(mutex_);
        // There is room for one command, and the newest wins: an open followed by a close before
        // the communication thread looks comes out as the close alone.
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
    // Lowered under the lock together with the command, so a request made just after it raises the
    // flag again and is not lost. `settings` is written for an open only and otherwise keeps its
    // value.
    anySerialCommand_.store(false, std::memory_order_release);
    const SerialCommand c = serialCommand_;
    serialCommand_ = SerialCommand::None;
    if (c == SerialCommand::Open) {
        settings = serialSettings_;
    }
    return c;
}

}  // namespace vantrel
