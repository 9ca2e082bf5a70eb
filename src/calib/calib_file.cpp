/*
 * Writes a calibration table and its CPU id as commented text and reads it back strictly. Saving
 * formats the whole text in memory before it is written; loading caps the size, then hands the
 * bytes to the parser, which stops at the first line it cannot accept and returns a message
 * instead of a partly filled table. CalibRestoreWrites and CalibDifferences work on the words
 * alone, one to send them and one to compare them with what was read back.
 */
#include "calib/calib_file.h"

#include <QFile>
#include <QList>
#include <QSaveFile>
#include <cctype>

#include "calib/calib_readout.h"

namespace vantrel::calib {
namespace {

// The version is part of the compared text, so a file with another number is refused at its first
// content line.
constexpr char kHeader[] = "vantrel-calib 1";
constexpr char kCpuKey[] = "cpu-id";
constexpr int kRowWords = 8;
constexpr int kRows = reg::kCalibCount / kRowWords;  // 29
constexpr std::size_t kChannelWords = 128;
// An uneven division would round kRows down and leave the last registers out of the file.
static_assert(reg::kCalibCount % kRowWords == 0);

QString Hex4(unsigned v) {
    return QString::asprintf("%04X", v);
}

// Exactly four hexadecimal digits: no sign, no "0x" prefix.
std::optional<std::uint16_t> Word(const QByteArray& field) {
    if (field.size() != 4) {
        return std::nullopt;
    }
    for (const char c : field) {
        // isxdigit is undefined for negative values, which a plain char holds for non-ASCII bytes
        // where char is signed.
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) {
            return std::nullopt;
        }
    }
    // Cannot fail or overflow by now: four hexadecimal digits give at most FFFF.
    return static_cast<std::uint16_t>(field.toUInt(nullptr, 16));
}

QString LineError(int line, const QString& what) {
    return QStringLiteral("line %1: %2").arg(line).arg(what);
}

// Quotes at most 40 bytes of the input, so a long stray line cannot flood the message.
QString Shown(const QByteArray& field) {
    return QString::fromUtf8(field.left(40));
}

}  // namespace

QString CpuIdText(const CpuId& cpuId) {
    QStringList groups;
    for (std::size_t i = 0; i < cpuId.size(); i += 2) {
        // High byte first: 3F and 00 become 3F00. The id's even length keeps i + 1 in range.
        groups << Hex4(cpuId[i] * 256U + cpuId[i + 1]);
    }
    return groups.join(u' ');
}

QByteArray FormatCalibFile(const CalibFile& file) {
    QByteArray out;
    out += "# Calibration table of a Vantrel instrument (232 registers from 0xC000).\n";
    out += kHeader;
    out += "\n";
    out += kCpuKey;
    out += ' ' + CpuIdText(file.cpuId).toLatin1() + '\n';
    for (int row = 0; row < kRows; ++row) {
        out += Hex4(reg::kCalibTable + row * kRowWords).toLatin1();
        for (int i = 0; i < kRowWords; ++i) {
            out += ' ' + Hex4(file.words[row * kRowWords + i]).toLatin1();
        }
        out += "\n";
    }
    out += "#\n";
    // The readout goes in behind "#", so the parser skips it: editing these numbers changes
    // nothing on a load.
    for (const QString& line : CalibReadout(CalibFromWords(file.words))) {
        out += (line.isEmpty() ? QStringLiteral("#") : QStringLiteral("# ") + line).toUtf8();
        out += "\n";
    }
    return out;
}

