// Lua text on its way to the instrument: the slots a file declares with its
// markers, and the length rule of the commands run at once.
#include <gtest/gtest.h>

#include <vector>

#include "frame/text_codec.h"
#include "lua/lua_command.h"
#include "lua/lua_file.h"
#include "lua/lua_listener.h"
#include "lua/slot_markers.h"

namespace vantrel::lua {
namespace {

// Checks the text functions around Lua programs: slot markers parsed from GBK bytes, commands
// turned into bytes or an error, file bytes decoded to text, and the listener's messages. Texts
// are written as UTF-8 literals and pass through Gbk where the code under test expects the
// instrument's encoding. Slot tests go through Parse, which puts the bytes into an ExactText
// first, so that each parse also checks for reads beyond the end.
QByteArray Gbk(const char* utf8) {
    return ToInstrumentText(QString::fromUtf8(utf8));
}

// The text in a heap block of exactly its size, with no terminating zero, so
// that the address sanitizer sees any read past its end.
class ExactText {
  public:
    explicit ExactText(const QByteArray& bytes) : bytes_(bytes.begin(), bytes.end()) {}
    // The returned array points into bytes_ without copying, so it may be used only while this
    // object lives.
    QByteArray View() const {
        return QByteArray::fromRawData(bytes_.data(), static_cast<qsizetype>(bytes_.size()));
    }

