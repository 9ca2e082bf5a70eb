// app.ini as users write it: plain INI, values verbatim, their own keys and
// comments kept, UTF-8 or GBK, written back as it was read.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "settings/app_ini.h"
#include "settings/ini_document.h"

namespace {

using namespace vantrel::settings;

// "测试" in GBK and in UTF-8.
const QByteArray kTestGbk("\xb2\xe2\xca\xd4");
const QByteArray kTestUtf8("\xe6\xb5\x8b\xe8\xaf\x95");

// Each entry gets the line end after it, the last one too, so the result finishes with a line
// break and an empty entry becomes a blank line.
QByteArray Lines(const QByteArrayList& lines, const char* eol) {
    QByteArray out;
    for (const QByteArray& line : lines) {
        out += line + eol;
    }
    return out;
}

// Every key the program writes, most of them a trap for an escaping reader,
// with keys, a section and comments of the user's own around them. Windows
// line ends, the note in GBK.
QByteArray HandWritten() {
    // The values hold what an escaping reader would change: "\n" and "\t" inside C:\new\test.lua,
    // quotes around hello, commas, and "; b" or "# not a comment" after a value. luacmd3 stands
    // before LuaCmd3 to test both the case of names and which duplicate counts.
    QByteArrayList lines = {
        "; Vantrel settings, edited by hand",
        "",
        "[Main]",
        "CommInterface=0",
        "IPAddr = 127.0.0.7, 10.0.0.1",
        "UDPPort=1234",
        "SerialPortNo=3",
        "; kept for the old tool",
        "OldTool=a; b",
        "BroadcastAddr=127.255.255.255",
        "SerialPortPath=",
        "NoAnswerLimit=8",
        "Ch1Measurements=rms_v, frequency_hz",
        "Ch2Measurements=",
        "SaveFolder=C:\\captures",
        "HistoryMeters=ch1_voltage_v, tvcc_current_ma",
        "Language=en",
        "",
        "[Lua]",
        "FileName1=C:\\new\\test.lua",
        "LuaCmd1=print(\"hello\")",
        "LuaCmd2=gpio(1, 2)",
        "luacmd3=x = \"y\" # not a comment",
        "LuaCmd3=a later copy",
    };
    // Slot n gets the text fn(), so a value read into the wrong slot shows. Slots count from 1
    // here and from 0 in AppIni: LuaCmd16 is luaCmd[15].
    for (int n = 4; n <= kLuaSlots; ++n) {
        lines << "LuaCmd" + QByteArray::number(n) + "=f" + QByteArray::number(n) + "()";
    }
    // B2, the first GBK byte, can only continue a character in UTF-8, never start one, so the file
    // is not valid UTF-8 and has to be recognised as GBK.
    lines << "LuaNote1=GPIO" + kTestGbk << "LuaNote2=a; b";
    for (int n = 3; n <= kLuaSlots; ++n) {
        lines << "LuaNote" + QByteArray::number(n) + "=";
    }
    // 7777 is not the default port 777, so the test can tell a value that was read from one that
    // was filled in.
    lines << "ListenPort=7777"
          << ""
          << "[Other]"
          << "Share=\\\\server\\share"
          << "; the end";
    return Lines(lines, "\r\n");
}

// Compares field by field, so a failure names the field that differs. A field added to AppIni goes
// unchecked here until it gets a line of its own.
void ExpectSame(const AppIni& a, const AppIni& b) {
    EXPECT_EQ(a.param.CommInterface, b.param.CommInterface);
    EXPECT_EQ(a.param.IPAddr, b.param.IPAddr);
    EXPECT_EQ(a.param.UDPPort, b.param.UDPPort);
    EXPECT_EQ(a.param.SerialPortNo, b.param.SerialPortNo);
    EXPECT_EQ(a.luaFileName, b.luaFileName);
    EXPECT_EQ(a.luaCmd, b.luaCmd);
    EXPECT_EQ(a.luaNote, b.luaNote);
    EXPECT_EQ(a.listenPort, b.listenPort);
    EXPECT_EQ(a.broadcastAddr, b.broadcastAddr);
    EXPECT_EQ(a.serialPortPath, b.serialPortPath);
    EXPECT_EQ(a.noAnswerLimit, b.noAnswerLimit);
    EXPECT_EQ(a.ch1Measurements, b.ch1Measurements);
    EXPECT_EQ(a.ch2Measurements, b.ch2Measurements);
    EXPECT_EQ(a.saveFolder, b.saveFolder);
    EXPECT_EQ(a.historyMeters, b.historyMeters);
    EXPECT_EQ(a.language, b.language);
}

class HandWrittenIni : public ::testing::Test {
  protected:
    // The file does not exist until Put or WriteAppIni creates it; tests that read before either
    // of them exercise the missing file.
    QString Path() const { return dir_.filePath(QStringLiteral("app.ini")); }
    // WriteOnly truncates, so a second Put in the same test replaces the whole file. A failed
    // ASSERT leaves only this function, not the test that called it. The file is closed, and so
    // flushed, when f goes out of scope.
    void Put(const QByteArray& bytes) const {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // Opened without the Text flag, so "\r\n" arrives as two bytes and line ends can be checked.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    QByteArray Bytes() const {
        QFile f(Path());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // Every test has its own fixture and so its own folder, which is deleted with the fixture; no
    // app.ini carries over from one test to the next.
    QTemporaryDir dir_;
};

TEST_F(HandWrittenIni, ReadsVerbatimAndIsWrittenBackByteForByte) {
    Put(HandWritten());
    const AppIni ini = ReadAppIni(Path());
    EXPECT_EQ(ini.param.CommInterface, 0);
    // The blanks around "=" do not belong to the value, but the one after the comma does.
    EXPECT_EQ(ini.param.IPAddr, QByteArray("127.0.0.7, 10.0.0.1"));
    EXPECT_EQ(ini.param.UDPPort, 1234);
    EXPECT_EQ(ini.param.SerialPortNo, 3);
    EXPECT_EQ(ini.broadcastAddr, QStringLiteral("127.255.255.255"));
    // The backslashes stay: "\n" and "\t" in the path must not become a line break and a tab.
    EXPECT_EQ(ini.luaFileName, QStringLiteral("C:\\new\\test.lua"));
    EXPECT_EQ(ini.luaCmd[0], QStringLiteral("print(\"hello\")"));
    EXPECT_EQ(ini.luaCmd[1], QStringLiteral("gpio(1, 2)"));
    // Names compare as Windows does, without case; the first of two lines counts.
    EXPECT_EQ(ini.luaCmd[2], QStringLiteral("x = \"y\" # not a comment"));
    EXPECT_EQ(ini.luaCmd[15], QStringLiteral("f16()"));
    EXPECT_EQ(ini.luaNote[0], QStringLiteral("GPIO测试"));
    EXPECT_EQ(ini.luaNote[1], QStringLiteral("a; b"));
    // QString compares null and empty as equal, so this accepts either for a key with nothing
    // after "=".
    EXPECT_EQ(ini.luaNote[2], QString());
    EXPECT_EQ(ini.listenPort, 7777);
    EXPECT_EQ(ini.noAnswerLimit, 8);
    EXPECT_EQ(ini.saveFolder, QStringLiteral("C:\\captures"));
    EXPECT_EQ(ini.historyMeters, QStringLiteral("ch1_voltage_v, tvcc_current_ma"));
    EXPECT_EQ(ini.language, QStringLiteral("en"));

    // Nothing was changed in between, so the bytes must match exactly: the blanks around "=" in
    // IPAddr, the lower-case luacmd3, the second LuaCmd3 and the GBK note all have to survive.
    ASSERT_TRUE(WriteAppIni(Path(), ini));
    EXPECT_EQ(Bytes(), HandWritten());
}

TEST_F(HandWrittenIni, AChangedValueKeepsEverythingElse) {
    Put(HandWritten());
    AppIni changed = ReadAppIni(Path());
    changed.param.CommInterface = 2;
    // GBK has all of these characters, so the new note gives no reason to change the file's
    // encoding. IniDocumentEncoding covers a character that GBK lacks.
    changed.luaNote[1] = QStringLiteral("改过的备注");
    ASSERT_TRUE(WriteAppIni(Path(), changed));

    const QByteArray bytes = Bytes();
    // Still GBK with Windows line ends.
    EXPECT_TRUE(bytes.contains("LuaNote1=GPIO" + kTestGbk)) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains(kTestUtf8));
    // Equal counts mean that no "\n" stands without its "\r", on the rewritten lines as well as on
    // the untouched ones.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    for (const char* kept :
         {"; Vantrel settings, edited by hand", "; kept for the old tool", "OldTool=a; b",
          "=a later copy", "[Other]", "Share=\\\\server\\share", "; the end"}) {
        EXPECT_TRUE(bytes.contains(kept)) << kept;
    }
    // Only two fields were changed, so this also shows that neither change spilled into another
    // field.
    ExpectSame(ReadAppIni(Path()), changed);
}