ParsedCalibFile ParseCalibFile(const QByteArray& text) {
    // With the two flags and the row count this is the parser's state: header, then CPU id, then
    // rows. A line that fails returns at once without `file`, so callers get it only when it is
    // complete.
    CalibFile file;
    bool header = false;
    bool cpu = false;
    int rows = 0;
    const QList<QByteArray> lines = text.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        const int lineNo = n + 1;
        // Trimming also takes the carriage return of a CRLF file.
        const QByteArray line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        // Collapses runs of blanks and tabs, so columns may be padded freely without yielding
        // empty fields.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (!header) {
            if (line.simplified() != kHeader) {
                return {std::nullopt,
                        LineError(lineNo, QStringLiteral("expected \"%1\", found \"%2\"")
                                              .arg(QLatin1String(kHeader), Shown(line)))};
            }
            header = true;
            continue;
        }
        if (!cpu) {
            if (fields[0] != kCpuKey || fields.size() != 7) {
                return {std::nullopt,
                        LineError(lineNo, QStringLiteral("expected \"cpu-id\" and six groups of "
                                                         "four hexadecimal digits"))};
            }
            for (int g = 0; g < 6; ++g) {
                const auto w = Word(fields[g + 1]);
                if (!w) {
                    return {std::nullopt,
                            LineError(lineNo, QStringLiteral("'%1' in the CPU id is not four "
                                                             "hexadecimal digits")
                                                  .arg(Shown(fields[g + 1])))};
                }
                file.cpuId[2 * g] = static_cast<std::uint8_t>(*w >> 8);
                file.cpuId[2 * g + 1] = static_cast<std::uint8_t>(*w & 0xFF);
            }
            cpu = true;
            continue;
        }
        // Comes before `rows` is used as an index: a 30th row would store from words[232], past
        // the end.
        if (rows == kRows) {
            return {std::nullopt,
                    LineError(lineNo, QStringLiteral("the table ends at C0E7; a row \"%1\" "
                                                     "is one too many")
                                          .arg(Shown(fields[0])))};
        }
        // Derived from the count of rows so far, which rules out gaps, repeats and reordering:
        // after C000, rows is 1 and only C008 passes.
        const unsigned expected = reg::kCalibTable + rows * kRowWords;
        const auto address = Word(fields[0]);
        if (!address || *address != expected) {
            return {std::nullopt, LineError(lineNo, QStringLiteral("expected the row %1, found "
                                                                   "\"%2\"")
                                                        .arg(Hex4(expected), Shown(fields[0])))};
        }
        if (fields.size() != kRowWords + 1) {
            return {std::nullopt, LineError(lineNo, QStringLiteral("row %1 has %2 registers, "
                                                                   "not 8")
                                                        .arg(Hex4(expected))
                                                        .arg(fields.size() - 1))};
        }
        for (int i = 0; i < kRowWords; ++i) {
            const auto w = Word(fields[i + 1]);
            if (!w) {
                return {std::nullopt,
                        LineError(lineNo, QStringLiteral("'%1' in row %2 is not four "
                                                         "hexadecimal digits")
                                              .arg(Shown(fields[i + 1]), Hex4(expected)))};
            }
            file.words[rows * kRowWords + i] = *w;
        }
        ++rows;
    }
    if (!header) {
        return {
            std::nullopt,
            QStringLiteral("not a calibration file: no \"%1\" line").arg(QLatin1String(kHeader))};
    }
    if (!cpu) {
        return {std::nullopt, QStringLiteral("the file has no cpu-id line")};
    }
    // Names the first absent row: with 5 rows read, C028.
    if (rows < kRows) {
        return {std::nullopt,
                QStringLiteral("the table is incomplete: the rows from %1 on are missing")
                    .arg(Hex4(reg::kCalibTable + rows * kRowWords))};
    }
    return {file, {}};
}

QString SaveCalibFile(const QString& path, const CalibFile& file) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        return QStringLiteral("%1: %2").arg(path, out.errorString());
    }
    const QByteArray text = FormatCalibFile(file);
    // A short write skips commit(), and QSaveFile then drops its temporary file and leaves the old
    // one in place.
    if (out.write(text) != text.size() || !out.commit()) {
        return QStringLiteral("%1: %2").arg(path, out.errorString());
    }
    return {};
}

ParsedCalibFile LoadCalibFile(const QString& path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        return {std::nullopt, QStringLiteral("%1: %2").arg(path, in.errorString())};
    }
    // One byte beyond the limit tells a file of exactly 65536 bytes, which is still parsed, from a
    // larger one.
    const QByteArray text = in.read(kMaxCalibFileBytes + 1);
    if (text.size() > kMaxCalibFileBytes) {
        return {std::nullopt, QStringLiteral("%1: larger than %2 bytes, not a calibration file")
                                  .arg(path)
                                  .arg(kMaxCalibFileBytes)};
    }
    ParsedCalibFile parsed = ParseCalibFile(text);
    if (!parsed.file) {
        parsed.error = path + QStringLiteral(": ") + parsed.error;
    }
    return parsed;
}

std::vector<RegisterWrite> CalibRestoreWrites(const CalibWords& words) {
    // 128 words to C000, then the remaining 104 to C080, both queued.
    return {MultipleWrite(reg::kCalibCh1, {words.begin(), words.begin() + kChannelWords}),
            MultipleWrite(static_cast<std::uint16_t>(reg::kCalibTable + kChannelWords),
                          {words.begin() + kChannelWords, words.end()})};
}

QStringList CalibDifferences(const CalibWords& file, const CalibWords& readBack) {
    QStringList lines;
    for (std::size_t i = 0; i < file.size(); ++i) {
        // Compares raw words, not floats, so even a last-bit difference is listed; an empty result
        // means the tables match.
        if (file[i] != readBack[i]) {
            lines << QStringLiteral("%1: %2 in the file, %3 read back")
                         .arg(Hex4(static_cast<unsigned>(reg::kCalibTable + i)), Hex4(file[i]),
                              Hex4(readBack[i]));
        }
    }
    return lines;
}

}  // namespace vantrel::calib
