// How a library function that loops in C, where the interpreter's hook
// cannot reach, finds out that the run must stop and stops it.
#pragma once

#include "lua_pattern_matcher.h"

struct lua_State;

namespace vantrel::sim {

struct LuaRunWatch {
    StepWatch steps;  // whether the run has expired
    // Raises the Lua error a stopped run ends with; does not return.
    int (*stop)(lua_State* L, void* context) = nullptr;
};

}  // namespace vantrel::sim
