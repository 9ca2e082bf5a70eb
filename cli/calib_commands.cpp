// The calibration table's maintenance commands: back it up to a file,
// restore it from one, switch calibration mode and reset the table. A
// production line saves the table before a firmware upgrade or a reset and
// loads it afterwards.
#include <algorithm>

#include "calib/calib_file.h"
#include "calib/calib_table.h"
#include "command_helpers.h"
#include "commands.h"
#include "frame/modbus_frame.h"

namespace vantrel::cli {
namespace {

// Switching calibration mode off after a restore is sent again when its
// acknowledgement is lost: a lost datagram must not leave the mode on.
constexpr int kCalibOffAttempts = 3;

// The CPU id is the first 12 bytes of the device record, which the link
// accepts only when it is read whole.
int ReadCpuId(Session& session, calib::CpuId& id) {
    QByteArray data;
    if (const int status = ReadBlock(session, reg::kDeviceRecord, reg::kDeviceRecordCount, data);
        status != kExitOk) {
        return status;
    }
    std::copy_n(data.constData(), id.size(), id.begin());
    return kExitOk;
}

int ReadTable(Session& session, calib::CalibWords& words) {
    QByteArray data;
    if (const int status = ReadBlock(session, reg::kCalibTable, reg::kCalibCount, data);
        status != kExitOk) {
        return status;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = frame::ReadU16BE(bytes + 2 * i);
    }
    return kExitOk;
}

// The 0xBFFF command with `value`, as the calibration window's buttons send
// it, sent at most `attempts` times.
int WriteCommand(Session& session, std::uint16_t value, int attempts = 1) {
    const auto button =
        std::find_if(calib::kCommandButtons.begin(), calib::kCommandButtons.end(),
                     [value](const calib::CommandButton& b) { return b.value == value; });
    const calib::RegisterWrite w = calib::CommandWrite(*button);
    Session::End end = Session::End::NoAnswer;
    // Only a write left unacknowledged is sent again (the acknowledgement
    // may be what was lost, and the switch does the same twice over).
    for (int attempt = 0; attempt < attempts && end == Session::End::NoAnswer; ++attempt) {
        end = session.WriteRegister(w.reg, w.words.front());
    }
    if (end != Session::End::Answered) {
        return session.Fail(end, QStringLiteral("writing ") + Hex4(w.reg), kTaskStepMs);
    }
    return kExitOk;
}

int SendCommand(const QString& command, const QStringList& args, Session& session,
                std::uint16_t value) {
    const CommandArgs a(command, args, {});
    a.ExpectPositional(0, 0, {});
    if (!session.Start(session.BaseSettings())) {
        return kExitFailed;
    }
    if (const int status = WriteCommand(session, value); status != kExitOk) {
        return status;
    }
    PrintLine(QStringLiteral("ok"));
    return kExitOk;
}

// The restore proper, with calibration mode on: the blocks, then the
// read-back compared with the file.
int Restore(Session& session, const calib::CalibWords& words) {
    for (const calib::RegisterWrite& w : calib::CalibRestoreWrites(words)) {
        const auto end = session.WriteRegisters(w.reg, w.words);
        if (end != Session::End::Answered) {
            return session.Fail(end, QStringLiteral("writing ") + Hex4(w.reg), kTaskStepMs);
        }
    }
    calib::CalibWords readBack{};
    if (const int status = ReadTable(session, readBack); status != kExitOk) {
        return status;
    }
    const QStringList differences = calib::CalibDifferences(words, readBack);
    if (!differences.isEmpty()) {
        PrintError(
            QStringLiteral("%1 registers differ after the restore:").arg(differences.size()));
        for (const QString& line : differences) {
            PrintError(line);
        }
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace

int RunCalibSave(const QStringList& args, Session& session) {
    const CommandArgs a(QStringLiteral("calib save"), args, {});
    a.ExpectPositional(1, 1, QStringLiteral("the FILE to write"));
    const QString path = a.Positional()[0];
    if (!session.Start(session.BaseSettings())) {
        return kExitFailed;
    }
    calib::CalibFile file;
    if (const int status = ReadCpuId(session, file.cpuId); status != kExitOk) {
        return status;
    }
    if (const int status = ReadTable(session, file.words); status != kExitOk) {
        return status;
    }
    if (const QString error = calib::SaveCalibFile(path, file); !error.isEmpty()) {
        return Refuse(error);
    }
    PrintLine(QStringLiteral("saved the calibration of cpu-id %1 to %2")
                  .arg(calib::CpuIdText(file.cpuId), path));
    return kExitOk;
}

int RunCalibLoad(const QStringList& args, Session& session) {
    const CommandArgs a(QStringLiteral("calib load"), args, {{QStringLiteral("any-unit"), false}});
    a.ExpectPositional(1, 1, QStringLiteral("the FILE to restore"));
    // The whole file is checked before anything goes to the instrument.
    const calib::ParsedCalibFile parsed = calib::LoadCalibFile(a.Positional()[0]);
    if (!parsed.file) {
        return Refuse(parsed.error);
    }
    if (!session.Start(session.BaseSettings())) {
        return kExitFailed;
    }
    calib::CpuId unit{};
    if (const int status = ReadCpuId(session, unit); status != kExitOk) {
        return status;
    }
    if (unit != parsed.file->cpuId && !a.Flag(QStringLiteral("any-unit"))) {
        // Another unit's table would leave this one wrongly calibrated.
        return Refuse(QStringLiteral("the file holds the calibration of cpu-id %1, the instrument "
                                     "is cpu-id %2: nothing written (--any-unit loads it anyway)")
                          .arg(calib::CpuIdText(parsed.file->cpuId), calib::CpuIdText(unit)));
    }
    // Once the switch is sent the instrument may be in calibration mode,
    // even when its acknowledgement was lost: from here every way out
    // switches it off again, so the instrument is not left measuring in it.
    const int on = WriteCommand(session, reg::kCalibOn);
    const int restored = on == kExitOk ? Restore(session, parsed.file->words) : kExitFailed;
    session.RestartDeadline();
    const int off = WriteCommand(session, reg::kCalibOff, kCalibOffAttempts);
    if (restored == kExitOk && off == kExitOk) {
        PrintLine(QStringLiteral("restored %1 registers and read them back").arg(reg::kCalibCount));
        return kExitOk;
    }
    PrintError(QStringLiteral("%1; calibration mode off (0xBFFF = 0) %2")
                   .arg(restored == kExitOk ? QStringLiteral("the table was restored and read back")
                                            : QStringLiteral("the table was not restored"),
                        off == kExitOk ? QStringLiteral("acknowledged")
                                       : QStringLiteral("not acknowledged: the instrument may "
                                                        "still be in calibration mode")));
    return kExitFailed;
}

int RunCalibMode(const QStringList& args, Session& session) {
    const QString command = QStringLiteral("calib mode");
    if (args.isEmpty() || (args[0] != QLatin1String("on") && args[0] != QLatin1String("off"))) {
        throw UsageError{QStringLiteral("calib mode needs on or off"), command};
    }
    return SendCommand(command, args.mid(1), session,
                       args[0] == QLatin1String("on") ? reg::kCalibOn : reg::kCalibOff);
}

int RunCalibReset(const QStringList& args, Session& session) {
    return SendCommand(QStringLiteral("calib reset"), args, session, reg::kCalibReset);
}

}  // namespace vantrel::cli
