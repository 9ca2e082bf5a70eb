/*
 * Lets the plan's thread drive the instrument with blocking calls over an asynchronous link. A
 * request goes through Exchange, which notes the awaited reply, queues the request in the inbox
 * and sleeps until Report fills got_ and wakes it, or until the time is up. Because got_ holds the
 * outcome of a single exchange, requests must follow one another, and a result has to be copied
 * out before the next one. Next waits for a unit and resets the stop and port-loss flags;
 * StopWaiting ends waits from another thread. An empty string returned means success, otherwise it
 * is the reason of the failure.
 */
#include "station/link_unit.h"

#include <chrono>
#include <thread>

#include <QCoreApplication>

#include "frame/text_codec.h"
#include "lua/lua_command.h"
#include "registers/register_map.h"
#include "sequencer/link_inbox.h"
#include "sequencer/queued_task.h"
#include "station/unit_registers.h"

namespace vantrel::station {
namespace {

// A read lost on the way (a datagram, a reply out of turn) is asked again.
constexpr int kReadAttempts = 3;
// Between units a unit is gone after this many looks in a row unanswered,
// so that one lost datagram does not count as a new unit.
constexpr int kGoneProbes = 2;
// How often a read looks whether the window's own tasks have gone out.
constexpr int kQueueLookMs = 10;
// A Lua command is sent at once, as no task: no task's end names it.
constexpr std::int32_t kNoTask = -1;

}  // namespace

std::string LinkUnit::StoppedText() {
    return QCoreApplication::translate("Station", "已按“停止”：不再等待").toStdString();
}

LinkUnit::LinkUnit(LinkInbox& inbox, int answerMs) : inbox_(inbox), answerMs_(answerMs) {}

// Either pointer may be null: AskSerial and ListenForLua then return a message instead of waiting.
void LinkUnit::SetWindowParts(SerialPrompt* prompt, LuaListener* listener) {
    const std::lock_guard lock(mutex_);
    prompt_ = prompt;
    luaListener_ = listener;
}

void LinkUnit::LuaPrinted(QByteArrayView datagram) {
    const std::lock_guard lock(mutex_);
    // Output that comes while no command is collecting is dropped.
    if (collectingLua_) {
        luaPrinted_ += datagram;
    }
}

void LinkUnit::Report(const LinkReport& report) {
    {
        const std::lock_guard lock(mutex_);
        TakeReport(
            report,
            [&](const report::RegistersRead& r) {
                // Replies to the window's own requests come through here too, so a reply counts
                // only when it matches awaited_. The number of registers is not compared here;
                // ReadBlock checks the size.
                if (awaited_.expect == Expect::Read && r.reg == awaited_.reg) {
                    got_.readRegister = r.reg;
                    got_.readData.assign(r.data.begin(), r.data.end());
                }
            },
            [&](const report::GpioMeterBlock& r) { got_.gpioMeter = r.block; },
            [&](const report::AdcBlock& r) { got_.adc = r.values; },
            [&](const report::WriteAcknowledged& r) {
                // WriteOne awaits its value echoed back; block and coil writes leave the value
                // empty, and function and register alone decide.
                if (awaited_.expect == Expect::Write && r.function == awaited_.function &&
                    r.reg == awaited_.reg && (!awaited_.value || r.value == *awaited_.value)) {
                    got_.acked = true;
                }
            },
            [&](const report::ExceptionReply& r) { got_.exception.emplace(r.function, r.code); },
            [&](const report::TaskFinished& r) {
                // Ends the wait early when the link itself has given up on the task, rather than
                // letting the full time run.
                if (r.taskCode == awaited_.taskCode && !r.answered) {
                    got_.unanswered = true;
                }
            },
            [&](const report::SerialStateChanged& r) {
                // Openings and closings both count, but only a closing sets portLost_, and a later
                // opening does not clear it. A port that closes and reopens adds 2 to portChanges_
                // and leaves portLost_ true until Next resets it.
                ++portChanges_;
                portLost_ = portLost_ || !r.status.open;
            });
    }
    changed_.notify_all();
}

std::string LinkUnit::Exchange(const Awaited& awaited, const std::function<bool()>& queue,
                               const std::string& doing, int waitMs, bool stoppable) {
    std::unique_lock lock(mutex_);
    // The old outcome is cleared and the new expectation set before anything is queued, so that
    // even an immediate reply finds them in place. The lock is then released, because the queue
    // function of ReadBlock sleeps and takes the same mutex through Stopping.
    got_ = Got{};
    awaited_ = awaited;
    lock.unlock();
    if (!queue()) {
        return doing + ": the link's queue is full";
    }
    lock.lock();
    // A waitMs of 0 means the usual answerMs_. The result is false only when the time ran out with
    // none of the conditions met.
    const bool ended =
        changed_.wait_for(lock, std::chrono::milliseconds(waitMs > 0 ? waitMs : answerMs_), [&] {
            return got_.readRegister || got_.acked || got_.exception || got_.unanswered ||
                   (stoppable && stopWaiting_);
        });
    // The order of the checks below decides which reason is told: an exception reply first, then a
    // lost port, even if an answer had come, then a stop, then silence. An answer that arrives
    // along with a stop still counts.
    const bool answered = got_.readRegister || got_.acked;
    if (got_.exception) {
        return doing + ExceptionReplyText(got_.exception->first, got_.exception->second);
    }
    if (portLost_) {
        return doing + ": 串口已断开";
    }
    // What was sent still goes out; only its answer is not waited for.
    if (!answered && !got_.unanswered && stoppable && stopWaiting_) {
        return doing + ": " + StoppedText();
    }
    if (!ended || got_.unanswered) {
        return doing + ": no answer";
    }
    return {};
}

// Leaves `data` untouched on failure. Each try may first wait up to answerMs_ for the inbox and
// then as long again for the reply: with answerMs_ at 500, three tries can take about 3 seconds.
std::string LinkUnit::ReadBlock(std::uint16_t reg, std::uint16_t count,
                                std::vector<std::uint8_t>& data) {
    const std::string doing = "reading " + Hex4(reg);
    std::string why;
    for (int i = 0; i < kReadAttempts; ++i) {
        why = Exchange(
            {Expect::Read, reg::kFnReadHolding, reg, kTaskRead, {}},
            [&] {
                // Reads share one slot of the inbox, and a newer one
                // replaces the one waiting there: a read the window asked
                // for (the calibration table) goes out before this one is
                // queued.
                for (int waited = 0; inbox_.TaskPending() && waited < answerMs_ && !Stopping();
                     waited += kQueueLookMs) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(kQueueLookMs));
                }
                // Reached after answerMs_ of waiting even if a task is still pending, so a busy
                // window cannot hold the read back forever.
                inbox_.QueueReadRegisters(reg, count);
                return true;
            },
            doing);
        // A lost port or a stop would fail the next try as well, so only silence and refusals are
        // tried again.
        if (why.empty() || Gone() || Stopping()) {
            break;
        }
    }
    if (!why.empty()) {
        return why;
    }
    const std::lock_guard lock(mutex_);
    // A register is two bytes, so a count of 2 needs 4 bytes. A reply to another read from the
    // same register but of a different length matches in Report and is turned away here.
    if (got_.readData.size() != 2 * std::size_t{count}) {
        return doing + ": the reply was not accepted";
    }
    data = got_.readData;
    return {};
}