  private:
    std::vector<char> bytes_;
};

LuaSlots Parse(const QByteArray& gbk) {
    // The temporary ExactText lives until the end of the full expression, and so for the whole
    // parse.
    return ParseSlotMarkers(ExactText(gbk).View());
}

const LuaSlot& Slot(const LuaSlots& s, int n) {
    // Slots count from 1 as in the markers, so --F16 is index 15. There is no range check: n = 0
    // would wrap to a huge index.
    return s[static_cast<std::size_t>(n - 1)];
}

TEST(SlotMarkers, FileDeclaresSlotsAndEmptiesTheRest) {
    const LuaSlots s = Parse(Gbk(
        "--F01=测试GPIO功能,test_gpio()\r\nfunction test_gpio()\r\nend\r\n--F16=,print(1)\r\n"));
    EXPECT_EQ(Slot(s, 1), (LuaSlot{QStringLiteral("测试GPIO功能"), QStringLiteral("test_gpio()")}));
    EXPECT_EQ(Slot(s, 16), (LuaSlot{QString(), QStringLiteral("print(1)")}));
    // Slots without a marker have to come back empty, so that loading a file replaces the whole
    // set and leaves nothing of an earlier one.
    for (int n = 2; n <= 15; ++n) {
        EXPECT_EQ(Slot(s, n), LuaSlot{}) << n;
    }
}

TEST(SlotMarkers, WhereNoteAndCommandEnd) {
    struct Case {
        const char* what;
        const char* text;
        int slot;
        const char* note;
        const char* command;
    };
    // The note ends at the first comma, even across a line end; the command ends at the first CR,
    // LF or the end of the text. So "a,b,c" gives note "a" and command "b,c".
    const Case cases[] = {
        {"only the first comma separates", "--F05=a,b,c\n", 5, "a", "b,c"},
        {"extra dash in front", "---F05=n,cmd()\r\n", 5, "n", "cmd()"},
        {"marker inside a line", "x = 1 --F02=n,c()\n", 2, "n", "c()"},
        {"note runs onto the next line", "--F03=ab\r\ncd,run()\r\n", 3, "ab\r\ncd", "run()"},
        {"command ends at a bare CR", "--F04=n,a()\rb()\n", 4, "n", "a()"},
        {"command ends with the text", "--F06=n,last()", 6, "n", "last()"},
        {"first occurrence counts", "--F07=one,1()\n--F07=two,2()\n", 7, "one", "1()"},
        {"two digits: slot 1 is not slot 10", "--F10=ten,t()\n", 1, "", ""},
        {"empty command", "--F08=n,\n", 8, "n", ""},
    };
    for (const Case& c : cases) {
        // Has to be a copy: Slot returns a reference into the temporary that Parse returns, which
        // is gone after this line.
        const LuaSlot got = Slot(Parse(Gbk(c.text)), c.slot);
        EXPECT_EQ(got.note, QString::fromUtf8(c.note)) << c.what;
        EXPECT_EQ(got.command, QString::fromUtf8(c.command)) << c.what;
    }
}

TEST(SlotMarkers, SlotOutOfReachIsEmptyAndNothingIsReadBeyondTheText) {
    const QByteArray chinese63 = Gbk("测").repeated(63);  // 126 bytes
    struct Case {
        const char* what;
        QByteArray text;
        bool filled;
    };
    // The limit of 127 bytes counts from behind the "=" and includes the comma but not the line
    // end: 60 + 1 + 66 = 127 fills the slot, 60 + 1 + 67 = 128 leaves it empty. The 63 Chinese
    // characters take 126 bytes, so the comma alone still fits and one more letter does not.
    const Case cases[] = {
        {"marker at the very end", "print(1)\n--F01=", false},
        {"no comma before the end", "--F01=note without comma", false},
        {"comma only after 127 bytes", "--F01=" + QByteArray(127, 'n') + ",c()\n", false},
        {"exactly 127 bytes before the line end",
         "--F01=" + QByteArray(60, 'n') + "," + QByteArray(66, 'c') + "\r\n", true},
        {"exactly 127 bytes up to the end of the text",
         "--F01=" + QByteArray(60, 'n') + "," + QByteArray(66, 'c'), true},
        {"128 bytes", "--F01=" + QByteArray(60, 'n') + "," + QByteArray(67, 'c') + "\n", false},
        {"Chinese counts two bytes: 127", "--F01=" + chinese63 + ",\n", true},
        {"Chinese counts two bytes: 128", "--F01=" + chinese63 + ",x\n", false},
    };
    for (const Case& c : cases) {
        const LuaSlots s = Parse(c.text);
        // Either part counts as filled, because the case with 63 Chinese characters has an empty
        // command and only its note shows that it was accepted.
        const bool filled = !Slot(s, 1).command.isEmpty() || !Slot(s, 1).note.isEmpty();
        EXPECT_EQ(filled, c.filled) << c.what;
    }
}

TEST(SlotMarkers, MarkerFormat) {
    EXPECT_EQ(SlotMarker(1), QByteArray("--F01="));
    EXPECT_EQ(SlotMarker(16), QByteArray("--F16="));
}

TEST(LuaCommand, SentAsGbkBytesWithTheirLength) {
    const LuaCommandText t = PrepareLuaCommand(QStringLiteral("print(\"你好\")"));
    EXPECT_TRUE(t.error.isEmpty());
    EXPECT_EQ(t.bytes, QByteArray("print(\"\xc4\xe3\xba\xc3\")"));
    // Seven bytes up to the opening quote, two for each Chinese character, two for the closing
    // quote and bracket.
    EXPECT_EQ(t.bytes.size(), 13);

    // An empty program is no error, so a caller has to tell failure by the error text and not by
    // empty bytes.
    const LuaCommandText empty = PrepareLuaCommand(QString());
    EXPECT_TRUE(empty.error.isEmpty());
    EXPECT_TRUE(empty.bytes.isEmpty());
}

TEST(LuaCommand, TextOver2032BytesIsRefusedWithItsLength) {
    EXPECT_TRUE(PrepareLuaCommand(QString(2032, QLatin1Char('x'))).error.isEmpty());
    struct Case {
        QString text;
        const char* length;
    };
    // 1017 characters, but 2034 bytes.
    const Case cases[] = {{QString(2033, QLatin1Char('x')), "2033"},
                          {QStringLiteral("测").repeated(1017), "2034"}};
    for (const Case& c : cases) {
        const LuaCommandText t = PrepareLuaCommand(c.text);
        EXPECT_TRUE(t.bytes.isEmpty());
        EXPECT_TRUE(t.error.contains(QStringLiteral("过长"))) << t.error.toStdString();
        EXPECT_TRUE(t.error.contains(QString::fromUtf8(c.length))) << t.error.toStdString();
        // The length is reported although the bytes are withheld.
        EXPECT_EQ(QByteArray::number(t.length), QByteArray(c.length));
    }
}

TEST(LuaCommand, CharactersGbkCannotCarryAreNamedAndNothingIsSent) {
    // U+1F600 outside the basic plane, U+0E01 (Thai) inside it; the euro sign is GBK.
    const LuaCommandText t =
        PrepareLuaCommand(QStringLiteral("print(\"\U0001F600 \u0E01 \u20AC \U0001F600\")"));
    EXPECT_TRUE(t.notGbk);
    EXPECT_TRUE(t.bytes.isEmpty());
    EXPECT_EQ(t.error, QStringLiteral("Lua程序含有GBK无法表示的字符：\U0001F600\u0E01，未发送"));
    EXPECT_FALSE(PrepareLuaCommand(QStringLiteral("print(\"\u20AC测试\")")).notGbk);
}

TEST(LuaCommand, ScratchProgramLinesJoinedByCrLf) {
    // The expected text ends in two CR LF, so an empty line follows the last beep().
    EXPECT_EQ(ScratchProgram(ScratchStartLines()),
              QStringLiteral("print(\"test beep\")\r\nbeep()\r\ndelayms(200)\r\nbeep()\r\n"
                             "delayus(200000)\r\nbeep()\r\n\r\n"));
    // The backslashes are part of the text: the editor shows \r\n as a Lua escape, not as a real
    // line end.
    EXPECT_EQ(LuaEditorStartText(), QStringLiteral("printf(\"start lua\\r\\n\")"));
}

TEST(LuaFileText, ByItsMarkElseUtf8ElseGbk) {
    const QString text = QStringLiteral("--F01=测试,a()\r\nprint(1)");
    const QByteArray utf8 = text.toUtf8();
    struct Case {
        const char* what;
        QByteArray bytes;
        QString shown;
    };
    // The GBK bytes of the Chinese characters are not valid UTF-8, which is what lets the unmarked
    // cases be told apart. The UTF-8 mark itself must not show up in the text.
    const Case cases[] = {
        {"GBK", ToInstrumentText(text), text},
        {"UTF-8 with its mark", QByteArray("\xef\xbb\xbf") + utf8, text},
        {"UTF-8 without a mark", utf8, text},
        {"zero byte kept", QByteArray("a\0b", 3), QString::fromLatin1("a\0b", 3)},
        {"empty", QByteArray(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LuaFileText(c.bytes), c.shown) << c.what;
    }
}

TEST(ListenerTexts, NameThePortInUse) {
    EXPECT_EQ(ListenerCaption(777), QStringLiteral("打开UDP 监听端口777"));
    EXPECT_EQ(ListenerOpenedLine(777), QStringLiteral("UDP 777监听端口已打开"));
    EXPECT_EQ(ListenerClosedLine(7777), QStringLiteral("UDP 7777监听端口已关闭"));
}

TEST(ListenerTexts, RefusedLowPortNamesBothWaysOut) {
    struct Case {
        int port;
        bool refused;
        bool waysOut;
    };
    // The ways out are offered only if the port was refused and lies below 1024; 1023 and 1024 pin
    // that border. The last case is a low port that failed for another reason, where neither would
    // help.
    const Case cases[] = {
        {777, true, true}, {1023, true, true}, {1024, true, false}, {777, false, false}};
    for (const Case& c : cases) {
        // The program's path is passed in because the setcap command in the message has to name
        // the actual executable.
        const QString m = ListenFailureMessage(c.port, QStringLiteral("The address is protected"),
                                               c.refused, QStringLiteral("/opt/v/vantrel"));
        EXPECT_TRUE(m.startsWith(
            QStringLiteral("UDP %1监听端口打开失败：The address is protected").arg(c.port)))
            << m.toStdString();
        EXPECT_EQ(m.contains(QStringLiteral("ListenPort")), c.waysOut) << c.port;
        EXPECT_EQ(m.contains(QStringLiteral("setcap 'cap_net_bind_service=+ep' /opt/v/vantrel")),
                  c.waysOut)
            << c.port;
    }
}

}  // namespace
}  // namespace vantrel::lua
