#include "lua_sandbox.h"

#include <algorithm>
#include <cstdlib>
#include <lua.hpp>
#include <thread>

#include "lua_bounded_calls.h"
#include "lua_patterns.h"

namespace vantrel::sim {
namespace {

// Instructions between two looks at the clock: frequent enough for a
// prompt stop, rare enough to cost nothing measurable.
constexpr int kHookInterval = 1000;
// What one run may print in all; a loop that prints without end must not
// flood the network or the simulator's memory.
constexpr std::size_t kOutputPerRun = 256 * 1024;
constexpr std::size_t kOutputPerCall = 16 * 1024;
constexpr auto kSleepSlice = std::chrono::milliseconds(10);

constexpr const char* kBuiltIn = R"lua(
-- Test functions of the instrument's own start-up program.
function test_gpio()
  local s = ""
  for n = 0, 9 do s = s .. gpio_read(n) end
  print("GPIO D0..D9 inputs: " .. s)
end

function test_ledout()
  for n = 0, 9 do
    gpio_write(n, 1)
    delayms(20)
    gpio_write(n, 0)
  end
  print("LED walk on D0..D9 done")
end

function test_swd()
  print("SWD: no target detected")
end

function test_analog()
  print("analog self-test passed")
end

function test_func5() print("test_func5 done") end
function test_func6() print("test_func6 done") end
function test_func7() print("test_func7 done") end
function test_func8() print("test_func8 done") end
)lua";

int CheckLine(lua_State* L, int arg) {
    const lua_Integer n = luaL_checkinteger(L, arg);
    luaL_argcheck(L, n >= 0 && n < GpioLines::kLines, arg, "GPIO line must be 0..9");
    return static_cast<int>(n);
}

// Opens only what cannot reach outside the interpreter. Runs protected, so
// an allocation failure here is an error, not a panic. Takes the watch of
// the functions that loop in C as its argument.
int OpenLibraries(lua_State* L) {
    const auto* watch = static_cast<const LuaRunWatch*>(lua_touserdata(L, 1));
    const luaL_Reg libs[] = {
        {LUA_GNAME, luaopen_base},       {LUA_COLIBNAME, luaopen_coroutine},
        {LUA_TABLIBNAME, luaopen_table}, {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math}, {LUA_UTF8LIBNAME, luaopen_utf8},
    };
    for (const luaL_Reg& lib : libs) {
        luaL_requiref(L, lib.name, lib.func, 1);
        lua_pop(L, 1);
    }
    // File and bytecode loaders go; `load` stays, for text only (installed
    // by the caller as a closure over the original).
    for (const char* name : {"dofile", "loadfile"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    lua_getglobal(L, LUA_STRLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);
    // Stock functions that can loop for hours in C, out of the hook's reach.
    InstallPatternFunctions(L, watch);
    InstallBoundedCalls(L, watch);

    // Of the os library only the clock functions; the full table is not
    // left behind in the registry either.
    luaL_requiref(L, LUA_OSLIBNAME, luaopen_os, 0);
    lua_newtable(L);
    for (const char* name : {"clock", "time", "date", "difftime"}) {
        lua_getfield(L, -2, name);
        lua_setfield(L, -2, name);
    }
    lua_pushvalue(L, -1);
    lua_setglobal(L, LUA_OSLIBNAME);
    lua_getfield(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, LUA_OSLIBNAME);
    lua_pop(L, 3);
    return 0;
}

}  // namespace

LuaSandbox::LuaSandbox(GpioLines& gpio, Limits limits, Output output)
    : gpio_(gpio), limits_(limits), output_(std::move(output)) {
    line_.reserve(kOutputPerCall);
    Reset();
    Run(kBuiltIn, "=program");
}

LuaSandbox::~LuaSandbox() {
    if (L_ != nullptr) {
        lua_close(L_);
    }
}

void* LuaSandbox::Allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize) {
    auto& sandbox = *static_cast<LuaSandbox*>(self);
    const std::size_t old = block != nullptr ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        sandbox.used_ -= old;
        return nullptr;
    }
    if (newSize > old && sandbox.used_ - old + newSize > sandbox.limits_.memoryBytes) {
        return nullptr;
    }
    void* grown = std::realloc(block, newSize);
    if (grown != nullptr) {
        sandbox.used_ = sandbox.used_ - old + newSize;
    }
    return grown;
}