// With `stoppable` false a stop does not cut the wait short: the write is seen through to its
// answer or the time limit.
std::string LinkUnit::WriteOne(std::uint16_t reg, std::uint16_t value, bool stoppable) {
    return Exchange(
        {Expect::Write, reg::kFnWriteSingle, reg, kTaskWriteSingle, value},
        [&] { return inbox_.QueueWriteRegister(reg, value); }, "writing " + Hex4(reg), 0,
        stoppable);
}

std::string LinkUnit::WriteBlock(std::uint16_t reg, std::span<const std::uint16_t> words) {
    return Exchange(
        {Expect::Write, reg::kFnWriteMultiple, reg, kTaskWriteMultiple, {}},
        [&] { return inbox_.QueueWriteRegisters(reg, words); }, "writing " + Hex4(reg));
}

// True when the whole time has passed, false once a stop is set, at once if it was set before the
// call. Reports wake the wait too, but the condition sends it back to sleep.
bool LinkUnit::Pause(int ms) {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopWaiting_; });
}

// A single short probe without retries; Next does the counting. The text of a failure is thrown
// away, hence the empty `doing`.
bool LinkUnit::Answers() {
    return Exchange(
               {Expect::Read, reg::kFnReadHolding, reg::kDeviceHardVer, kTaskRead, {}},
               [&] {
                   inbox_.QueueReadRegisters(reg::kDeviceHardVer, 2);
                   return true;
               },
               {}, kProbeLimitMs)
        .empty();
}

