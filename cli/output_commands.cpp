// The output commands: the waveform generator, the DC voltage and current
// outputs and the TVCC supply, built with the same core rules as the
// desktop program's controls. Every number is read with the command line's
// one number reader and its range, so a value no register can hold is a
// usage error and nothing is sent.
#include <QRegularExpression>

#include "command_helpers.h"
#include "commands.h"
#include "outputs/dc_outputs.h"
#include "outputs/generator_block.h"
#include "outputs/output_lists.h"

namespace vantrel::cli {
namespace {

constexpr qint64 kS16Min = -32768;
constexpr qint64 kS16Max = 32767;
constexpr qint64 kU16Max = 0xFFFF;
constexpr qint64 kU32Max = 0xFFFFFFFF;
constexpr qint64 kMaxDutyPercent = 100;

// A number for the core's rules, which take the boxes' texts.
QString NumberText(const QString& text, qint64 min, qint64 max, const QString& what,
                   const QString& command) {
    return QString::number(ParseNumber(text, min, max, what, command));
}

int SendGeneratorBlock(Session& session, const outputs::GeneratorBlock& block) {
    if (!block.words) {
        return Refuse(block.error);
    }
    if (!session.Start(session.BaseSettings())) {
        return kExitFailed;
    }
    const auto end = session.WriteRegisters(reg::kGeneratorBlock, *block.words);
    if (end != Session::End::Answered) {
        return session.Fail(end, QStringLiteral("writing ") + Hex4(reg::kGeneratorBlock),
                            kTaskStepMs);
    }
    PrintLine(QStringLiteral("ok"));
    return kExitOk;
}

int SendOutputWrite(Session& session, const outputs::OutputWrite& w) {
    if (!w.write) {
        return Refuse(w.error);
    }
    if (!session.Start(session.BaseSettings())) {
        return kExitFailed;
    }
    const auto end = session.WriteRegister(w.write->reg, w.write->value);
    if (end != Session::End::Answered) {
        return session.Fail(end, QStringLiteral("writing ") + Hex4(w.write->reg), kTaskStepMs);
    }
    PrintLine(QStringLiteral("ok"));
    return kExitOk;
}

}  // namespace

int RunGenStart(const QStringList& args, Session& session) {
    const QString command = QStringLiteral("gen start");
    const CommandArgs a(command, args,
                        {{QStringLiteral("type"), true},
                         {QStringLiteral("vpp"), true},
                         {QStringLiteral("offset"), true},
                         {QStringLiteral("freq"), true},
                         {QStringLiteral("duty"), true},
                         {QStringLiteral("count"), true}});
    a.ExpectPositional(0, 0, {});
    outputs::GeneratorSettings s = outputs::GeneratorSettingsAtStart();
    if (const auto type = a.Value(QStringLiteral("type"))) {
        const std::optional<int> index = outputs::WaveTypeIndexForName(*type);
        if (!index) {
            throw UsageError{
                QStringLiteral("--type: '%1' is not one of sine, square, triangle, none")
                    .arg(*type),
                command};
        }
        s.waveTypeIndex = *index;
    }
    const struct {
        const char* option;
        QString* box;
        qint64 min;
        qint64 max;
    } boxes[] = {{"vpp", &s.amplitude, 0, kU16Max},
                 {"offset", &s.offset, kS16Min, kS16Max},
                 {"freq", &s.frequency, 0, kU32Max},
                 {"duty", &s.duty, 0, kMaxDutyPercent},
                 {"count", &s.count, 0, kU32Max}};
    for (const auto& b : boxes) {
        const QString name = QString::fromLatin1(b.option);
        if (const auto text = a.Value(name)) {
            *b.box = NumberText(*text, b.min, b.max, QStringLiteral("--") + name, command);
        }
    }
    // Each number fits its option; the levels made of two of them must
    // still fit theirs (the core's message gives their range).
    const outputs::GeneratorBlock block = outputs::BuildGeneratorBlock(s, true);
    if (!block.words) {
        throw UsageError{block.error, command};
    }
    return SendGeneratorBlock(session, block);
}

int RunGenStop(const QStringList& args, Session& session) {
    const CommandArgs a(QStringLiteral("gen stop"), args, {});
    a.ExpectPositional(0, 0, {});
    // The instrument keeps no settings of ours to stop with; the start-up
    // settings with the run flag cleared stop any waveform just the same.
    return SendGeneratorBlock(
        session, outputs::BuildGeneratorBlock(outputs::GeneratorSettingsAtStart(), false));
}

int RunDcVolt(const QStringList& args, Session& session) {
    const CommandArgs a(QStringLiteral("dc volt"), args, {});
    a.ExpectPositional(1, 1, QStringLiteral("MV"));
    const QString mv =
        NumberText(a.Positional()[0], kS16Min, kS16Max, QStringLiteral("MV"), a.Command());
    return SendOutputWrite(session, outputs::DcVoltageWrite(mv));
}

int RunDcCurr(const QStringList& args, Session& session) {
    const CommandArgs a(QStringLiteral("dc curr"), args, {});
    a.ExpectPositional(1, 1, QStringLiteral("UA"));
    const QString ua = NumberText(a.Positional()[0], 0, kU16Max, QStringLiteral("UA"), a.Command());
    return SendOutputWrite(session, outputs::DcCurrentWrite(ua));
}

int RunTvcc(const QStringList& args, Session& session) {
    const CommandArgs a(QStringLiteral("tvcc"), args, {});
    a.ExpectPositional(1, 1, QStringLiteral("VOLTS"));
    const QString& typed = a.Positional()[0];
    // "5" and "5.00" name the list's "5.0"; the list's own text is converted,
    // so the millivolts written are those of the desktop program's choice.
    static const QRegularExpression kDecimal(QStringLiteral("^\\d+(\\.\\d+)?$"));
    const QStringList items = outputs::TvccList().items;
    if (kDecimal.match(typed).hasMatch()) {
        for (const QString& item : items) {
            if (item.toDouble() == typed.toDouble()) {
                return SendOutputWrite(session, outputs::TvccWrite(item));
            }
        }
    }
    throw UsageError{
        QStringLiteral("VOLTS: '%1' is not one of %2").arg(typed, items.join(QStringLiteral(", "))),
        a.Command()};
}

}  // namespace vantrel::cli
