/*
 * Carries out each step of a unit's test as work on a Session: it clears old results, restarts the
 * deadline, queues or publishes the request, waits until the session's reports show an outcome,
 * and copies the values out. Steps return an empty string for success and otherwise the reason,
 * and they pass it through Done, which also carries a raised signal into the shared stop flag. The
 * register helpers leave that to the step that called them. With both links present the USB
 * session does the general work, while Lua commands go over the network session.
 */
#include "station_unit.h"

#include <cstdio>
#include <iostream>
#include <memory>

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>

#include "commands.h"
#include "frame/text_codec.h"
#include "lua/lua_command.h"
#include "registers/register_map.h"
#include "scope/capture_settings.h"
#include "station/capture_taker.h"
#include "station/serial_prompt.h"
#include "station/unit_registers.h"

namespace vantrel::cli {
namespace {

// Between units the port is looked at this often.
constexpr int kProbeEveryMs = 200;
// The longest a probe for a unit that restarts is waited for.
constexpr int kProbeLimitMs = 500;

using station::Hex4;

// The span only points into the array, so the array must outlive it and stay unchanged meanwhile.
std::span<const std::uint8_t> Bytes(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()),
            static_cast<std::size_t>(data.size())};
}

}  // namespace

StationUnit::StationUnit(Session* usb, Session* network, upgrade::UpgradeExtension* upgrade,
                         quint16 luaPort, const StopSignals& stopSignals, std::atomic<bool>& stop)
    : usb_(usb),
      network_(network),
      upgrade_(upgrade),
      luaPort_(luaPort),
      signals_(stopSignals),
      stop_(stop) {}

// Hands the reason back unchanged. The flag is combined with its old value, so a stop that is
// already set stays set even when no signal was raised.
std::string StationUnit::Done(std::string why) {
    stop_ = stop_.load() || signals_.Raised();
    return why;
}

// Without a USB session, or before its first report about the port, this is false: only a port
// reported as closed counts as lost.
bool StationUnit::PortLost() const {
    return usb_ && usb_->Got().serial && !usb_->Got().serial->open;
}

// With the network alone this stays false, because PortLost needs a USB session; AwaitNext
// therefore also asks the unit itself.
bool StationUnit::Gone() const {
    return PortLost();
}

// Gives an empty string for Answered, so the write helpers can return its result directly whatever
// the end was.
std::string StationUnit::Why(Session& session, Session::End end, const std::string& doing) {
    const Reports& got = session.Got();
    switch (end) {
        case Session::End::Answered:
            return {};
        case Session::End::Exception: {
            return doing + station::ExceptionReplyText(
                               got.exception ? unsigned{got.exception->function} : 0U,
                               got.exception ? unsigned{got.exception->code} : 0U);
        }
        case Session::End::NoAnswer:
            // A closed port also shows up as a missing answer, so it is tested first to name the
            // more exact cause.
            if (PortLost()) {
                return doing + ": 串口已断开";
            }
            return doing + ": no answer from " + session.GetTarget().Describe().toStdString();
        case Session::End::Deadline:
            break;
    }
    return doing + ": not done within --timeout";
}

// Fills data only on success; on every failure the caller's array is left as it was.
std::string StationUnit::ReadBlock(std::uint16_t reg, std::uint16_t count, QByteArray& data) {
    Session& s = Main();
    s.RestartDeadline();
    const auto end = s.RunTask(kTaskRead, [&] { s.Inbox().QueueReadRegisters(reg, count); });
    const std::string doing = "reading " + Hex4(reg);
    if (end != Session::End::Answered) {
        return Why(s, end, doing);
    }
    // A register is two bytes, so a count of 4 must bring exactly 8. The address is compared too,
    // so that a result for another block is not decoded as this one.
    if (s.Got().readRegister != reg || s.Got().readData.size() != 2 * qsizetype{count}) {
        return doing + ": the reply was not accepted";
    }
    data = s.Got().readData;
    return {};
}

// The deadline restarts for each write, so in a sequence of writes no single one inherits the time
// used by those before it.
std::string StationUnit::WriteOne(std::uint16_t reg, std::uint16_t value) {
    Session& s = Main();
    s.RestartDeadline();
    return Why(s, s.WriteRegister(reg, value), "writing " + Hex4(reg));
}

std::string StationUnit::WriteBlock(std::uint16_t reg, std::span<const std::uint16_t> words) {
    Session& s = Main();
    s.RestartDeadline();
    return Why(s, s.WriteRegisters(reg, words), "writing " + Hex4(reg));
}

