// The instrument's Lua interpreter. Programs and commands come from the
// network, so the interpreter gets no library that reaches the host's files,
// processes or environment, no way to load bytecode, a memory ceiling and a
// run-time limit enforced by an instruction-count hook. Whatever a script
// prints, and every error, goes to the output callback.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "gpio_lines.h"
#include "lua_run_watch.h"

struct lua_State;
struct lua_Debug;

namespace vantrel::sim {

class LuaSandbox {
  public:
    using Output = std::function<void(std::string_view)>;

    struct Limits {
        std::chrono::milliseconds runTime{3000};
        std::size_t memoryBytes = 64U << 20;
    };

    LuaSandbox(GpioLines& gpio, Limits limits, Output output);
    ~LuaSandbox();
    LuaSandbox(const LuaSandbox&) = delete;
    LuaSandbox& operator=(const LuaSandbox&) = delete;

    // A downloaded program replaces the previous one: a fresh interpreter,
    // then the program's main chunk runs (usually defining functions).
    void RunProgram(std::string_view code);
    // A command runs in the current interpreter, next to the program.
    void RunCommand(std::string_view code);
    // From any thread: stops the current run and refuses further runs.
    void Cancel() { cancelled_.store(true); }

  private:
    void Reset();
    void Run(std::string_view code, const char* chunkName);
    // Output with the per-run ceiling applied.
    void Emit(std::string_view text);
    bool Expired() const;
    // False when the run must stop (time limit or cancel) before the end.
    bool Sleep(std::chrono::microseconds duration);

    static void* Allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize);
    static void CountHook(lua_State* L, lua_Debug* ar);
    // Raises the error of a run that must stop (time limit or cancel).
    static int RaiseExpired(lua_State* L);
    static LuaSandbox& From(lua_State* L);
    static int LuaPrint(lua_State* L);
    static int LuaPrintf(lua_State* L);
    static int LuaBeep(lua_State* L);
    static int LuaDelayMs(lua_State* L);
    static int LuaDelayUs(lua_State* L);
    static int LuaGpioWrite(lua_State* L);
    static int LuaGpioRead(lua_State* L);
    static int LuaGpioToggle(lua_State* L);
    static int LuaLoadText(lua_State* L);
    static int LuaSetMetatable(lua_State* L);

    GpioLines& gpio_;
    Limits limits_;
    Output output_;
    lua_State* L_ = nullptr;
    std::size_t used_ = 0;     // bytes allocated by the interpreter
    std::size_t printed_ = 0;  // bytes output by the current run
    std::atomic<bool> cancelled_{false};
    std::chrono::steady_clock::time_point deadline_{};
    std::string line_;  // reused for print's text
    // Lets library functions that loop in C stop as the hook stops code.
    LuaRunWatch runWatch_{
        {this, [](void* self) { return static_cast<const LuaSandbox*>(self)->Expired(); }},
        [](lua_State* L, void* /*self*/) { return RaiseExpired(L); }};
};

}  // namespace vantrel::sim
