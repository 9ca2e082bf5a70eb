// The calibration backup file: it round-trips exactly, refuses every
// malformed line with a reason, and restores in blocks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "calib/calib_file.h"

namespace vantrel::calib {
namespace {

CalibFile Sample() {
    CalibFile f;
    // Twelve bytes, written to the file as six groups of two with the first byte of each pair in
    // front: 3F, 00 becomes 3F00.
    f.cpuId = {0x3F, 0x00, 0x1A, 0x22, 0x0B, 0x51, 0x33, 0x37, 0x35, 0x30, 0x30, 0xFF};
    for (std::size_t i = 0; i < f.words.size(); ++i) {
        // Keeps the low 16 bits of the multiples: 9E37, then 13C6E cut to 3C6E, then DAA5. The
        // factor is odd, so no two words of the table are equal and a swapped or shifted one
        // shows.
        f.words[i] = static_cast<std::uint16_t>(0x9E37U * (i + 1));
    }
    // FFFF is -1 as a signed 16-bit number, which the round-trip test looks for in the decoded
    // comment lines.
    f.words[reg::kCalibDac10V - reg::kCalibTable] = 0xFFFF;
    return f;
}

TEST(CalibFileFormat, RoundTripsThroughTextAndDisk) {
    const CalibFile f = Sample();
    const QByteArray text = FormatCalibFile(f);
    EXPECT_TRUE(text.contains("\nvantrel-calib 1\ncpu-id 3F00 1A22 0B51 3337 3530 30FF\n"));
    EXPECT_TRUE(text.contains("\nC000 9E37 3C6E DAA5 78DC 1713 B54A 5381 F1B8\n"));
    EXPECT_TRUE(text.contains("\n# Dac10V  =     -1,"));
    const ParsedCalibFile parsed = ParseCalibFile(text);
    ASSERT_TRUE(parsed.file) << parsed.error.toStdString();
    EXPECT_EQ(*parsed.file, f);

    // Windows line ends, extra blanks and comments between the rows.
    QByteArray edited = text;
    // Puts a blank line, a comment and an indented address before the second row. This comes
    // before the change of line ends so that the inserted lines get "\r\n" too.
    edited.replace("\nC008", "\n\n# a note\n  C008 ");
    edited.replace("\n", "\r\n");
    const ParsedCalibFile tolerant = ParseCalibFile(edited);
    ASSERT_TRUE(tolerant.file) << tolerant.error.toStdString();
    EXPECT_EQ(*tolerant.file, f);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("table.txt"));
    // SaveCalibFile returns the reason for a failure, so an empty string means success.
    EXPECT_EQ(SaveCalibFile(path, f), QString());
    const ParsedCalibFile loaded = LoadCalibFile(path);
    ASSERT_TRUE(loaded.file) << loaded.error.toStdString();
    EXPECT_EQ(*loaded.file, f);
}

TEST(CalibFileFormat, MalformedFilesAreRefusedWithTheirReason) {
    const QByteArray good = FormatCalibFile(Sample());
    // Works on a copy, so the cases do not affect each other. The check on from matters: if the
    // format changed and the text no longer occurred, replace would do nothing and the case would
    // test a good file.
    auto replaced = [&](const char* from, const char* to) {
        QByteArray t = good;
        EXPECT_TRUE(t.contains(from)) << from;
        return t.replace(from, to);
    };
    // The search includes the line break before the row, so the 1 added moves last onto the "C".
    const qsizetype last = good.indexOf("\nC0E0 ") + 1;
    // The line break at the end of the row is included. Removing the row therefore leaves no blank
    // line, and appending it adds exactly one line.
    const QByteArray lastRow = good.mid(last, good.indexOf('\n', last) - last + 1);
    const struct {
        const char* name;
        QByteArray text;
        const char* error;
    } cases[] = {
        {"empty", "", "not a calibration file: no \"vantrel-calib 1\" line"},
        {"other format", "hello\n", "line 1: expected \"vantrel-calib 1\", found \"hello\""},
        {"newer version", replaced("vantrel-calib 1", "vantrel-calib 2"),
         "line 2: expected \"vantrel-calib 1\", found \"vantrel-calib 2\""},
        {"no cpu id", replaced("cpu-id 3F00 1A22 0B51 3337 3530 30FF\n", ""),
         "line 3: expected \"cpu-id\" and six groups of four hexadecimal digits"},
        {"short cpu id", replaced(" 30FF\n", "\n"),
         "line 3: expected \"cpu-id\" and six groups of four hexadecimal digits"},
        {"bad cpu digit", replaced("1A22", "1A2G"),
         "line 3: '1A2G' in the CPU id is not four hexadecimal digits"},
        {"row missing", replaced("C008 ", "C010 "),
         "line 5: expected the row C008, found \"C010\""},
        {"row short", replaced(" F1B8\n", "\n"), "line 4: row C000 has 7 registers, not 8"},
        {"word with sign", replaced("3C6E", "+C6E"),
         "line 4: '+C6E' in row C000 is not four hexadecimal digits"},
        {"word with prefix", replaced("3C6E", "0x3C6E"),
         "line 4: '0x3C6E' in row C000 is not four hexadecimal digits"},
        {"last row missing", replaced(lastRow.constData(), ""),
         "the table is incomplete: the rows from C0E0 on are missing"},
        {"row too many", good + lastRow,
         "line 72: the table ends at C0E7; a row \"C0E0\" is one too many"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedCalibFile p = ParseCalibFile(c.text);
        EXPECT_FALSE(p.file);
        // Only the beginning is compared, so a message may go on after the reason given in the
        // table.
        EXPECT_TRUE(p.error.startsWith(QString::fromUtf8(c.error))) << p.error.toStdString();
    }
}

TEST(CalibFileFormat, FilesThatCannotBeReadSayWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("none.txt"));
    const ParsedCalibFile absent = LoadCalibFile(missing);
    EXPECT_FALSE(absent.file);
    // The path comes first; the text after it is not compared.
    EXPECT_TRUE(absent.error.startsWith(missing + QStringLiteral(": ")))
        << absent.error.toStdString();

    const QString big = dir.filePath(QStringLiteral("big.txt"));
    QFile out(big);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // One byte more than the limit, so the size is just too large.
    out.write(QByteArray(kMaxCalibFileBytes + 1, '#'));
    // Closing flushes the bytes to disk; before that, LoadCalibFile could find a shorter file.
    out.close();
    EXPECT_TRUE(LoadCalibFile(big).error.contains(QStringLiteral("not a calibration file")));

    // A save into a folder that does not exist fails and creates nothing.
    const QString nowhere = dir.filePath(QStringLiteral("no/such/table.txt"));
    EXPECT_FALSE(SaveCalibFile(nowhere, Sample()).isEmpty());
    EXPECT_FALSE(QFile::exists(nowhere));
}

// calib save works from the decoded table: every register must come back
// unchanged, also those that hold no ordinary number.
TEST(CalibFileFormat, TheDecodedTableGivesBackTheRegistersAsRead) {
    CalibWords words = Sample().words;
    const std::pair<std::uint16_t, std::uint16_t> odd[] = {
        {0x7F80, 0x0001}, {0xFFFF, 0xFFFF}, {0x8000, 0x0000}, {0x0000, 0x0001}};
    // Overwrites the first four register pairs. Read as floats with the high word first they are a
    // signalling NaN, a NaN with all bits set, minus zero and the smallest subnormal number.
    for (std::size_t i = 0; i < std::size(odd); ++i) {
        words[2 * i] = odd[i].first;
        words[2 * i + 1] = odd[i].second;
    }
    // Registers are compared rather than floats: a NaN is not equal even to itself, and minus zero
    // equals zero, so comparing floats would both fail wrongly and miss a lost sign.
    EXPECT_EQ(EncodeCalibBlock(CalibFromWords(words)), words);
}

TEST(CalibRestore, WritesEveryRegisterOnceAndReportsDifferences) {
    const CalibFile f = Sample();
    const std::vector<RegisterWrite> writes = CalibRestoreWrites(f.words);
    std::vector<std::uint16_t> covered;
    // The register the next block must start at. Each block moves it on by its length, so a gap,
    // an overlap or a wrong order fails at the block where it happens.
    std::uint16_t next = reg::kCalibTable;
    for (const RegisterWrite& w : writes) {
        EXPECT_EQ(w.function, reg::kFnWriteMultiple);
        EXPECT_EQ(w.reg, next);
        // No block longer than the copy to the other ranges already sends.
        EXPECT_LE(w.words.size(), 128u);
        next = static_cast<std::uint16_t>(next + w.words.size());
        covered.insert(covered.end(), w.words.begin(), w.words.end());
    }
    // Together with the check on the addresses, this shows that the blocks carry the whole table,
    // up to the last word.
    EXPECT_EQ(covered, std::vector<std::uint16_t>(f.words.begin(), f.words.end()));

    EXPECT_TRUE(CalibDifferences(f.words, f.words).isEmpty());
    CalibWords back = f.words;
    // Index 4 is C004, which holds the fifth multiple of 9E37: 31713 cut to 1713.
    back[4] = 0x0000;
    // Index 231 is C0E7, the last register. Flipping its lowest bit is the smallest difference
    // there can be, and it differs whatever the word was.
    back[231] ^= 1;
    EXPECT_EQ(CalibDifferences(f.words, back),
              (QStringList{QStringLiteral("C004: 1713 in the file, 0000 read back"),
                           QString::asprintf("C0E7: %04X in the file, %04X read back",
                                             unsigned{f.words[231]}, unsigned{back[231]})}));
}

}  // namespace
}  // namespace vantrel::calib