TEST_F(HandWrittenIni, NewFileIsUtf8WithTheKeysInTheirOrder) {
    // There is no Put before this, so the file is missing and the read supplies defaults to start
    // from.
    AppIni ini = ReadAppIni(Path());
    ini.luaNote[0] = QStringLiteral("测试");
    ini.ch2Measurements = QStringLiteral("rise_time_s,fall_time_s");
    ini.language = QStringLiteral("zh");
    ASSERT_TRUE(WriteAppIni(Path(), ini));
    const QByteArray bytes = Bytes();
    EXPECT_TRUE(bytes.startsWith("[Main]\n"));
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_TRUE(bytes.contains("\nLuaNote1=" + kTestUtf8 + "\n"));

    // Reduces each line to the part before "=", or to the whole line for a section header. Blank
    // lines are skipped, so the layout between the sections is not tested here.
    std::vector<std::string> names;
    for (const QByteArray& line : bytes.split('\n')) {
        if (!line.isEmpty()) {
            names.push_back(
                line.left(line.contains('=') ? line.indexOf('=') : line.size()).toStdString());
        }
    }
    std::vector<std::string> expected = {
        "[Main]",        "CommInterface",  "IPAddr",        "UDPPort",         "SerialPortNo",
        "BroadcastAddr", "SerialPortPath", "NoAnswerLimit", "Ch1Measurements", "Ch2Measurements",
        "SaveFolder",    "HistoryMeters",  "Language",      "[Lua]",           "FileName1"};
    // All commands come before all notes, each numbered from 1 to kLuaSlots, and ListenPort closes
    // the section. Comparing whole lists also catches a key that is extra, missing or written
    // twice.
    for (const char* prefix : {"LuaCmd", "LuaNote"}) {
        for (int n = 1; n <= kLuaSlots; ++n) {
            expected.push_back(prefix + std::to_string(n));
        }
    }
    expected.push_back("ListenPort");
    EXPECT_EQ(names, expected);
    ExpectSame(ReadAppIni(Path()), ini);
}