std::string StationUnit::ReadDevice(station::DeviceInfo& info) {
    QByteArray data;
    if (std::string why = ReadBlock(reg::kDeviceRecord, reg::kDeviceRecordCount, data);
        !why.empty()) {
        return Done(why);
    }
    info = station::DecodeDeviceRecord(Bytes(data));
    return Done({});
}

std::string StationUnit::AskSerial(std::string& serial) {
    // A barcode scanner types the number and Enter, as an operator would.
    std::fputs("serial number: ", stdout);
    // The prompt has no newline and could otherwise sit in the buffer while getline already waits.
    std::fflush(stdout);
    std::string line;
    // Only end of input or a read error fails here; an empty line goes on to SerialFromLine.
    if (!std::getline(std::cin, line)) {
        return Done("no serial number on standard input");
    }
    serial = station::SerialFromLine(line);
    return Done({});
}

std::string StationUnit::Upgrade(const std::vector<std::uint8_t>& bytes) {
    if (!usb_ || !upgrade_) {
        return Done("the upgrade needs the USB interface: --serial PATH");
    }
    Reports& got = usb_->Got();
    // Reports of earlier upgrades stay in the list, so reading starts at its present end;
    // otherwise an old UnitDone would finish this upgrade at once.
    std::size_t shown = got.upgrade.size();
    // The image holds its own copy of the bytes under shared ownership, so it does not depend on
    // the caller's vector.
    auto image = std::make_shared<const upgrade::FirmwareImage>(
        upgrade::FirmwareImage{bytes, QStringLiteral("firmware.bin")});
    upgrade_->Start(std::move(image));
    // Starts below any real quarter so that 0 percent is printed as well.
    int lastQuarter = -1;
    // Each phase of the upgrade ends by its own time-out; a pulled cable
    // ends it here at once, since the unit under test has gone.
    while (true) {
        const int serialSeen = got.serialChanges;
        // A stop signal is not among the wake conditions: the upgrade runs on to its end, and Done
        // passes the stop on afterwards.
        usb_->WaitUntilDeadline(
            [&] { return got.upgrade.size() > shown || got.serialChanges != serialSeen; },
            QDeadlineTimer(QDeadlineTimer::Forever));
        if (PortLost()) {
            upgrade_->Stop();
            return Done("串口已断开: the unit went away during the upgrade");
        }
        while (shown < got.upgrade.size()) {
            const Reports::Upgrade& u = got.upgrade[shown++];
            // Integer division thins the progress to one line per quarter: 24 gives 0, 25 gives 1
            // and 100 gives 4.
            if (u.kind == Reports::Upgrade::Kind::Progress && u.percent / 25 != lastQuarter) {
                lastQuarter = u.percent / 25;
                std::printf("     %s\n", upgrade::ProgressLabel(u.percent).toUtf8().constData());
            }
            // Outside batch mode the machine goes idle by itself; a stop now
            // would land on whatever task comes next.
            if (u.kind == Reports::Upgrade::Kind::UnitDone && !u.ok) {
                return Done("the upgrade failed (see the lines above)");
            }
            // A finished transfer is not yet success: the unit must also answer a register read
            // after its reset.
            if (u.kind == Reports::Upgrade::Kind::UnitDone) {
                return Done(AwaitAnswer() ? std::string()
                                          : "no answer within --timeout after the reset");
            }
            if (u.kind == Reports::Upgrade::Kind::Message && u.text == upgrade::NoAnswerMessage()) {
                std::printf("     %s\n", u.text.toUtf8().constData());
            }
        }
    }
}

std::string StationUnit::ReadCalib(station::CalibTable& table) {
    QByteArray data;
    if (std::string why = ReadBlock(reg::kCalibTable, reg::kCalibCount, data); !why.empty()) {
        return Done(why);
    }
    table = station::DecodeCalibTable(Bytes(data));
    return Done({});
}

// RestoreCalibTable drives the writes through these callbacks and can ask whether the port was
// lost. They use the bare helpers, so Done runs once, with the final result.
std::string StationUnit::WriteCalib(const station::CalibTable& table) {
    return Done(station::RestoreCalibTable(
        table, [this](std::uint16_t reg, std::uint16_t value) { return WriteOne(reg, value); },
        [this](std::uint16_t reg, std::span<const std::uint16_t> words) {
            return WriteBlock(reg, words);
        },
        [this] { return PortLost(); }));
}

std::string StationUnit::SetOutput(const station::OutputSetting& setting) {
    const station::OutputWrites w = station::OutputSettingWrite(setting);
    // A setting that cannot be expressed as a write ends here, before anything is sent to the
    // unit.
    if (!w.write) {
        return Done(w.error);
    }
    // The block flag picks the kind of write request. The single form sends just the first word,
    // so the list must not be empty.
    return Done(w.write->block ? WriteBlock(w.write->reg, w.write->words)
                               : WriteOne(w.write->reg, w.write->words.front()));
}

