#include "station/link_unit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "calib/calib_file.h"
#include "calib/calib_table.h"
#include "frame/modbus_frame.h"
#include "outputs/dc_outputs.h"
#include "outputs/generator_block.h"
#include "outputs/output_lists.h"
#include "registers/register_map.h"
#include "sequencer/link_inbox.h"
#include "sequencer/queued_task.h"

namespace vantrel::station {
namespace {

// A read lost on the way (a datagram, a reply out of turn) is asked again.
constexpr int kReadAttempts = 3;
// Switching calibration mode off is sent again when its acknowledgement is
// lost: the unit must not be left measuring in it.
constexpr int kCalibOffAttempts = 3;
// Between units the link is looked at this often, each look waited for
// this long; a unit is gone after this many looks in a row unanswered, so
// that one lost datagram does not count as a new unit.
constexpr int kProbeEveryMs = 200;
constexpr int kProbeLimitMs = 500;
constexpr int kGoneProbes = 2;
// How often a read looks whether the window's own tasks have gone out.
constexpr int kQueueLookMs = 10;

std::string Hex4(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

std::string VersionText(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", unsigned{v});
    return text;
}

}  // namespace

LinkUnit::LinkUnit(LinkInbox& inbox, int answerMs) : inbox_(inbox), answerMs_(answerMs) {}

void LinkUnit::Report(const LinkReport& report) {
    {
        const std::lock_guard lock(mutex_);
        TakeReport(
            report,
            [&](const report::RegistersRead& r) {
                if (expect_ == Expect::Read && r.reg == expectReg_) {
                    got_.readRegister = r.reg;
                    got_.readData.assign(r.data.begin(), r.data.end());
                }
            },
            [&](const report::GpioMeterBlock& r) { got_.gpioMeter = r.block; },
            [&](const report::AdcBlock& r) { got_.adc = r.values; },
            [&](const report::WriteAcknowledged& r) {
                if (expect_ == Expect::Write && r.function == expectFunction_ &&
                    r.reg == expectReg_) {
                    got_.acked = true;
                }
            },
            [&](const report::ExceptionReply& r) { got_.exception.emplace(r.function, r.code); },
            [&](const report::TaskFinished& r) {
                if (r.taskCode == expectTask_ && !r.answered) {
                    got_.unanswered = true;
                }
            },
            [&](const report::SerialStateChanged& r) {
                ++portChanges_;
                portLost_ = portLost_ || !r.status.open;
            });
    }
    changed_.notify_all();
}

std::string LinkUnit::Exchange(Expect expect, std::uint8_t function, std::uint16_t reg,
                               std::int32_t taskCode, const std::function<bool()>& queue,
                               const std::string& doing, int waitMs) {
    std::unique_lock lock(mutex_);
    got_ = Got{};
    expect_ = expect;
    expectFunction_ = function;
    expectReg_ = reg;
    expectTask_ = taskCode;
    lock.unlock();
    if (!queue()) {
        return doing + ": the link's queue is full";
    }
    lock.lock();
    const bool ended = changed_.wait_for(
        lock, std::chrono::milliseconds(waitMs > 0 ? waitMs : answerMs_),
        [&] { return got_.readRegister || got_.acked || got_.exception || got_.unanswered; });
    if (got_.exception) {
        char text[48];
        std::snprintf(text, sizeof text, ": exception reply to %02XH, code %u",
                      unsigned{got_.exception->first}, unsigned{got_.exception->second});
        return doing + text;
    }
    if (portLost_) {
        return doing + ": 串口已断开";
    }
    if (!ended || got_.unanswered) {
        return doing + ": no answer";
    }
    return {};
}

std::string LinkUnit::ReadBlock(std::uint16_t reg, std::uint16_t count,
                                std::vector<std::uint8_t>& data) {
    const std::string doing = "reading " + Hex4(reg);
    std::string why;
    for (int i = 0; i < kReadAttempts; ++i) {
        why = Exchange(
            Expect::Read, reg::kFnReadHolding, reg, kTaskRead,
            [&] {
                // Reads share one slot of the inbox, and a newer one
                // replaces the one waiting there: a read the window asked
                // for (the calibration table) goes out before this one is
                // queued.
                for (int waited = 0; inbox_.TaskPending() && waited < answerMs_;
                     waited += kQueueLookMs) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(kQueueLookMs));
                }
                inbox_.QueueReadRegisters(reg, count);
                return true;
            },
            doing);
        if (why.empty() || Gone()) {
            break;
        }
    }
    if (!why.empty()) {
        return why;
    }
    const std::lock_guard lock(mutex_);
    if (got_.readData.size() != 2 * std::size_t{count}) {
        return doing + ": the reply was not accepted";
    }
    data = got_.readData;
    return {};
}