TEST_F(HandWrittenIni, ALineBreakInAValueCannotStartAnotherKey) {
    AppIni ini = ReadAppIni(Path());
    ini.param.CommInterface = 1;
    // Written raw, this text would put a CommInterface line and a second [Main] header into the
    // file. Each CR and each LF becomes one blank instead, so "\r\n" leaves two blanks and the
    // lone "\n" leaves one.
    ini.luaCmd[0] = QStringLiteral("a\r\nCommInterface=0\n[Main]");
    ASSERT_TRUE(WriteAppIni(Path(), ini));
    const AppIni back = ReadAppIni(Path());
    EXPECT_EQ(back.luaCmd[0], QStringLiteral("a  CommInterface=0 [Main]"));
    EXPECT_EQ(back.param.CommInterface, 1);
}

TEST_F(HandWrittenIni, AFileItCannotReadIsNotWrittenOver) {
    // Windows can also keep an INI file in UTF-16.
    static constexpr char kUtf16[] = "\xFF\xFE[\0M\0a\0i\0n\0]\0\r\0\n\0";
    // The text is full of zero bytes, so its length must be passed; a length found by searching
    // for the first zero would stop after "[". The 1 taken off is the terminator the literal adds,
    // while the zero before it belongs to the last UTF-16 character.
    const QByteArray utf16(kUtf16, sizeof kUtf16 - 1);
    Put(utf16);
    const AppIni ini = ReadAppIni(Path());
    // Reading does not report the failure: the caller simply gets defaults, here 2.
    EXPECT_EQ(ini.param.CommInterface, 2);
    // The refusal has to come from the write. If it went through, the defaults just returned would
    // replace the settings the user still has in the file.
    EXPECT_FALSE(WriteAppIni(Path(), ini));
    EXPECT_EQ(Bytes(), utf16);
}

TEST_F(HandWrittenIni, OutOfRangeListenPortGivesItsDefault) {
    // One below the range, one above it, a negative number and a word. Cut to 16 bits, 65536 would
    // turn into 0 and -1 into 65535, so the range must be judged on the full number.
    for (const char* text : {"0", "65536", "-1", "port"}) {
        Put(QByteArray("[Lua]\nListenPort=") + text + "\n");
        EXPECT_EQ(ReadAppIni(Path()).listenPort, 777) << text;
    }
    // The highest port is still inside the range and must not fall back to 777.
    Put("[Lua]\nListenPort=65535\n");
    EXPECT_EQ(ReadAppIni(Path()).listenPort, 65535);
}

TEST_F(HandWrittenIni, NoAnswerLimitBelowOneGivesItsDefault) {
    // 1 is the smallest limit taken as written. 0, a negative number and a word all give 5, and 40
    // shows that larger values pass unchanged.
    const struct {
        const char* text;
        int limit;
    } cases[] = {{"0", 5}, {"-3", 5}, {"many", 5}, {"1", 1}, {"40", 40}};
    for (const auto& c : cases) {
        Put(QByteArray("[Main]\nNoAnswerLimit=") + c.text + "\n");
        EXPECT_EQ(ReadAppIni(Path()).noAnswerLimit, c.limit) << c.text;
    }
    // A file that does not exist gives the same default as a bad value.
    EXPECT_EQ(ReadAppIni(dir_.filePath(QStringLiteral("none.ini"))).noAnswerLimit, 5);
}

