// string.rep and the table functions that move elements, as the sandbox
// replaces them, against the stock libraries.
#include <gtest/gtest.h>

#include <cstdio>

#include "lua_oracle.h"

namespace vantrel::sim {
namespace {

// Lua expressions, each run as probe(function() return <case> end).
const char* const kCases[] = {
    R"~(string.rep("ab", 3, ","))~",
    R"~(string.rep("x", 0))~",
    R"~(string.rep("x", -1, ","))~",
    R"~(string.rep("", 5))~",
    R"~(string.rep("", 5, ""))~",
    R"~(string.rep("", 3, "-"))~",
    R"~(string.rep("x", 1e18))~",
    R"~(string.rep("", 1e18, "ab"))~",
    R"~(string.rep("x"))~",
    R"~(string.rep("x", 1.5))~",
    R"~(string.rep({}, 2))~",
    R"~(string.rep(7, 2, 0))~",
    R"~(("ab"):rep(2))~",
    R"~(table.concat(table.move({1, 2, 3}, 1, 3, 2), ","))~",
    R"~(table.concat(table.move({1, 2, 3}, 2, 3, 1), ","))~",
    R"~(table.concat(table.move({1, 2, 3}, 1, 3, 1, {}), ","))~",
    R"~(table.move({}, 1, math.maxinteger, 2))~",
    R"~(table.move({}, -1, math.maxinteger, 1))~",
    R"~(table.move({}, 1, 3, 2, 5))~",
    R"~(table.move(nil, 1, 2, 3))~",
    R"~(table.move({}, 1, 2))~",
    R"~(table.move("abc", 1, 0, 1))~",
    R"~(table.move("abc", 1, 2, 1, {})[1])~",
    R"~(table.move({}, 1, 2, 1, "abc"))~",
    R"~(digest(table.move(numbers(200000), 1, 200000, 50)))~",
    R"~(digest(table.move(numbers(200000), 50, 200000, 1)))~",
    R"~(digest(table.move(numbers(200000), 1, 150000, 70001)))~",
    R"~(digest(table.move(numbers(200000), 1, 200000, 3, numbers(10))))~",
    R"~(list(table.insert, {1, 2, 3}, 4))~",
    R"~(list(table.insert, {1, 2, 3}, 1, 0))~",
    R"~(list(table.insert, {1, 2, 3}, 4, 9))~",
    R"~(list(table.insert, {1, 2, 3}, 5, 9))~",
    R"~(list(table.insert, {1, 2, 3}, 0, 9))~",
    R"~(list(table.insert, {1, 2, 3}))~",
    R"~(list(table.insert, {1, 2, 3}, 1, 2, 3))~",
    R"~(list(table.insert, nil, 1))~",
    R"~(list(table.insert, {}, "x", 1))~",
    R"~(list(table.insert, {}, 1.5, 1))~",
    R"~(list(table.insert, "abc", 1))~",
    R"~(list(table.insert, {n = 1}, 1, nil))~",
    R"~(list(table.remove, {1, 2, 3}))~",
    R"~(list(table.remove, {1, 2, 3}, 1))~",
    R"~(list(table.remove, {1, 2, 3}, 4))~",
    R"~(list(table.remove, {1, 2, 3}, 5))~",
    R"~(list(table.remove, {1, 2, 3}, -1))~",
    R"~(list(table.remove, {}))~",
    R"~(list(table.remove, {}, 0))~",
    R"~(list(table.remove, {}, 1))~",
    R"~(list(table.remove, {}, 2))~",
    R"~(list(table.remove, {[0] = "z"}, 0))~",
    R"~(list(table.remove, {1, 2}, "1"))~",
    R"~(list(table.remove, nil))~",
    R"~(list(table.insert, setmetatable({}, {__len = function() return 3 end}), 1, "x"))~",
    R"~(list(table.remove, setmetatable({7, 8}, {__len = function() return 4 end}), 1))~",
    R"~(list(table.insert, setmetatable({}, {__len = function() return "2" end}), 1))~",
    R"~(list(table.insert, setmetatable({}, {__len = function() return 2.5 end}), 1))~",
    R"~(digest((function(t) table.insert(t, 7, 0) return t end)(numbers(200000))))~",
    R"~(digest((function(t) table.remove(t, 9) return t end)(numbers(200000))))~",
};

// Adds nothing to the fixture but a suite name of its own. All cases of one test run in the same
// two interpreters, one after the other, so a case that changed a global would be seen by the
// later ones; the cases build their tables afresh instead.
class LuaBoundedCallsTest : public LuaOracleTest {};

TEST_F(LuaBoundedCallsTest, GiveTheStockResults) {
    // The table holds no expected values, since the stock interpreter supplies them. probe() turns
    // results and errors alike into text: string.rep("x", 0) becomes "ok string:", and a bad
    // argument becomes "error string:" with the message. A new case must not return a table
    // itself, because tostring() would put its address into the text and the two interpreters
    // would differ; that is why moved tables go through table.concat, digest() or list().
    for (const char* expression : kCases) {
        // A difference is reported together with its expression and does not end the loop, so one
        // run shows every case that disagrees.
        ExpectSame(expression);
    }
    // ExpectSame counts a case whether or not it agreed, so this is the number of cases run, not
    // of those that passed.
    std::printf("cases compared: %d\n", compared_);
}

}  // namespace
}  // namespace vantrel::sim
