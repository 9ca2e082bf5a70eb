// The output box's lines from the datagrams Lua programs print: line ends
// split across datagrams, the datagram limit, zero bytes, and a box cleared
// while a line is open; and the listener's turns under a flood.
#include <gtest/gtest.h>

#include <variant>

#include <QStringList>

#include "frame/text_codec.h"
#include "lua/lua_listener.h"
#include "lua/lua_output.h"

namespace vantrel::lua {
namespace {

// Plays datagrams and box clearings through LuaOutputLines and compares the resulting lines and
// the final line state with tables of expected results. Box keeps the lines as a page would and
// tells the assembly on each feed whether any are left, because the assembly returns edits and
// does not hold the box's text. The second half drives ListenerTurns with a counting datagram
// source, so that the number and order of shown and dropped datagrams can be checked without a
// socket.
struct Clear {};  // "清屏"
using Step = std::variant<QByteArray, Clear>;

// Applies the edits as the page does; extending a line of an empty box is a
// fault of the line assembly.
struct Box {
    QStringList lines;
    // Lives as long as the box, since an open line or a CR waiting for its LF has to carry over
    // from one datagram to the next.
    LuaOutputLines assembly;

    void Run(const Step& step) {
        if (std::holds_alternative<Clear>(step)) {
            // The assembly is not told of the clearing here; it learns of it from the flag passed
            // with the next datagram.
            lines.clear();
            return;
        }
        // The flag describes the box before this datagram's edits. After "abc" and a clearing it
        // is false, so "def" has to arrive as a new line and not as an extension.
        for (const LuaOutputEdit& e : assembly.Feed(std::get<QByteArray>(step), !lines.isEmpty())) {
            if (e.kind == LuaOutputEdit::Kind::AppendLine) {
                lines << e.text;
            } else if (lines.isEmpty()) {
                ADD_FAILURE() << "extends a line of an empty box";
            } else {
                lines.back() += e.text;
            }
        }
    }
};

QByteArray B(const char* s) {
    return QByteArray(s);
}

TEST(LuaOutputLines, DatagramsToLines) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        QStringList lines;
        LuaLineState state;
    };
    // Longer than the 4096 bytes that are kept. The 904 bytes beyond them must not appear, neither
    // in the same line nor in another one.
    const QByteArray big(5000, 'a');
    // The expected state tells apart results with equal lines: "x\r" then "\n" ends Closed with
    // the LF swallowed, while "x\r" then "\nz" ends Open on "z". The zero byte case passes its
    // length, 7, because a QByteArray made from a plain C string would end at the zero; its text
    // after the zero is lost, yet its CR LF still closes the line.
    const Case cases[] = {
        {"one line in three datagrams",
         {B("abc"), B("def"), B("\r\n")},
         {"abcdef"},
         LuaLineState::Closed},
        {"two lines in one datagram", {B("x\r\ny\r\n")}, {"x", "y"}, LuaLineState::Closed},
        {"CR, then LF and more", {B("x\r"), B("\nz")}, {"x", "z"}, LuaLineState::Open},
        {"CR, then LF alone", {B("x\r"), B("\n")}, {"x"}, LuaLineState::Closed},
        {"open line closed by CR LF, then text",
         {B("abc"), B("\r\ndef\r\n")},
         {"abc", "def"},
         LuaLineState::Closed},
        {"open line continued over a line end",
         {B("ab"), B("c\r\nd")},
         {"abc", "d"},
         LuaLineState::Open},
        {"first 4096 bytes only", {big}, {QString(4096, QLatin1Char('a'))}, LuaLineState::Open},
        {"zero byte in the middle", {QByteArray("ab\0cd\r\n", 7)}, {"ab"}, LuaLineState::Closed},
        {"empty printed line", {B("\r\n")}, {""}, LuaLineState::Closed},
        {"empty datagram changes nothing",
         {B("abc"), B(""), B("def")},
         {"abcdef"},
         LuaLineState::Open},
        {"GBK text",
         {ToInstrumentText(QStringLiteral("温度：25℃\r\n"))},
         {"温度：25℃"},
         LuaLineState::Closed},
        {"UTF-8 text, its line continued",
         {QStringLiteral("温度：").toUtf8(), QStringLiteral("25℃\r\n").toUtf8()},
         {"温度：25℃"},
         LuaLineState::Closed},
        // Would be dropped if only CR LF could follow a bare CR.
        {"bare CR, then not LF", {B("x\r"), B("y")}, {"x", "y"}, LuaLineState::Open},
        {"bare CR, then CR LF", {B("x\r"), B("\r\n")}, {"x", ""}, LuaLineState::Closed},
        // The open line is gone with the box's lines: its rest is a line.
        {"open line, box cleared", {B("abc"), Clear{}, B("def")}, {"def"}, LuaLineState::Open},
        {"open line, box cleared, CR LF", {B("abc"), Clear{}, B("\r\n")}, {}, LuaLineState::Closed},
        {"state survives clearing", {B("x\r"), Clear{}, B("\nz")}, {"z"}, LuaLineState::Open},
    };
    for (const Case& c : cases) {
        // A fresh box for each case, so that no open line leaks into the next one.
        Box box;
        for (const Step& s : c.steps) {
            box.Run(s);
        }
        EXPECT_EQ(box.lines, c.lines) << c.what;
        EXPECT_EQ(box.assembly.State(), c.state) << c.what;
    }
}