bool LinkUnit::Stopping() const {
    const std::lock_guard lock(mutex_);
    return stopWaiting_;
}

Unit* LinkUnit::Next(const std::atomic<bool>& stop) {
    {
        const std::lock_guard lock(mutex_);
        // Forgets a stop meant for the previous unit, unless the plan as a whole is being stopped.
        stopWaiting_ = stop;
    }
    DeviceInfo ignored;
    const auto answers = [&] { return ReadDevice(ignored).empty(); };
    if (!firstUnit_) {
        // Gone: the port lost, or (over the network) no answer. The link
        // opens a lost port again by itself, maybe before a probe here saw
        // it closed: any report of the port since the last unit tells it.
        int seen = 0;
        {
            const std::lock_guard lock(mutex_);
            seen = portChanges_;
        }
        const auto samePort = [&] {
            const std::lock_guard lock(mutex_);
            return portChanges_ == seen;
        };
        // Only failures in a row count: silence, an answer, then silence leaves the counter at 1,
        // and the unit is still there. Pause comes before each probe and ends the loop on a stop.
        for (int unanswered = 0;
             !stop && samePort() && unanswered < kGoneProbes && Pause(kProbeEveryMs);) {
            unanswered = Answers() ? 0 : unanswered + 1;
        }
    }
    {
        const std::lock_guard lock(mutex_);
        // While this is set, Exchange reports even an answered request as failed, so it must be
        // cleared before the new unit is probed.
        portLost_ = false;
    }
    // A unit counts as present once its whole device record has been read, not merely when a probe
    // is answered.
    while (!stop && !answers() && Pause(kProbeEveryMs)) {
    }
    if (stop) {
        return nullptr;
    }
    {
        // The loop above also ends when StopWaiting makes Pause return false, and a stop may
        // arrive during the read that succeeded; in both cases no unit is handed out.
        const std::lock_guard lock(mutex_);
        if (stopWaiting_) {
            return nullptr;
        }
    }
    firstUnit_ = false;
    return this;
}

void LinkUnit::StopWaiting() {
    {
        // Set under the lock, so that a thread about to sleep cannot miss both the flag and the
        // wake-up. The flag stays set, and later stoppable waits end at once, until Next resets
        // it.
        const std::lock_guard lock(mutex_);
        stopWaiting_ = true;
    }
    changed_.notify_all();
}

bool LinkUnit::Gone() const {
    const std::lock_guard lock(mutex_);
    return portLost_;
}

std::string LinkUnit::ReadDevice(DeviceInfo& info) {
    std::vector<std::uint8_t> data;
    if (std::string why = ReadBlock(reg::kDeviceRecord, reg::kDeviceRecordCount, data);
        !why.empty()) {
        return why;
    }
    info = DecodeDeviceRecord(data);
    return {};
}