std::string LinkUnit::WriteOne(std::uint16_t reg, std::uint16_t value) {
    return Exchange(
        Expect::Write, reg::kFnWriteSingle, reg, kTaskWriteSingle,
        [&] { return inbox_.QueueWriteRegister(reg, value); }, "writing " + Hex4(reg));
}

std::string LinkUnit::WriteBlock(std::uint16_t reg, std::span<const std::uint16_t> words) {
    return Exchange(
        Expect::Write, reg::kFnWriteMultiple, reg, kTaskWriteMultiple,
        [&] { return inbox_.QueueWriteRegisters(reg, words); }, "writing " + Hex4(reg));
}

bool LinkUnit::Pause(int ms) {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopWaiting_; });
}

Unit* LinkUnit::Next(const std::atomic<bool>& stop) {
    {
        const std::lock_guard lock(mutex_);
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
        // The look reads the versions alone: a read of the whole device
        // record is taken by the window for a scan's answer and listed.
        const auto present = [&] {
            return Exchange(
                       Expect::Read, reg::kFnReadHolding, reg::kDeviceHardVer, kTaskRead,
                       [&] {
                           inbox_.QueueReadRegisters(reg::kDeviceHardVer, 2);
                           return true;
                       },
                       {}, kProbeLimitMs)
                .empty();
        };
        for (int unanswered = 0;
             !stop && samePort() && unanswered < kGoneProbes && Pause(kProbeEveryMs);) {
            unanswered = present() ? 0 : unanswered + 1;
        }
    }
    {
        const std::lock_guard lock(mutex_);
        portLost_ = false;
    }
    while (!stop && !answers() && Pause(kProbeEveryMs)) {
    }
    if (stop) {
        return nullptr;
    }
    {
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
    calib::CpuId id{};
    std::copy_n(data.begin(), id.size(), id.begin());
    info.cpuId = calib::CpuIdText(id).remove(QLatin1Char(' ')).toUpper().toStdString();
    info.hardwareVersion =
        VersionText(frame::ReadU16BE(data.data() + 2 * (reg::kDeviceHardVer - reg::kDeviceRecord)));
    info.softwareVersion =
        VersionText(frame::ReadU16BE(data.data() + 2 * (reg::kDeviceSoftVer - reg::kDeviceRecord)));
    return {};
}

std::string LinkUnit::AskSerial(std::string&) {
    return "the window asks for no serial number: run this plan with vantrel-cli station run";
}

std::string LinkUnit::ReadCalib(CalibTable& table) {
    std::vector<std::uint8_t> data;
    if (std::string why = ReadBlock(reg::kCalibTable, reg::kCalibCount, data); !why.empty()) {
        return why;
    }
    table.resize(reg::kCalibCount);
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = frame::ReadU16BE(data.data() + 2 * i);
    }
    return {};
}

std::string LinkUnit::WriteCalib(const CalibTable& table) {
    calib::CalibWords words{};
    if (table.size() != words.size()) {
        return "a calibration table has " + std::to_string(words.size()) + " registers";
    }
    std::copy(table.begin(), table.end(), words.begin());
    const auto command = [this](std::uint16_t value, int attempts) {
        const auto button =
            std::find_if(calib::kCommandButtons.begin(), calib::kCommandButtons.end(),
                         [value](const calib::CommandButton& b) { return b.value == value; });
        const calib::RegisterWrite w = calib::CommandWrite(*button);
        std::string why;
        for (int i = 0; i < attempts; ++i) {
            why = WriteOne(w.reg, w.words.front());
            if (why.empty() || Gone()) {
                break;
            }
        }
        return why;
    };
    std::string why = command(reg::kCalibOn, 1);
    // Once the switch may have gone out, every way out switches it off.
    for (const calib::RegisterWrite& w : calib::CalibRestoreWrites(words)) {
        if (!why.empty()) {
            break;
        }
        why = WriteBlock(w.reg, w.words);
    }
    const std::string off = command(reg::kCalibOff, kCalibOffAttempts);
    return !why.empty() ? why : off;
}

