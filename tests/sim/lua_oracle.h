// A differential fixture: a plain interpreter with the stock libraries and
// one with the sandbox's replacements installed, fed the same Lua; every
// returned value, or the error text, must agree.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <lua.hpp>
#include <string>

#include "lua_bounded_calls.h"
#include "lua_patterns.h"

namespace vantrel::sim {

// probe() serialises what a call returns, or its error, as one string; gm()
// collects every step of a gmatch iteration, list() a table function's
// results and the table's first places, digest() a long array.
inline constexpr const char* kProbe = R"lua(
local function show(ok, ...)
  local out = {ok and "ok" or "error"}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    out[#out + 1] = type(v) .. ":" .. tostring(v)
  end
  return table.concat(out, " ")
end
function probe(f, ...) return show(pcall(f, ...)) end
function gm(...)
  local iterate = string.gmatch(...)
  local out = {}
  for _ = 1, 100 do
    local step = table.pack(iterate())
    if step[1] == nil then break end
    out[#out + 1] = table.concat({table.unpack(step, 1, step.n)}, ",")
  end
  return table.concat(out, "|")
end
function numbers(n)
  local t = {}
  for i = 1, n do t[i] = i end
  return t
end
-- What a table function returns, then the table's first five places.
function list(f, t, ...)
  local results = table.pack(pcall(f, t, ...))
  if type(t) == "table" then
    for i = 0, 4 do results[#results + 1] = rawget(t, i) or "-" end
  end
  return table.unpack(results)
end
function digest(t)
  local sum = 0
  for i = 1, #t do sum = (sum * 31 + t[i]) % 1000000007 end
  return #t, sum
end
ALL = (function()
  local t = {}
  for i = 0, 255 do t[#t + 1] = string.char(i) end
  return table.concat(t)
end)()
)lua";

// A never-expiring watch: these cases only compare results.
inline const LuaRunWatch kNoLimit{{nullptr, [](void*) { return false; }}, nullptr};

class LuaOracleTest : public ::testing::Test {
  protected:
    LuaOracleTest() {
        luaL_openlibs(stock_);
        luaL_openlibs(ours_);
        InstallPatternFunctions(ours_, &kNoLimit);
        InstallBoundedCalls(ours_, &kNoLimit);
        for (lua_State* L : {stock_, ours_}) {
            EXPECT_EQ(luaL_dostring(L, kProbe), LUA_OK);
        }
    }
    ~LuaOracleTest() override {
        lua_close(stock_);
        lua_close(ours_);
    }

    static std::string Eval(lua_State* L, const std::string& chunk) {
        if (luaL_dostring(L, chunk.c_str()) != LUA_OK) {
            std::string error = "chunk failed: ";
            error += lua_tostring(L, -1);
            lua_settop(L, 0);
            return error;
        }
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        std::string result(text, length);
        lua_settop(L, 0);
        return result;
    }

    // The same expression in both interpreters, through probe().
    void ExpectSame(const char* expression) {
        const std::string chunk =
            std::string("return probe(function() return ") + expression + " end)";
        const std::string expected = Eval(stock_, chunk);
        EXPECT_EQ(Eval(ours_, chunk), expected) << expression;
        ++compared_;
    }

    lua_State* stock_ = luaL_newstate();
    lua_State* ours_ = luaL_newstate();
    int compared_ = 0;
};

}  // namespace vantrel::sim