std::string LinkUnit::AskSerial(std::string& serial) {
    std::unique_lock lock(mutex_);
    // Copied while locked, as SetWindowParts may change the member while the operator is typing.
    SerialPrompt* const prompt = prompt_;
    if (prompt == nullptr) {
        return QCoreApplication::translate("Station", "此窗口无序列号输入").toStdString();
    }
    askingSerial_ = true;
    serial_.reset();
    // The callback takes the mutex itself and would block if Ask called it before returning.
    lock.unlock();
    prompt->Ask([this](const std::string& text) {
        {
            const std::lock_guard answered(mutex_);
            // A text that comes after the wait was given up is ignored.
            if (askingSerial_) {
                serial_ = text;
            }
        }
        changed_.notify_all();
    });
    lock.lock();
    // As long as the operator takes: only "停止" ends the wait unanswered.
    changed_.wait(lock, [&] { return serial_ || stopWaiting_; });
    askingSerial_ = false;
    // A text entered just as the stop came is still used. An empty text is an answer too, since
    // only a missing one counts as none.
    if (!serial_) {
        lock.unlock();
        prompt->Withdraw();
        return QCoreApplication::translate("Station", "已按“停止”：未输入序列号").toStdString();
    }
    serial = *serial_;
    return {};
}

std::string LinkUnit::ReadCalib(CalibTable& table) {
    std::vector<std::uint8_t> data;
    if (std::string why = ReadBlock(reg::kCalibTable, reg::kCalibCount, data); !why.empty()) {
        return why;
    }
    table = DecodeCalibTable(data);
    return {};
}

std::string LinkUnit::WriteCalib(const CalibTable& table) {
    // A stop cuts the restore short but never the switch back off: the unit
    // must not be left measuring in calibration mode.
    return RestoreCalibTable(
        table,
        [this](std::uint16_t reg, std::uint16_t value) {
            return WriteOne(reg, value, !(reg == reg::kCalibCommand && value == reg::kCalibOff));
        },
        [this](std::uint16_t reg, std::span<const std::uint16_t> words) {
            return WriteBlock(reg, words);
        },
        [this] { return Gone(); });
}

std::string LinkUnit::SetOutput(const OutputSetting& setting) {
    const OutputWrites w = OutputSettingWrite(setting);
    // A setting that cannot be turned into a write is refused here, before anything is sent.
    if (!w.write) {
        return w.error;
    }
    return w.write->block ? WriteBlock(w.write->reg, w.write->words)
                          : WriteOne(w.write->reg, w.write->words.front());
}

std::string LinkUnit::Settle(int ms) {
    return Pause(ms) ? std::string() : StoppedText();
}

std::string LinkUnit::Read(Readings& readings) {
    std::vector<std::uint8_t> data;
    if (std::string why = ReadBlock(reg::kGpioMeterBlock, reg::kGpioMeterCount, data);
        !why.empty()) {
        return why;
    }
    std::optional<readings::GpioMeterBlock> meters;
    {
        const std::lock_guard lock(mutex_);
        // Kept aside now, because the next ReadBlock clears got_ and the meters with it.
        meters = got_.gpioMeter;
    }
    if (std::string why = ReadBlock(reg::kAdcBlock, reg::kAdcCount, data); !why.empty()) {
        return why;
    }
    const std::lock_guard lock(mutex_);
    // ReadBlock vouches only for the raw registers; the decoded blocks arrive in reports of their
    // own and may be absent.
    if (!meters || !got_.adc) {
        return "the reply to the read of the meters was not accepted";
    }
    readings = ReadingsFrom(*meters, *got_.adc);
    return {};
}