LuaSandbox& LuaSandbox::From(lua_State* L) {
    return **static_cast<LuaSandbox**>(lua_getextraspace(L));
}

void LuaSandbox::Reset() {
    if (L_ != nullptr) {
        lua_close(L_);
    }
    L_ = lua_newstate(&LuaSandbox::Allocate, this);
    *static_cast<LuaSandbox**>(lua_getextraspace(L_)) = this;
    lua_pushcfunction(L_, OpenLibraries);
    lua_pushlightuserdata(L_, &runWatch_);
    if (lua_pcall(L_, 1, 0, 0) != LUA_OK) {
        lua_pop(L_, 1);
    }

    lua_getglobal(L_, LUA_STRLIBNAME);
    lua_getfield(L_, -1, "format");
    lua_pushcclosure(L_, &LuaSandbox::LuaPrintf, 1);
    lua_setglobal(L_, "printf");
    lua_pop(L_, 1);
    lua_getglobal(L_, "load");
    lua_pushcclosure(L_, &LuaSandbox::LuaLoadText, 1);
    lua_setglobal(L_, "load");
    lua_getglobal(L_, "setmetatable");
    lua_pushcclosure(L_, &LuaSandbox::LuaSetMetatable, 1);
    lua_setglobal(L_, "setmetatable");

    const luaL_Reg functions[] = {
        {"print", &LuaSandbox::LuaPrint},
        {"beep", &LuaSandbox::LuaBeep},
        {"delayms", &LuaSandbox::LuaDelayMs},
        {"delayus", &LuaSandbox::LuaDelayUs},
        {"gpio_write", &LuaSandbox::LuaGpioWrite},
        {"gpio_read", &LuaSandbox::LuaGpioRead},
        {"gpio_toggle", &LuaSandbox::LuaGpioToggle},
    };
    for (const luaL_Reg& f : functions) {
        lua_pushcfunction(L_, f.func);
        lua_setglobal(L_, f.name);
    }
}

void LuaSandbox::RunProgram(std::string_view code) {
    Reset();
    Run(code, "=program");
}

void LuaSandbox::RunCommand(std::string_view code) {
    Run(code, "=command");
}

bool LuaSandbox::Expired() const {
    return cancelled_.load(std::memory_order_relaxed) ||
           std::chrono::steady_clock::now() >= deadline_;
}

void LuaSandbox::Run(std::string_view code, const char* chunkName) {
    if (cancelled_.load()) {
        return;
    }
    deadline_ = std::chrono::steady_clock::now() + limits_.runTime;
    printed_ = 0;
    lua_sethook(L_, &LuaSandbox::CountHook, LUA_MASKCOUNT, kHookInterval);
    int status = luaL_loadbufferx(L_, code.data(), code.size(), chunkName, "t");
    if (status == LUA_OK) {
        status = lua_pcall(L_, 0, 0, 0);
    }
    if (status != LUA_OK) {
        // lua_tostring never runs script code (no __tostring), which matters
        // here: the run may have been stopped for taking too long.
        const char* message = lua_tostring(L_, -1);
        std::string text = "Lua error: ";
        if (message != nullptr) {
            text += message;
        } else {
            text += "(error object is a ";
            text += luaL_typename(L_, -1);
            text += " value)";
        }
        text += "\r\n";
        output_(text);  // past the output ceiling too: the error must be seen
    }
    lua_settop(L_, 0);
}

void LuaSandbox::CountHook(lua_State* L, lua_Debug* /*ar*/) {
    LuaSandbox& self = From(L);
    if (self.Expired()) {
        RaiseExpired(L);
    }
}

int LuaSandbox::RaiseExpired(lua_State* L) {
    LuaSandbox& self = From(L);
    // From now on every instruction fails, so a script that catches the
    // error with pcall cannot go on running.
    lua_sethook(L, &LuaSandbox::CountHook, LUA_MASKCOUNT, 1);
    // No position in the message: the same text whether the hook or a
    // library function found the run expired.
    if (self.cancelled_.load()) {
        lua_pushliteral(L, "stopped");
    } else {
        lua_pushfstring(L, "run time limit of %d ms exceeded",
                        static_cast<int>(self.limits_.runTime.count()));
    }
    return lua_error(L);
}