// The encoding and the layout a file is read in are the ones it is written in.
TEST(IniDocumentEncoding, WrittenBackAsRead) {
    // These three bytes serve twice: as the mark at the start of a file, and as U+FEFF inside a
    // value, where they must not be taken for that mark.
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray featureGbk("\xb9\xa6\xc4\xdc");  // "功能"
    // U+1F600, four bytes in UTF-8 and without a code in GBK, so setting it forces a GBK file into
    // UTF-8.
    const QByteArray smile("\xF0\x9F\x98\x80");
    // in holds the bytes of the file and read the encoding it must be recognised as. key and value
    // are then set in [Lua], and out holds the bytes the whole document must give.
    struct Case {
        const char* name;
        QByteArray in;
        IniEncoding read;
        const char* key;
        QString value;
        QByteArray out;
    };
    // When a GBK file turns UTF-8, the untouched notes are converted with it, since a file has one
    // encoding. In the "印" case the only bytes beyond ASCII would be D3 A1, which are also a valid
    // UTF-8 sequence for U+04E1, so the next read would show another character.
    const Case cases[] = {
        {"a byte-order mark stays", bom + "[Lua]\nLuaNote1=" + kTestUtf8 + "\n", IniEncoding::Utf8,
         "LuaNote2", QStringLiteral("测试"),
         bom + "[Lua]\nLuaNote1=" + kTestUtf8 + "\nLuaNote2=" + kTestUtf8 + "\n"},
        {"GBK stays GBK", "[Lua]\r\nLuaNote1=" + kTestGbk + "\r\n", IniEncoding::Gbk, "LuaNote1",
         QStringLiteral("功能"), "[Lua]\r\nLuaNote1=" + featureGbk + "\r\n"},
        {"GBK turns UTF-8 for a character it lacks",
         "[Lua]\nLuaNote1=" + kTestGbk + "\nLuaNote2=x\n", IniEncoding::Gbk, "LuaNote2",
         QString::fromUtf8(smile), "[Lua]\nLuaNote1=" + kTestUtf8 + "\nLuaNote2=" + smile + "\n"},
        {"GBK turns UTF-8 where it would read as UTF-8",  // "印" is D3 A1 in GBK
         "[Lua]\nLuaNote1=" + kTestGbk + "\n", IniEncoding::Gbk, "LuaNote1", QStringLiteral("印"),
         "[Lua]\nLuaNote1=\xE5\x8D\xB0\n"},
        {"plain ASCII is UTF-8", "[Lua]\nLuaNote1=x\n", IniEncoding::Utf8, "LuaNote1",
         QStringLiteral("测试"), "[Lua]\nLuaNote1=" + kTestUtf8 + "\n"},
        {"comments after the last key stay", "[Lua]\nLuaNote1=x\n\n; end\n#  too\n",
         IniEncoding::Utf8, "LuaNote1", QStringLiteral("y"),
         "[Lua]\nLuaNote1=y\n\n; end\n#  too\n"},
        {"a value may begin with U+FEFF", "[Lua]\n", IniEncoding::Utf8, "LuaNote1",
         QChar(0xFEFF) + QStringLiteral("x"), "[Lua]\nLuaNote1=" + bom + "x\n"},
        {"a new key goes to the end of its section", "[Main]\nA=1\n\n\n[Lua]\nB=2\n",
         IniEncoding::Utf8, "C", QStringLiteral("3"), "[Main]\nA=1\n\n\n[Lua]\nB=2\nC=3\n"},
    };
    for (const Case& c : cases) {
        IniDocument doc = IniDocument::FromBytes(c.in);
        EXPECT_EQ(doc.Encoding(), c.read) << c.name;
        // Parsing alone must not count as a change, whatever the encoding or layout.
        EXPECT_FALSE(doc.Modified()) << c.name;
        // Each case sets a value that its document does not hold yet, so Modified has to turn
        // true.
        doc.SetValue("Lua", c.key, c.value);
        EXPECT_TRUE(doc.Modified()) << c.name;
        // Compared as hex, so a failure shows byte-order marks, GBK bytes and line ends that plain
        // text would hide or garble.
        EXPECT_EQ(doc.ToBytes().toHex(' ').toStdString(), c.out.toHex(' ').toStdString()) << c.name;
        // The output must be recognised in the encoding it was written in; wrong guesses that the
        // byte comparison cannot show would appear here.
        EXPECT_EQ(IniDocument::FromBytes(doc.ToBytes()).Value("Lua", c.key), c.value) << c.name;
    }
}

}  // namespace