std::string LinkUnit::WriteGpio(std::uint16_t pattern) {
    const auto bytes = GpioCoilBytes(pattern);
    // No value is awaited, so an acknowledgement with this function and address 0 is enough.
    return Exchange(
        {Expect::Write, reg::kFnWriteCoils, 0, kTaskWriteCoils, {}},
        [&] { return inbox_.QueueWriteCoils(0, reg::kGpioLines, bytes); },
        "writing the GPIO coils");
}

std::string LinkUnit::ReadGpio(std::uint16_t& pattern) {
    std::vector<std::uint8_t> data;
    if (std::string why = ReadBlock(reg::kGpioMeterBlock, reg::kGpioMeterCount, data);
        !why.empty()) {
        return why;
    }
    // The pattern comes from the decoded block in got_; `data` only serves the size check in
    // ReadBlock.
    const std::lock_guard lock(mutex_);
    if (!got_.gpioMeter) {
        return "the reply to the read of the GPIO lines was not accepted";
    }
    pattern = GpioLines(*got_.gpioMeter);
    return {};
}

std::string LinkUnit::ListenForLua() {
    std::unique_lock lock(mutex_);
    LuaListener* const listener = luaListener_;
    if (listener == nullptr) {
        return QCoreApplication::translate("Station", "此窗口无 Lua 输出监听").toStdString();
    }
    openingListener_ = true;
    listenerOpened_.reset();
    lock.unlock();
    listener->Open([this](const std::string& failure) {
        {
            const std::lock_guard opened(mutex_);
            // An opening that comes after the wait has ended must not start collecting.
            if (openingListener_) {
                listenerOpened_ = failure;
                // From the listener's first datagram on: the output may come
                // before the acknowledgement of the command.
                collectingLua_ = failure.empty();
                luaPrinted_.clear();
            }
        }
        changed_.notify_all();
    });
    lock.lock();
    // No operator is involved here, so unlike AskSerial the wait has a time limit.
    changed_.wait_for(lock, std::chrono::milliseconds(answerMs_),
                      [&] { return listenerOpened_ || stopWaiting_; });
    openingListener_ = false;
    if (!listenerOpened_) {
        return stopWaiting_ ? StoppedText() : "the Lua listener did not open in time";
    }
    // Empty when the listener opened, otherwise its own reason.
    return *listenerOpened_;
}

std::string LinkUnit::RunLua(const std::string& command, int waitMs, std::string& printed) {
    // The instrument prints to the host that sent the command, over the
    // network only.
    if (inbox_.Settings().commInterface == kUsbInterface) {
        return QCoreApplication::translate("Station",
                                           "Lua 输出经网络接口到达：请在“系统设置”中选择网络接口")
            .toStdString();
    }
    const lua::LuaCommandText text = lua::PrepareLuaCommand(QString::fromStdString(command));
    // Checked before the listener is opened, so a refused command leaves nothing to undo.
    if (text.notGbk || !text.error.isEmpty()) {
        return LuaCommandRefusal();
    }
    std::string why = ListenForLua();
    if (why.empty()) {
        const auto bytes = std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(text.bytes.constData()),
            static_cast<std::size_t>(text.bytes.size()));
        why = Exchange(
            {Expect::Write, reg::kFnLuaCommand, 0, kNoTask, {}},
            [&] { return inbox_.SendLuaCommand(bytes); }, "running the Lua command");
    }
    // Nothing marks the end of the output, so the full waitMs is spent collecting even when the
    // text arrives early.
    if (why.empty() && !Pause(waitMs)) {
        why = StoppedText();
    }
    const std::lock_guard lock(mutex_);
    // Done on failure as well, or later datagrams would keep piling up in luaPrinted_.
    collectingLua_ = false;
    if (!why.empty()) {
        return why;
    }
    // Decoded only once all of it is here, so a character split between two datagrams is whole
    // again.
    printed =
        FromInstrumentText(luaPrinted_.constData(), static_cast<std::size_t>(luaPrinted_.size()))
            .toStdString();
    return {};
}

}  // namespace vantrel::station
