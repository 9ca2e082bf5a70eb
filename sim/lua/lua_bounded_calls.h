// Library functions that loop in C for a count only the script's numbers
// bound, where the interpreter's hook cannot stop them: string.rep of an
// empty piece, table.move over a long range of nothing, table.insert and
// table.remove on a table whose __len claims a huge length. Replaced by
// versions that the run-time limit and cancel reach.
#pragma once

#include "lua_run_watch.h"

namespace vantrel::sim {

// Replaces string.rep, table.move, table.insert and table.remove; both
// libraries must be open.
// `watch` must outlive the interpreter.
void InstallBoundedCalls(lua_State* L, const LuaRunWatch* watch);

}  // namespace vantrel::sim
