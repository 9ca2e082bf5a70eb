// Patterns that backtrack for hours, and other library calls that loop in
// C, inside the sandbox: the run-time limit and cancel stop them like any
// other script, and the interpreter goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "lua_pattern_matcher.h"
#include "lua_sandbox.h"

namespace vantrel::sim {
namespace {

using namespace std::chrono_literals;

// Well above the limit on any machine; it only shows that the run came back.
constexpr auto kCameBack = 5s;

// The matcher alone: it asks its watch every so many steps and stops as
// soon as the watch says so.
TEST(PatternMatcherTest, AsksItsWatchAndStopsWhenToldTo) {
    const std::string subject(30000, 'a');
    int asked = 0;
    const StepWatch watch{&asked, [](void* count) { return ++*static_cast<int*>(count) == 3; }};
    PatternMatcher matcher(subject, ".-.-.-b", watch);
    PatternFailure::Kind failure{};
    try {
        matcher.MatchAt(0, 0);
    } catch (const PatternFailure& caught) {
        failure = caught.kind;
    }
    EXPECT_EQ(failure, PatternFailure::Kind::Stopped);
    EXPECT_EQ(asked, 3);

    // A match shorter than the interval never asks.
    asked = 0;
    PatternMatcher small("xab", "a(b)", watch);
    EXPECT_EQ(small.MatchAt(1, 0), 3U);
    ASSERT_EQ(small.CaptureCount(), 1);
    EXPECT_EQ(small.CaptureAt(0).start, 2U);
    EXPECT_EQ(small.CaptureAt(0).length, 1);
    EXPECT_EQ(asked, 0);
}

class LuaPatternLimitsTest : public ::testing::Test {
  protected:
    explicit LuaPatternLimitsTest(std::chrono::milliseconds limit = 300ms)
        : lua_{gpio_, {limit, 64U << 20}, [this](std::string_view text) {
                   if (text == "started\r\n") {
                       started_.set_value();
                   }
                   output_ += text;
               }} {}

    std::string Run(const std::string& command) {
        output_.clear();
        lua_.RunCommand(command);
        return output_;
    }

    GpioLines gpio_;
    std::string output_;
    std::promise<void> started_;
    LuaSandbox lua_;
};

// Only the cancel can end these runs: their limit is far beyond any wait
// for the cancelling thread.
class LuaPatternCancelTest : public LuaPatternLimitsTest {
  protected:
    LuaPatternCancelTest() : LuaPatternLimitsTest(60s) {}
};

TEST_F(LuaPatternLimitsTest, CatastrophicPatternsEndAtTheTimeLimit) {
    const char* const commands[] = {
        R"~(print(string.find(string.rep("a", 30000), ".-.-.-.-b")))~",
        R"~(print(("a"):rep(40000):match("(.-)*(.-)*x")))~",
        R"~(for m in string.rep("a", 30000):gmatch(".-.-.-b") do print(m) end)~",
        R"~(print(string.gsub(string.rep("a", 30000), "(.-)%1.-b", "x")))~",
        R"~(print(string.find(("a"):rep(3e6), ("a"):rep(1e5) .. "b", 1, true)))~",
        R"~(print(string.match(("("):rep(2e5), ("%b()"):rep(8) .. "x")))~",
        // Every start position counts, also where the pattern costs nothing.
        R"~(print(#string.gsub(string.rep("a", 2e7), "", {})))~",
        R"~(table.move({}, 1, 1e15, 2))~",
        R"~(table.move("abc", 1, 1e15, 2, {}))~",
        R"~(table.remove(setmetatable({}, {__len = function() return 1e15 end}), 1))~",
        R"~(table.insert(setmetatable({}, {__len = function() return 1e15 end}), 1, 0))~",
        // A caught stop does not let the script go on.
        R"~(print(pcall(string.find, ("a"):rep(30000), ".-.-.-.-b")) print("went on"))~",
    };
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        const auto start = std::chrono::steady_clock::now();
        const std::string out = Run(command);
        const auto took = std::chrono::steady_clock::now() - start;
        std::printf("came back after %lld ms: %s\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
                    command);
        EXPECT_EQ(out.rfind("Lua error: run time limit of 300 ms exceeded"), 0U) << out;
        EXPECT_EQ(out.find("went on"), std::string::npos) << out;
        EXPECT_LT(took, kCameBack);
        EXPECT_EQ(Run("print(('abc'):find('b'))"), "2\t2\r\n");
    }
}

TEST_F(LuaPatternLimitsTest, EmptyRepetitionsNeedNoLoop) {
    EXPECT_EQ(Run("print(#string.rep('', 1e15), #(''):rep(math.maxinteger, ''))"), "0\t0\r\n");
}

TEST_F(LuaPatternLimitsTest, DeepPatternsFailWithoutExhaustingTheStack) {
    EXPECT_EQ(Run(R"~(print(pcall(string.match, ("a"):rep(1e5), ("a?"):rep(1e5))))~"),
              "false\tpattern too complex\r\n");
    EXPECT_EQ(Run(R"~(print(pcall(string.gsub, ("a"):rep(1e4), ("(a"):rep(40), "")))~"),
              "false\ttoo many captures\r\n");
}

TEST_F(LuaPatternCancelTest, CancelStopsALongMatch) {
    std::future<void> started = started_.get_future();
    std::thread canceller([this, &started] {
        started.wait();
        lua_.Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    lua_.RunCommand(R"~(print("started") string.find(string.rep("a", 30000), ".-.-.-.-b"))~");
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kCameBack);
    EXPECT_EQ(output_, "started\r\nLua error: stopped\r\n");
}

}  // namespace
}  // namespace vantrel::sim
