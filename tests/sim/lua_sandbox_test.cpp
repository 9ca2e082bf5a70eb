// The instrument's Lua interpreter: output, errors, the run-time limit and
// the sandbox around the host.
#include "lua_sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace vantrel::sim {
namespace {

using namespace std::chrono_literals;

// The interpreter reports its text through a callback that appends to output_, and Run returns
// what one command produced. The callback captures this, and lua_ is built from gpio_, so lua_
// stays the last member: it is then constructed after what it uses and destroyed before it.
class LuaSandboxTest : public ::testing::Test {
  protected:
    explicit LuaSandboxTest(LuaSandbox::Limits limits = {300ms, 8U << 20})
        : lua_(gpio_, limits, [this](std::string_view text) {
              output_ += text;
              ++pieces_;
              // Run does not reset pieces_, so this fires once per fixture unless a test sets
              // pieces_ back to 0 before its command.
              if (pieces_ == 1 && firstOutput_) {
                  firstOutput_();
              }
          }) {}

    // Relies on RunCommand returning only when the script has ended, so that output_ is complete
    // when it is copied out.
    std::string Run(const std::string& command) {
        output_.clear();
        lua_.RunCommand(command);
        return output_;
    }

    GpioLines gpio_;
    std::string output_;
    int pieces_ = 0;
    std::function<void()> firstOutput_;  // called at the first output piece
    LuaSandbox lua_;
};

// Only the cancel can end these runs: their limit is far beyond any wait
// for the cancelling thread.
class LuaSandboxCancelTest : public LuaSandboxTest {
  protected:
    LuaSandboxCancelTest() : LuaSandboxTest({60s, 8U << 20}) {}
};

TEST_F(LuaSandboxTest, PrintAndPrintfReachTheOutput) {
    EXPECT_EQ(Run("print('a', 1, nil, true)"), "a\t1\tnil\ttrue\r\n");
    // The doubled backslashes leave \r\n for Lua to unescape; unlike print, printf adds no line
    // end of its own.
    EXPECT_EQ(Run("printf('%d-%s\\r\\n', 3, 'x')"), "3-x\r\n");
    EXPECT_EQ(Run("print()"), "\r\n");
    EXPECT_EQ(Run("beep() delayms(5) delayus(1000) print(os.time() > 0)"), "true\r\n");
}

TEST_F(LuaSandboxTest, ErrorsArePrintedAndTheInterpreterGoesOn) {
    // The chunk is named "command", hence the "command:1:" position. A syntax error gets the same
    // prefix, while a table as error value has neither text nor position to show.
    EXPECT_EQ(Run("error('boom')"), "Lua error: command:1: boom\r\n");
    EXPECT_EQ(Run("x ="), "Lua error: command:1: unexpected symbol near <eof>\r\n");
    EXPECT_EQ(Run("error({})"), "Lua error: (error object is a table value)\r\n");
    EXPECT_EQ(Run("print('still here')"), "still here\r\n");
}

TEST_F(LuaSandboxTest, ProgramsDefineWhatCommandsCall) {
    EXPECT_EQ(Run("test_swd()"), "SWD: no target detected\r\n");  // the built-in program
    // RunProgram does not go through Run, so the output of the previous command has to be cleared
    // by hand before checking that a definition prints nothing.
    output_.clear();
    lua_.RunProgram("function hello(n) printf('hello %d\\r\\n', n) end");
    EXPECT_EQ(output_, "");
    EXPECT_EQ(Run("hello(7)"), "hello 7\r\n");
    // A new program replaces the old one, built-ins included.
    lua_.RunProgram("x = 1");
    EXPECT_NE(Run("hello(1)").find("attempt to call a nil value"), std::string::npos);
    EXPECT_NE(Run("test_swd()").find("attempt to call a nil value"), std::string::npos);
}

TEST_F(LuaSandboxTest, EndlessLoopsAreStoppedWithinTheLimit) {
    // Each loop challenges the limit differently: plain code, a pcall that catches the stop and
    // goes on, a coroutine, which has a hook of its own in Lua, many short waits, and a single
    // wait of 1e9 ms, about eleven days.
    const char* loops[] = {
        "while true do end",
        "while true do pcall(function() while true do end end) end",
        "local co = coroutine.wrap(function() while true do end end) while true do pcall(co) end",
        "while true do delayms(10) end",
        "delayms(1e9)",
    };
    for (const char* loop : loops) {
        SCOPED_TRACE(loop);
        const auto start = std::chrono::steady_clock::now();
        const std::string out = Run(loop);
        const auto took = std::chrono::steady_clock::now() - start;
        // rfind with position 0 matches only at the start, so nothing may be printed ahead of the
        // error.
        EXPECT_EQ(out.rfind("Lua error:", 0), 0U) << out;
        EXPECT_NE(out.find("limit"), std::string::npos) << out;
        // The lower bound shows that the 300 ms were really granted, with 10 ms of tolerance; the
        // upper one leaves room for a busy machine.
        EXPECT_GE(took, 290ms);
        EXPECT_LT(took, 2s);
    }
    // The limit counts per command: after five runs that used it up, a new command still gets its
    // time.
    EXPECT_EQ(Run("print(1)"), "1\r\n");
}

TEST_F(LuaSandboxTest, ScriptsCannotReachTheHost) {
    // Thirteen names give thirteen nils. The os and string tables themselves must remain, or
    // indexing them would raise an error instead of printing.
    EXPECT_EQ(Run("print(io, require, dofile, loadfile, package, debug, string.dump, os.execute, "
                  "os.remove, os.rename, os.exit, os.getenv, os.tmpname)"),
              "nil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\r\n");
    EXPECT_NE(Run("io.open('/etc/passwd')").find("attempt to index a nil value (global 'io')"),
              std::string::npos);
    // Bytecode could break the interpreter; load takes text only.
    EXPECT_EQ(Run("print(load('\\27Lua\\84\\0'))"),
              "nil\tattempt to load a binary chunk (mode is 't')\r\n");
    EXPECT_EQ(Run("print(load('return 6 * 7')())"), "42\r\n");
    // The script asks for mode 'b', which in stock Lua refuses text, yet the text chunk loads: the
    // caller's mode has no effect. The environment argument does count, so y lands in env and the
    // global y stays nil.
    EXPECT_EQ(Run("local env = {} load('y = 5', 'c', 'b', env)() print(env.y, y)"), "5\tnil\r\n");
}

TEST_F(LuaSandboxTest, FinalizersCannotRunPastTheHook) {
    // Finalizers run with the hook off: a looping __gc would never be stopped.
    const auto start = std::chrono::steady_clock::now();
    // The error comes from setmetatable itself, so the command ends before collectgarbage is
    // reached.
    const std::string out =
        Run("setmetatable({}, {__gc = function() while true do end end}) collectgarbage()");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_NE(out.find("finalizers (__gc) are not available"), std::string::npos) << out;
    // Adding __gc afterwards does not make a finalizer; other metatables work.
    EXPECT_EQ(Run("local mt = {} local t = setmetatable({}, mt) "
                  "mt.__gc = function() while true do end end t = nil collectgarbage() "
                  "print(setmetatable({}, {__index = {a = 1}}).a)"),
              "1\r\n");
    EXPECT_NE(Run("setmetatable(1, {})").find("bad argument #1 to 'setmetatable'"),
              std::string::npos);
    // Closing the interpreter (a new program) runs no script finalizer either.
    lua_.RunProgram("x = 1");
    EXPECT_EQ(Run("print(x)"), "1\r\n");
}

TEST_F(LuaSandboxTest, MemoryAndOutputAreBounded) {
    // The table grows step by step until an allocation fails, while string.rep asks for about a
    // gigabyte at once; both must end as ordinary Lua errors that leave the interpreter usable.
    EXPECT_NE(Run("local t = {} for i = 1, 1e8 do t[i] = i end").find("not enough memory"),
              std::string::npos);
    EXPECT_NE(Run("local s = string.rep('x', 1e9)").find("not enough memory"), std::string::npos);
    EXPECT_EQ(Run("print('fine')"), "fine\r\n");

    // Each print adds 1002 bytes, so the bound of 307200 is passed before the 307th line. The
    // notice marks where output was cut, and the endless script still has to end with an error.
    const std::string flood = Run("while true do print(string.rep('x', 1000)) end");
    EXPECT_LT(flood.size(), 300U * 1024U);
    EXPECT_NE(flood.find("Lua: output limit reached"), std::string::npos);
    EXPECT_NE(flood.find("Lua error:"), std::string::npos);
}

TEST_F(LuaSandboxTest, GpioFunctionsUseTheSharedLines) {
    gpio_.xRow.store(0x0201);
    EXPECT_EQ(Run("print(gpio_read(0), gpio_read(1), gpio_read(9))"), "1\t0\t1\r\n");
    Run("gpio_write(3, 1) gpio_write(4, true) gpio_toggle(5) gpio_toggle(4)");
    // Bits 3 and 4 are written (0x18), toggling 5 gives 0x38, and toggling 4 clears it again:
    // 0x28.
    EXPECT_EQ(gpio_.yRow.load(), 0x0028);
    EXPECT_NE(Run("gpio_write(10, 1)").find("GPIO line must be 0..9"), std::string::npos);
    EXPECT_EQ(Run("test_gpio()"), "GPIO D0..D9 inputs: 1000000001\r\n");
}

TEST_F(LuaSandboxCancelTest, CancelStopsARunningScriptFromAnotherThread) {
    std::promise<void> running;
    // A promise can be set only once, which holds because the hook runs for the first output piece
    // alone.
    firstOutput_ = [&running] { running.set_value(); };
    std::thread canceller([this, &running] {
        // Waiting for the first output makes sure that the cancel hits a script already running,
        // not one yet to start.
        running.get_future().wait();
        lua_.Cancel();
    });
    pieces_ = 0;
    const std::string out = Run("print('running') while true do end");
    canceller.join();
    EXPECT_EQ(out, "running\r\nLua error: stopped\r\n");  // not the run-time limit
    EXPECT_EQ(Run("print(1)"), "");                       // refused from now on
}

}  // namespace
}  // namespace vantrel::sim
