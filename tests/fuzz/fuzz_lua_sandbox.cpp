// libFuzzer target for the simulator's Lua sandbox: any text as a program,
// then any text as a command run next to it, in a fresh sandbox each time
// (so that the leak checker sees what a closed interpreter leaves behind).
// Each run ends within its time limit (plus a margin for a loaded machine),
// prints no more than the per-run ceiling plus its closing messages, and
// drives only the ten GPIO lines.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_input.h"
#include "lua_sandbox.h"

namespace {

using namespace vantrel;
using namespace std::chrono_literals;

// Short enough that a script that never ends costs little fuzzing time.
constexpr auto kRunTime = 20ms;
constexpr auto kMargin = 2s;
// The per-run ceiling, the limit notice and an error message of any length
// the script chose (a run may stop with one after reaching the ceiling).
constexpr std::size_t kOutputCeiling = 256 * 1024 + 64;

struct Harness {
    sim::GpioLines gpio;
    std::size_t printed = 0;
    sim::LuaSandbox lua{gpio, {kRunTime, 16U << 20}, [this](std::string_view text) {
                            if (!text.starts_with("Lua error: ")) {
                                printed += text.size();
                            }
                        }};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    std::size_t programLength = in.Left() * in.Byte() / 256;
    const std::uint8_t* program = in.Take(programLength);
    std::size_t commandLength = in.Left();
    const std::uint8_t* command = in.Take(commandLength);

    Harness h;
    const auto run = [&h](auto&& call) {
        h.printed = 0;
        const auto start = std::chrono::steady_clock::now();
        call();
        const auto took = std::chrono::steady_clock::now() - start;
        if (took > kRunTime + kMargin || h.printed > kOutputCeiling ||
            (h.gpio.yRow.load() & ~0x3FFU) != 0) {
            std::abort();
        }
    };
    run([&] {
        h.lua.RunProgram(std::string_view(reinterpret_cast<const char*>(program), programLength));
    });
    run([&] {
        h.lua.RunCommand(std::string_view(reinterpret_cast<const char*>(command), commandLength));
    });
    return 0;
}