std::string StationUnit::Settle(int ms) {
    Main().WaitFor(ms);
    return Done({});
}

std::string StationUnit::Read(station::Readings& readings) {
    Session& s = Main();
    Reports& got = s.Got();
    // Cleared before the two reads, so the check after the loop can only be met by values that
    // arrived during this call.
    got.gpioMeter.reset();
    got.adc.reset();
    const struct {
        std::uint16_t reg;
        std::uint16_t count;
    } blocks[] = {{reg::kGpioMeterBlock, reg::kGpioMeterCount}, {reg::kAdcBlock, reg::kAdcCount}};
    for (const auto& b : blocks) {
        s.RestartDeadline();
        const auto end =
            s.RunTask(kTaskRead, [&] { s.Inbox().QueueReadRegisters(b.reg, b.count); });
        if (end != Session::End::Answered) {
            return Done(Why(s, end, "reading " + Hex4(b.reg)));
        }
    }
    // An answered task does not prove that its data was decoded, so both results are checked
    // before they are dereferenced.
    if (!got.gpioMeter || !got.adc) {
        return Done("the reply to the read of the meters was not accepted");
    }
    readings = station::ReadingsFrom(*got.gpioMeter, *got.adc);
    return Done({});
}

std::string StationUnit::Capture(int channel, station::CaptureValues& values) {
    Session& s = Main();
    const struct {
        std::uint16_t reg;
        int index;
    } writes[] = {{reg::kSampleDepth, station::kCaptureDepthIndex},
                  {reg::kSampleRate, station::kCaptureRateIndex}};
    for (const auto& w : writes) {
        // A failed write returns before the capture cycle is started, so there is nothing to undo
        // yet.
        if (std::string why = WriteOne(w.reg, static_cast<std::uint16_t>(w.index)); !why.empty()) {
            return Done(why);
        }
    }
    Reports& got = s.Got();
    // Old captures and exceptions must go first, since either would satisfy the wait below
    // immediately.
    got.measured.clear();
    got.capturesDone = false;
    got.exception.reset();
    LinkSettings settings = s.BaseSettings();
    settings.depthIndex = station::kCaptureDepthIndex;
    // Measuring and counting are set up before the settings are published, so that the first
    // capture is already measured.
    s.Events().MeasureCaptures(scope::SampleRate(station::kCaptureRateIndex));
    s.Events().CountCaptures(1);
    settings.autoRefresh = true;
    s.RestartDeadline();
    s.Publish(settings);
    const bool captured =
        s.WaitUntil([&] { return !got.measured.empty() || got.exception.has_value(); });
    // The cycle stops, then gets its capture back and goes idle; from then
    // on the replies belong to the tasks again.
    settings.autoRefresh = false;
    // The cycle is stopped before the outcome is examined, so success, exception and time-out all
    // leave it switched off.
    s.Publish(settings);
    s.Capture().ClearWaveReady();
    s.Events().CountCaptures(0);
    // The wait also succeeds on an exception, so this test must precede the use of measured, which
    // may then be empty.
    if (got.exception) {
        return Done(Why(s, Session::End::Exception, "capturing"));
    }
    if (!captured) {
        return Done(PortLost() ? "capturing: 串口已断开" : "no capture within --timeout");
    }
    // The first capture is used even if more arrived; any channel number other than 1 selects the
    // second channel.
    values = station::CaptureValuesFrom(channel == 1 ? got.measured.front().values.ch1
                                                     : got.measured.front().values.ch2);
    return Done({});
}

std::string StationUnit::WriteGpio(std::uint16_t pattern) {
    Session& s = Main();
    const auto bytes = station::GpioCoilBytes(pattern);
    s.RestartDeadline();
    return Done(Why(s, s.WriteCoils(0, reg::kGpioLines, bytes), "writing the GPIO coils"));
}

std::string StationUnit::ReadGpio(std::uint16_t& pattern) {
    Session& s = Main();
    // Read fills this same field, so without the reset an older reading could pass for the present
    // state of the lines.
    s.Got().gpioMeter.reset();
    s.RestartDeadline();
    const auto end = s.RunTask(kTaskRead, [&] {
        s.Inbox().QueueReadRegisters(reg::kGpioMeterBlock, reg::kGpioMeterCount);
    });
    if (end != Session::End::Answered) {
        return Done(Why(s, end, "reading " + Hex4(reg::kGpioMeterBlock)));
    }
    if (!s.Got().gpioMeter) {
        return Done("the reply to the read of the GPIO lines was not accepted");
    }
    pattern = station::GpioLines(*s.Got().gpioMeter);
    return Done({});
}

