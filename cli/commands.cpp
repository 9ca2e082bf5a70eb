/*
 * Turns a command line into one exchange with the instrument and an exit status. Main parses the
 * arguments and answers help requests, then Dispatch picks the function to run and, for the
 * commands in its table, builds the Session that function works on. The runners defined here
 * follow one order: check the arguments, start the session, run a task, test how it ended, and
 * print what the session collected. A bad argument is thrown as UsageError, at whatever depth, and
 * Main turns it into the usage text and kExitUsage. Failures after that point come back as return
 * values.
 */
#include "commands.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "calib/calib_readout.h"
#include "command_helpers.h"
#include "frame/modbus_frame.h"
#include "help_text.h"
#include "outputs/clock_write.h"
#include "registers/register_map.h"
#include "scope/wave_buffers.h"

namespace vantrel::cli {
namespace {

// Longest read: the in-flight word slots of the link.
constexpr int kMaxReadCount = static_cast<int>(kWordSlots);
// Eight coils pack into one byte, so a full request carries kWordSlots bytes of bits.
constexpr int kMaxCoils = static_cast<int>(kWordSlots) * 8;

// The most registers (or coils) from `first` that a request of at most
// `limit` can take before the address space ends at 0xFFFF.
qsizetype RoomFrom(std::uint16_t first, qsizetype limit) {
    // Subtracting from 0x10000 counts 0xFFFF itself as usable: from 0xFFFE there is room for 2,
    // from 0xFFFF for 1. The result is therefore at least 1 for any positive limit.
    return std::min<qsizetype>(limit, 0x10000 - qsizetype{first});
}

// The number of VALUEs or BITs given one by one: a usage error with the
// range, as for a typed number, when one request cannot carry them.
void CheckGiven(qsizetype given, std::uint16_t first, qsizetype limit, const QString& what,
                const QString& command) {
    // A room below the limit means the end of the address space is what stops the request, so the
    // message names the start and the last address. Otherwise the request size is the bound and
    // the start does not matter. With a limit of 100, three values from 0xFFFE give the first
    // message, with range 1..2.
    const qsizetype room = RoomFrom(first, limit);
    if (given <= room) {
        return;
    }
    throw UsageError{
        room < limit ? QStringLiteral("%1 %2s from %3 are out of range 1..%4: the last is 0xFFFF")
                           .arg(given)
                           .arg(what, Hex4(first))
                           .arg(room)
                     : QStringLiteral("%1 %2s are out of range 1..%3 for one request")
                           .arg(given)
                           .arg(what)
                           .arg(limit),
        command};
}

using Runner = int (*)(const QStringList&, Session&);

// The name is compared with the whole command, so a two-word command is one string with a single
// space.
struct CommandEntry {
    const char* name;
    Runner run;
};

// Commands that share the Runner signature and need a target. A command that is neither here nor
// handled by name at the top of Dispatch is reported as unknown.
constexpr CommandEntry kRunners[] = {
    {"read", RunRead},
    {"write", RunWrite},
    {"coils", RunCoils},
    {"meters", RunMeters},
    {"capture", RunCapture},
    {"scan", RunScan},
    {"lua run", RunLuaRun},
    {"lua download", RunLuaDownload},
    {"calib dump", RunCalibDump},
    {"calib save", RunCalibSave},
    {"calib load", RunCalibLoad},
    {"calib mode", RunCalibMode},
    {"calib reset", RunCalibReset},
    {"gen start", RunGenStart},
    {"gen stop", RunGenStop},
    {"dc volt", RunDcVolt},
    {"dc curr", RunDcCurr},
    {"tvcc", RunTvcc},
    {"clock sync", RunClockSync},
};

// The first three commands are handled before the table because they take other arguments and get
// no Session from here; the target test below is therefore not applied to them.
int Dispatch(const Invocation& inv) {
    if (inv.command == QLatin1String("upgrade")) {
        return RunUpgrade(inv);
    }
    if (inv.command == QLatin1String("station report")) {
        return RunStationReport(inv.args);
    }
    if (inv.command == QLatin1String("station run")) {
        return RunStation(inv);
    }
    for (const CommandEntry& e : kRunners) {
        if (inv.command != QLatin1String(e.name)) {
            continue;
        }
        // Tested only after the name has matched, so a mistyped command is reported as unknown
        // even when the target is missing too.
        if (!inv.target) {
            throw UsageError{QStringLiteral("choose where the instrument is: --udp HOST[:PORT] or "
                                            "--serial PATH"),
                             inv.command};
        }
        // The session lives on this stack frame: it is destroyed when the runner returns, and also
        // when the runner throws UsageError. It is built here but started by the runner, once the
        // arguments have passed.
        Session session(*inv.target, inv.timeoutMs);
        return e.run(inv.args, session);
    }
    throw UsageError{QStringLiteral("unknown command '%1'").arg(inv.command), {}};
}

}  // namespace

// Only UsageError is caught; any other exception leaves this function.
int Main(const QStringList& args) {
    try {
        const Invocation inv = ParseInvocation(args);
        // Help is answered before Dispatch, so it needs neither a target nor valid command
        // arguments.
        if (inv.help) {
            const auto text = CommandHelp(inv.command);
            if (!text) {
                throw UsageError{QStringLiteral("unknown command '%1'").arg(inv.command), {}};
            }
            std::fputs(text->toUtf8().constData(), stdout);
            return kExitOk;
        }
        return Dispatch(inv);
    } catch (const UsageError& e) {
        // Message, blank line and usage are meant for stderr, which leaves stdout to results for
        // callers that pipe it.
        PrintError(QStringLiteral("vantrel-cli: ") + e.message);
        PrintError(QString());
        std::fputs(UsageFor(e.command).toUtf8().constData(), stderr);
        return kExitUsage;
    }
}

int RunRead(const QStringList& args, Session& session) {
    const CommandArgs a(QStringLiteral("read"), args, {});
    a.ExpectPositional(2, 2, QStringLiteral("REG and COUNT"));
    const std::uint16_t reg = ParseRegister(a.Positional()[0], QStringLiteral("REG"), a.Command());
    // The upper bound for COUNT depends on REG: a read from 0xFFFE takes at most 2. When that
    // shortens the range, the label passed to ParseNumber names the register, so that the smaller
    // bound is explained.
    const qsizetype room = RoomFrom(reg, kMaxReadCount);
    const auto count = static_cast<std::uint16_t>(ParseNumber(
        a.Positional()[1], 1, room,
        room < kMaxReadCount ? QStringLiteral("COUNT from ") + Hex4(reg) : QStringLiteral("COUNT"),
        a.Command()));
    if (scope::WaveChannel(reg) >= 0) {
        // The link hands wave samples over only as whole captures.
        return Refuse(QStringLiteral("%1 is a wave block: fetch it with capture").arg(Hex4(reg)));
    }
    if (!session.Start(session.BaseSettings())) {
        return kExitFailed;
    }
    QByteArray got;
    if (const int status = ReadBlock(session, reg, count, got); status != kExitOk) {
        return status;
    }
    // ReadBlock has checked that the reply holds exactly 2 * count bytes, so the last access, at
    // offset 2 * (count - 1), stays inside the buffer. The pointer is valid as long as got is not
    // changed.
    const auto* data = reinterpret_cast<const std::uint8_t*>(got.constData());
    for (int i = 0; i < count; ++i) {
        PrintLine(Hex4(reg + static_cast<unsigned>(i)) + QLatin1Char(' ') +
                  Hex4(frame::ReadU16BE(data + 2 * i)));
    }
    return kExitOk;
}

int RunWrite(const QStringList& args, Session& session) {
    const CommandArgs a(QStringLiteral("write"), args, {});
    a.ExpectPositional(2, -1, QStringLiteral("REG and at least one VALUE"));
    const std::uint16_t reg = ParseRegister(a.Positional()[0], QStringLiteral("REG"), a.Command());
    std::vector<std::uint16_t> values;
    // Starts at 1 because positional 0 is REG. All values are parsed before the count is checked,
    // so a malformed value is reported ahead of too many values.
    for (qsizetype i = 1; i < a.Positional().size(); ++i) {
        values.push_back(ParseValue(a.Positional()[i], QStringLiteral("VALUE"), a.Command()));
    }
    CheckGiven(static_cast<qsizetype>(values.size()), reg, frame::kMaxWriteWords,
               QStringLiteral("VALUE"), a.Command());
    if (!session.Start(session.BaseSettings())) {
        return kExitFailed;
    }
    // A single value goes out as a single-register write, two or more as one multiple write. Both
    // ends are handled alike below.
    const Session::End end = values.size() == 1 ? session.WriteRegister(reg, values[0])
                                                : session.WriteRegisters(reg, values);
    if (end != Session::End::Answered) {
        return session.Fail(end, QStringLiteral("writing ") + Hex4(reg), kTaskStepMs);
    }
    PrintLine(QStringLiteral("ok"));
    return kExitOk;
}

int RunCoils(const QStringList& args, Session& session) {
    const CommandArgs a(QStringLiteral("coils"), args, {});
    a.ExpectPositional(2, -1, QStringLiteral("FIRST and at least one BIT"));
    const std::uint16_t first =
        ParseRegister(a.Positional()[0], QStringLiteral("FIRST"), a.Command());
    const qsizetype count = a.Positional().size() - 1;
    // Rounds up to whole bytes: 8 bits need (8 + 7) / 8 = 1 byte, 9 bits need 2. The zero fill
    // matters, since the loop only sets bits and the unused high bits of the last byte stay 0.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>((count + 7) / 8), 0);
    for (qsizetype i = 0; i < count; ++i) {
        const QString& bit = a.Positional()[i + 1];
        if (bit != QLatin1String("0") && bit != QLatin1String("1")) {
            throw UsageError{QStringLiteral("BIT: '%1' is not 0 or 1").arg(bit), a.Command()};
        }
        // For the bits 1 0 1 the first byte becomes 0x01, then 0x05. A 0 needs no action.
        if (bit == QLatin1String("1")) {
            // Coil FIRST + i is bit i % 8 of byte i / 8, as 0FH packs them.
            bytes[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(1U << (i % 8));
        }
    }
    CheckGiven(count, first, kMaxCoils, QStringLiteral("BIT"), a.Command());
    if (!session.Start(session.BaseSettings())) {
        return kExitFailed;
    }
    const auto end = session.WriteCoils(first, static_cast<std::uint16_t>(count), bytes);
    if (end != Session::End::Answered) {
        return session.Fail(end, QStringLiteral("writing coil %1").arg(first), kTaskStepMs);
    }
    PrintLine(QStringLiteral("ok"));
    return kExitOk;
}

int RunMeters(const QStringList& args, Session& session) {
    const CommandArgs a(QStringLiteral("meters"), args,
                        {{QStringLiteral("json"), false},
                         {QStringLiteral("watch"), false},
                         {QStringLiteral("interval"), true},
                         {QStringLiteral("csv"), true}});
    a.ExpectPositional(0, 0, {});
    // The watch form takes over before the session is started here, and gets the parsed arguments
    // rather than the raw list.
    if (a.Flag(QStringLiteral("watch"))) {
        return RunMetersWatch(a, session);
    }
    // Reached only without --watch, where these two options would otherwise be silently ignored.
    if (a.Value(QStringLiteral("interval")) || a.Value(QStringLiteral("csv"))) {
        throw UsageError{QStringLiteral("--interval and --csv go with --watch"), a.Command()};
    }
    if (!session.Start(session.BaseSettings())) {
        return kExitFailed;
    }
    // The live blocks are read as two plain read tasks; the link decodes
    // them by their start register as it does inside the waveform cycle.
    const struct {
        std::uint16_t reg;
        std::uint16_t count;
    } blocks[] = {{reg::kGpioMeterBlock, reg::kGpioMeterCount}, {reg::kAdcBlock, reg::kAdcCount}};
    // The tasks run one after the other and the first failure ends the command. Their results are
    // looked at together afterwards, so both must still be in the session's reports by then.
    for (const auto& b : blocks) {
        const auto end =
            session.RunTask(kTaskRead, [&] { session.Inbox().QueueReadRegisters(b.reg, b.count); });
        if (end != Session::End::Answered) {
            return session.Fail(end, QStringLiteral("reading ") + Hex4(b.reg), kTaskStepMs);
        }
    }
    const Reports& got = session.Got();
    // An answered task can still leave its block undecoded, and both optionals are dereferenced
    // below. If both are empty, the message names the GPIO block, which was read first.
    if (!got.gpioMeter || !got.adc) {
        return Refuse(QStringLiteral("the reply to the read of %1 was not accepted")
                          .arg(Hex4(got.gpioMeter ? reg::kAdcBlock : reg::kGpioMeterBlock)));
    }
    const auto bits = [](std::uint16_t word) {
        QString text;
        for (int line = reg::kGpioLines - 1; line >= 0; --line) {
            text += readings::GpioBit(word, line) ? QLatin1Char('1') : QLatin1Char('0');
        }
        return text;
    };
    if (a.Flag(QStringLiteral("json"))) {
        QJsonArray meters;
        for (int i = 0; i < reg::kMeterCount; ++i) {
            const float v = got.gpioMeter->meters[i];
            // Going through text and back gives the number that FloatText spells, not the float
            // widened directly; 0.1f widened would appear as 0.10000000149011612.
            QJsonObject m{{QStringLiteral("name"), QString::fromUtf8(readings::MeterName(i))},
                          {QStringLiteral("value"), FloatText(v).toDouble()},
                          {QStringLiteral("unit"), QString::fromUtf8(readings::MeterUnit(i))},
                          {QStringLiteral("text"), readings::FormatMeter(i, v).trimmed()}};
            // The ADC values share the index of the first meters. Later meters have no
            // counterpart, so the key is left out for them and the array is not read past its end.
            if (i < reg::kAdcValueCount) {
                m.insert(QStringLiteral("adc"), FloatText((*got.adc)[i]).toDouble());
            }
            meters.append(m);
        }
        const QJsonObject gpio{
            {QStringLiteral("x"), bits(got.gpioMeter->gpioX)},
            {QStringLiteral("y"), bits(got.gpioMeter->gpioY)},
            {QStringLiteral("x_word"), int{got.gpioMeter->gpioX}},
            {QStringLiteral("y_word"), int{got.gpioMeter->gpioY}},
        };
        // QJsonObject keeps its keys sorted, so gpio is printed before meters whatever the order
        // here.
        const QJsonObject all{{QStringLiteral("meters"), meters}, {QStringLiteral("gpio"), gpio}};
        std::fputs(QJsonDocument(all).toJson(QJsonDocument::Indented).constData(), stdout);
        return kExitOk;
    }
    for (int i = 0; i < reg::kMeterCount; ++i) {
        QString line = QStringLiteral("%1 %2")
                           .arg(QString::fromUtf8(readings::MeterName(i)), -16)
                           .arg(readings::FormatMeter(i, got.gpioMeter->meters[i]), -10);
        if (i < reg::kAdcValueCount) {
            line += QStringLiteral("  adc ") + readings::FormatAdc((*got.adc)[i]);
        }
        // Trimming drops the column padding that ends a row without an ADC value.
        PrintLine(line.trimmed());
    }
    PrintLine(QStringLiteral("%1 %2")
                  .arg(QStringLiteral("gpio_x D9..D0"), -16)
                  .arg(bits(got.gpioMeter->gpioX)));
    PrintLine(QStringLiteral("%1 %2")
                  .arg(QStringLiteral("gpio_y D9..D0"), -16)
                  .arg(bits(got.gpioMeter->gpioY)));
    return kExitOk;
}

int RunCalibDump(const QStringList& args, Session& session) {
    const CommandArgs a(QStringLiteral("calib dump"), args, {});
    a.ExpectPositional(0, 0, {});
    if (!session.Start(session.BaseSettings())) {
        return kExitFailed;
    }
    const auto end = session.RunTask(
        kTaskRead, [&] { session.Inbox().QueueReadRegisters(reg::kCalibTable, reg::kCalibCount); });
    if (end != Session::End::Answered) {
        return session.Fail(end, QStringLiteral("reading ") + Hex4(reg::kCalibTable), kTaskStepMs);
    }
    // The decoded table is used instead of raw bytes, so an answered read is not enough: the
    // optional must be filled before it is dereferenced below.
    if (!session.Got().calib) {
        return Refuse(
            QStringLiteral("the reply to the read of the calibration table was not "
                           "accepted"));
    }
    for (const QString& line : calib::CalibReadout(*session.Got().calib)) {
        PrintLine(line);
    }
    return kExitOk;
}

int RunClockSync(const QStringList& args, Session& session) {
    const CommandArgs a(QStringLiteral("clock sync"), args, {});
    a.ExpectPositional(0, 0, {});
    if (!session.Start(session.BaseSettings())) {
        return kExitFailed;
    }
    // The time is taken after the start, so that time spent starting the link does not make it
    // stale.
    const outputs::ClockWords words = outputs::ClockWordsFor(QDateTime::currentDateTime());
    // The Ack carries the same function, start register and word count as the queued write and
    // must be kept in step with it.
    const auto end = session.RunTask(
        kTaskWriteMultiple,
        [&] {
            session.Inbox().QueueWriteRegisters(reg::kClock, words, true);
            // Printed as the write is queued, before its outcome is known, so an error message can
            // still follow this line.
            PrintLine(QCoreApplication::translate("Cli", "同步时钟"));
        },
        Reports::Ack{reg::kFnWriteMultiple, reg::kClock, static_cast<std::uint16_t>(words.size())});
    if (end != Session::End::Answered) {
        return session.Fail(end, QStringLiteral("writing ") + Hex4(reg::kClock), kTaskStepMs);
    }
    for (const QString& line : session.Got().luaOut) {
        PrintLine(line);
    }
    return kExitOk;
}

}  // namespace vantrel::cli