void LuaSandbox::Emit(std::string_view text) {
    if (printed_ >= kOutputPerRun) {
        return;
    }
    const std::size_t room = kOutputPerRun - printed_;
    printed_ += text.size();
    if (text.size() > room) {
        output_(text.substr(0, room));
        output_("\r\nLua: output limit reached\r\n");
        return;
    }
    output_(text);
}

bool LuaSandbox::Sleep(std::chrono::microseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (cancelled_.load() || now >= deadline_) {
            return false;
        }
        if (now >= end) {
            return true;
        }
        std::this_thread::sleep_for(std::min(
            {end - now, deadline_ - now, std::chrono::steady_clock::duration(kSleepSlice)}));
    }
}

int LuaSandbox::LuaPrint(lua_State* L) {
    LuaSandbox& self = From(L);
    const int n = lua_gettop(L);
    self.line_.clear();
    for (int i = 1; i <= n; ++i) {
        std::size_t len = 0;
        const char* s = luaL_tolstring(L, i, &len);
        if (i > 1) {
            self.line_ += '\t';
        }
        const std::size_t room = kOutputPerCall - std::min(self.line_.size(), kOutputPerCall);
        self.line_.append(s, std::min(len, room));
        lua_pop(L, 1);
    }
    self.line_ += "\r\n";
    self.Emit(self.line_);
    return 0;
}

int LuaSandbox::LuaPrintf(lua_State* L) {
    const int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, 1);
    std::size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    From(L).Emit(std::string_view(s, std::min(len, kOutputPerCall)));
    return 0;
}

int LuaSandbox::LuaBeep(lua_State* /*L*/) {
    // The buzzer sounds on its own timer; the script does not wait for it.
    return 0;
}

int LuaSandbox::LuaDelayMs(lua_State* L) {
    const double ms = std::max(0.0, static_cast<double>(luaL_checknumber(L, 1)));
    if (!From(L).Sleep(
            std::chrono::microseconds(static_cast<long long>(std::min(ms, 1e9) * 1000)))) {
        return luaL_error(L, "delay interrupted: run time limit exceeded");
    }
    return 0;
}

int LuaSandbox::LuaDelayUs(lua_State* L) {
    const double us = std::max(0.0, static_cast<double>(luaL_checknumber(L, 1)));
    if (!From(L).Sleep(std::chrono::microseconds(static_cast<long long>(std::min(us, 1e12))))) {
        return luaL_error(L, "delay interrupted: run time limit exceeded");
    }
    return 0;
}

int LuaSandbox::LuaGpioWrite(lua_State* L) {
    const int line = CheckLine(L, 1);
    const bool on = lua_isboolean(L, 2) ? lua_toboolean(L, 2) != 0 : luaL_checkinteger(L, 2) != 0;
    GpioLines::SetBit(From(L).gpio_.yRow, line, on);
    return 0;
}

int LuaSandbox::LuaGpioRead(lua_State* L) {
    const int line = CheckLine(L, 1);
    lua_pushinteger(L, (From(L).gpio_.xRow.load() >> line) & 1U);
    return 1;
}

int LuaSandbox::LuaGpioToggle(lua_State* L) {
    const int line = CheckLine(L, 1);
    From(L).gpio_.yRow.fetch_xor(static_cast<std::uint16_t>(1U << line));
    return 0;
}

int LuaSandbox::LuaSetMetatable(lua_State* L) {
    // The interpreter runs finalizers with the hook switched off, also when
    // it closes, so a __gc that loops would hold the Lua thread for good.
    // A table only gets a finalizer if its metatable has __gc when it is
    // set; a field added later does nothing.
    luaL_checktype(L, 1, LUA_TTABLE);
    if (lua_istable(L, 2)) {
        lua_pushliteral(L, "__gc");
        if (lua_rawget(L, 2) != LUA_TNIL) {
            return luaL_argerror(L, 2, "finalizers (__gc) are not available");
        }
        lua_pop(L, 1);
    }
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

int LuaSandbox::LuaLoadText(lua_State* L) {
    // load(chunk [, name [, mode [, env]]]) with the mode forced to text.
    // The argument count is kept: an explicit nil env differs from none.
    if (lua_gettop(L) < 3) {
        lua_settop(L, 3);
    }
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

}  // namespace vantrel::sim
