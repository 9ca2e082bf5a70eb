// The string library's pattern functions (find, match, gmatch, gsub) on
// top of PatternMatcher, so that a pattern that backtracks without end is
// stopped like any other script that runs too long.
#pragma once

#include "lua_run_watch.h"

namespace vantrel::sim {

// Replaces the pattern functions of the global string table (which strings
// use for their methods too). `watch` must outlive the interpreter.
void InstallPatternFunctions(lua_State* L, const LuaRunWatch* watch);

}  // namespace vantrel::sim
