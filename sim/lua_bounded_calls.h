// Library functions that loop in C for a count only the caller's integers
// bound, where the interpreter's hook cannot stop them: string.rep of an
// empty piece and table.move over a long range of nothing. Replaced by
// versions that the run-time limit and cancel reach.
#pragma once

#include "lua_run_watch.h"

namespace vantrel::sim {

// Replaces string.rep and table.move; both libraries must be open.
// `watch` must outlive the interpreter.
void InstallBoundedCalls(lua_State* L, const LuaRunWatch* watch);

}  // namespace vantrel::sim