std::string StationUnit::RunLua(const std::string& command, int waitMs, std::string& printed) {
    if (!network_) {
        return Done("Lua output comes over the network: --udp HOST");
    }
    const lua::LuaCommandText text = lua::PrepareLuaCommand(QString::fromStdString(command));
    // Text that cannot be sent is refused before a socket is opened or anything reaches the unit.
    if (text.notGbk || !text.error.isEmpty()) {
        return Done(station::LuaCommandRefusal());
    }
    // Listening before sending: the output may come back at once.
    QUdpSocket listener;
    listener.setProxy(QNetworkProxy::NoProxy);
    if (!listener.bind(QHostAddress::AnyIPv4, luaPort_)) {
        return Done("cannot listen on UDP port " + std::to_string(luaPort_) + ": " +
                    listener.errorString().toStdString());
    }
    QByteArray out;
    QObject::connect(&listener, &QUdpSocket::readyRead, [&] {
        // Qt does not signal readyRead again while datagrams are left unread, so each call empties
        // the queue.
        while (listener.hasPendingDatagrams()) {
            out += listener.receiveDatagram().data();
        }
    });
    Session& s = *network_;
    Reports& got = s.Got();
    // Both flags are cleared before sending; a leftover acknowledgement would end the wait before
    // this command was answered.
    got.exception.reset();
    got.luaAcknowledged = false;
    const auto bytes =
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.bytes.constData()),
                                      static_cast<std::size_t>(text.bytes.size()));
    if (!s.Inbox().SendLuaCommand(bytes)) {
        return Done("the link refused the Lua command");
    }
    s.RestartDeadline();
    const bool acknowledged =
        s.WaitUntil([&] { return got.luaAcknowledged || got.exception.has_value(); });
    if (got.exception || !acknowledged) {
        return Done(Why(s, got.exception ? Session::End::Exception : Session::End::Deadline,
                        "running the Lua command"));
    }
    // The acknowledgement does not mark the end of the output, so datagrams are gathered for the
    // full waitMs. If none come, the step still succeeds with empty text.
    s.WaitFor(waitMs);
    // Decoding waits until all datagrams are joined, so a character of several bytes split between
    // two of them is still read whole.
    printed =
        FromInstrumentText(out.constData(), static_cast<std::size_t>(out.size())).toStdString();
    return Done({});
}

bool StationUnit::AwaitAnswer() {
    Session& s = Main();
    Reports& got = s.Got();
    const QDeadlineTimer overall(s.TimeoutMs(), Qt::PreciseTimer);
    while (!overall.hasExpired()) {
        // Each probe has its own short deadline: one queued while the
        // upgrade was ending is dropped with no report at all.
        s.BeginTask(kTaskRead);
        // Without this reset, a device record read before the upgrade could make a probe look
        // answered.
        got.readRegister.reset();
        s.Inbox().QueueReadRegisters(reg::kDeviceRecord, reg::kDeviceRecordCount);
        // The last probe is cut to the time that is left: with 120 ms remaining it waits 120, not
        // 500.
        const bool ended = s.WaitUntilDeadline(
            [&] { return got.taskFinished || got.exception.has_value(); },
            QDeadlineTimer(std::min<qint64>(kProbeLimitMs, overall.remainingTime())));
        if (ended && got.answered && got.readRegister == reg::kDeviceRecord) {
            return true;
        }
        // A probe that ended early is followed by a pause so the unit is not flooded; one that ran
        // out has already waited.
        if (ended) {
            s.WaitFor(kProbeEveryMs);
        }
    }
    return false;
}

// Works in two phases: first until the present unit is gone, then until a unit answers. Both go
// through ReadDevice, whose decoded record is thrown away.
bool StationUnit::AwaitNext() {
    Session& s = Main();
    station::DeviceInfo ignored;
    const auto answers = [&] { return ReadDevice(ignored).empty(); };
    // Gone: the port lost, or (over the network) no answer. The link opens
    // a lost port again by itself, maybe before a probe here saw it closed:
    // any report of the port since the last unit tells it went away.
    const int serialSeen = s.Got().serialChanges;
    // The port is looked at before a read is tried, so a unit known to be gone costs no time-out.
    while (!PortLost() && s.Got().serialChanges == serialSeen && answers() && !signals_.Raised()) {
        s.WaitFor(kProbeEveryMs);
    }
    while (!signals_.Raised() && !answers()) {
        s.WaitFor(kProbeEveryMs);
    }
    // A signal that came during the last pause has not passed through ReadDevice, so the stop flag
    // is brought up to date here.
    Done({});
    return !signals_.Raised();
}

}  // namespace vantrel::cli
