// The string library's pattern functions (find, match, gmatch, gsub) on
// top of PatternMatcher, so that a pattern that backtracks without end is
// stopped like any other script that runs too long.
#pragma once

#include "lua_pattern_matcher.h"

struct lua_State;

namespace vantrel::sim {

struct PatternWatch {
    StepWatch steps;
    // Raises the Lua error a stopped run ends with; does not return.
    int (*stop)(lua_State* L, void* context) = nullptr;
};

// Replaces the pattern functions of the global string table (which strings
// use for their methods too). `watch` must outlive the interpreter.
void InstallPatternFunctions(lua_State* L, const PatternWatch* watch);

}  // namespace vantrel::sim