std::string LinkUnit::SetOutput(const OutputSetting& s) {
    if (s.kind == OutputKind::Generator || s.kind == OutputKind::GeneratorOff) {
        outputs::GeneratorSettings g = outputs::GeneratorSettingsAtStart();
        if (s.kind == OutputKind::Generator) {
            g.waveTypeIndex = outputs::WaveTypeIndexForName(QString::fromStdString(s.wave))
                                  .value_or(g.waveTypeIndex);
            g.amplitude = QString::number(s.vppMv);
            g.offset = QString::number(s.offsetMv);
            g.frequency = QString::number(s.frequencyHz);
            g.duty = QString::number(s.dutyPercent);
        }
        const outputs::GeneratorBlock block =
            outputs::BuildGeneratorBlock(g, s.kind == OutputKind::Generator);
        if (!block.words) {
            return block.error.toStdString();
        }
        return WriteBlock(reg::kGeneratorBlock, *block.words);
    }
    outputs::OutputWrite w;
    if (s.kind == OutputKind::DcVolts) {
        w = outputs::DcVoltageWrite(QString::number(static_cast<int>(s.value)));
    } else if (s.kind == OutputKind::DcCurrent) {
        w = outputs::DcCurrentWrite(QString::number(static_cast<int>(s.value)));
    } else {
        // The list's own text, so the millivolts are the window's for it.
        for (const QString& item : outputs::TvccList().items) {
            if (item.toDouble() == s.value) {
                w = outputs::TvccWrite(item);
            }
        }
    }
    if (!w.write) {
        return w.error.isEmpty() ? "no such output value" : w.error.toStdString();
    }
    return WriteOne(w.write->reg, w.write->value);
}

std::string LinkUnit::Settle(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return {};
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
        meters = got_.gpioMeter;
    }
    if (std::string why = ReadBlock(reg::kAdcBlock, reg::kAdcCount, data); !why.empty()) {
        return why;
    }
    const std::lock_guard lock(mutex_);
    if (!meters || !got_.adc) {
        return "the reply to the read of the meters was not accepted";
    }
    for (int i = 0; i < reg::kMeterCount; ++i) {
        readings.meters[readings::MeterName(i)] = meters->meters[i];
        if (i < reg::kAdcValueCount) {
            readings.adc[readings::MeterName(i)] = (*got_.adc)[i];
        }
    }
    return {};
}

std::string LinkUnit::WriteGpio(std::uint16_t pattern) {
    // Coil n is line Dn, bit n % 8 of byte n / 8 as 0FH packs them.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(pattern & 0xFF),
                                   static_cast<std::uint8_t>(pattern >> 8)};
    return Exchange(
        Expect::Write, reg::kFnWriteCoils, 0, kTaskWriteCoils,
        [&] { return inbox_.QueueWriteCoils(0, reg::kGpioLines, bytes); },
        "writing the GPIO coils");
}

std::string LinkUnit::ReadGpio(std::uint16_t& pattern) {
    std::vector<std::uint8_t> data;
    if (std::string why = ReadBlock(reg::kGpioMeterBlock, reg::kGpioMeterCount, data);
        !why.empty()) {
        return why;
    }
    const std::lock_guard lock(mutex_);
    if (!got_.gpioMeter) {
        return "the reply to the read of the GPIO lines was not accepted";
    }
    pattern = static_cast<std::uint16_t>(got_.gpioMeter->gpioY & ((1U << reg::kGpioLines) - 1));
    return {};
}

std::string LinkUnit::RunLua(const std::string&, int, std::string&) {
    return "the window runs no Lua command in a plan: run this plan with vantrel-cli station run";
}

}  // namespace vantrel::station