TEST(LuaOutputLines, ContinuationIsOneExtendEdit) {
    LuaOutputLines a;
    // Starts a line although the flag says that the box has lines: none of them is open in this
    // new assembly. The edits are not needed here.
    a.Feed("abc", true);
    // Comparing the whole list also rules out an additional empty edit or a repeat of "abc".
    const std::vector<LuaOutputEdit> edits = a.Feed("def", true);
    const std::vector<LuaOutputEdit> expected{
        {LuaOutputEdit::Kind::ExtendLastLine, QStringLiteral("def")}};
    EXPECT_EQ(edits, expected);
}

// `pending` datagrams waiting, numbered from 1 as they are taken.
class WaitingDatagrams final : public DatagramSource {
  public:
    explicit WaitingDatagrams(int pending) : pending_(pending) {}
    bool HasPendingDatagram() override { return pending_ > 0; }
    QByteArray ReadDatagram(qsizetype maxSize) override {
        // Callers have to ask HasPendingDatagram first; the count is not guarded against going
        // below zero.
        --pending_;
        return QByteArray::number(++taken_).left(maxSize);
    }
    void DropDatagram() override {
        --pending_;
        // A dropped datagram uses up a number too, so dropping one before the last shown one would
        // leave a gap that the test can see.
        ++taken_;
    }
    int Pending() const { return pending_; }

  private:
    int pending_;
    int taken_ = 0;
};

TEST(ListenerTurns, OneTurnShowsABatchAndDropsABoundedExcess) {
    struct Case {
        const char* what;
        int waiting;
        int shown;
        int dropped;
    };
    // Has to exceed kShownPerTurn + kDroppedPerTurn, or the flood would run dry before the turn
    // reaches its drop limit.
    constexpr int kEndless = 1'000'000;
    const Case cases[] = {
        {"a few", 10, 10, 0},
        {"exactly a batch", kShownPerTurn, kShownPerTurn, 0},
        {"one more", kShownPerTurn + 1, kShownPerTurn, 1},
        {"a flood", kEndless, kShownPerTurn, kDroppedPerTurn},
    };
    for (const Case& c : cases) {
        WaitingDatagrams source(c.waiting);
        ListenerTurns turns;
        QByteArrayList shown;
        const bool dropped =
            turns.Turn(source, [&](QByteArrayView d) { shown << d.toByteArray(); });
        // Stops the test on a wrong count, because front() and back() below need a list that is
        // not empty.
        ASSERT_EQ(shown.size(), c.shown) << c.what;
        // The oldest are shown, in order.
        EXPECT_EQ(shown.front(), "1") << c.what;
        // With n shown, the last has to be number n; a higher number would mean that some were
        // dropped in between.
        EXPECT_EQ(shown.back(), QByteArray::number(c.shown)) << c.what;
        EXPECT_EQ(dropped, c.dropped > 0) << c.what;
        // The turn returned although datagrams still wait.
        EXPECT_EQ(source.Pending(), c.waiting - c.shown - c.dropped) << c.what;
        // The count is kept in the turns object after the turn; the returned flag says only
        // whether there were drops.
        EXPECT_EQ(turns.TakeDropped(), c.dropped) << c.what;
    }
}

TEST(ListenerTurns, DropsAddUpUntilTakenInOneLine) {
    // With N for kShownPerTurn and at most 100 drops a turn, 3N + 10 waiting become 2N - 90 after
    // the first turn and N - 190 after the second. The third shows those and drops none. This
    // needs N to be at least 190.
    WaitingDatagrams source(kShownPerTurn * 3 + 10);
    ListenerTurns turns(kShownPerTurn, 100);
    int shown = 0;
    const auto show = [&](QByteArrayView) { ++shown; };
    EXPECT_TRUE(turns.Turn(source, show));
    EXPECT_TRUE(turns.Turn(source, show));
    EXPECT_FALSE(turns.Turn(source, show));  // the rest fits in a batch
    EXPECT_EQ(source.Pending(), 0);
    EXPECT_EQ(shown, kShownPerTurn * 3 + 10 - 200);
    const int dropped = turns.TakeDropped();
    EXPECT_EQ(dropped, 200);
    // Taking the count also clears it, so the same drops are not reported twice.
    EXPECT_EQ(turns.TakeDropped(), 0);
    EXPECT_EQ(DroppedDatagramsLine(777, dropped),
              QStringLiteral("UDP 777监听端口：数据来得过快，200个数据报未显示"));
}

}  // namespace
}  // namespace vantrel::lua
