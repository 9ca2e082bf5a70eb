#include "lua_bounded_calls.h"

#include <algorithm>
#include <climits>
#include <lua.hpp>

namespace vantrel::sim {
namespace {

// Elements table.move copies between two looks at the clock.
constexpr lua_Integer kMoveSlice = 1 << 16;

// Calls the stock function (upvalue 1) with this call's arguments.
int CallStock(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// Memory bounds string.rep's copy loop for every result but the empty one,
// which the stock function builds by copying nothing up to 2^63 times.
int Rep(lua_State* L) {
    std::size_t length = 0;
    std::size_t separator = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Integer count = luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &separator);
    if (count <= 0 || length + separator == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    // Checked here so that the message tells the caller's line, as it would;
    // the library makes no string longer than INT_MAX.
    if (length + separator < length ||
        length + separator > static_cast<std::size_t>(INT_MAX) / static_cast<std::size_t>(count)) {
        return luaL_error(L, "resulting string too large");
    }
    return CallStock(L);
}

// table.move's check of its tables: a table, or a value whose metatable
// has what the move needs (`__index` to read, `__newindex` to write).
void CheckTable(lua_State* L, int arg, const char* needs) {
    if (lua_type(L, arg) == LUA_TTABLE) {
        return;
    }
    const int top = lua_gettop(L);
    const bool usable = lua_getmetatable(L, arg) != 0 && lua_getfield(L, -1, needs) != LUA_TNIL;
    lua_settop(L, top);
    if (!usable) {
        luaL_checktype(L, arg, LUA_TTABLE);
    }
}

// A long move goes in slices, in the order one move would take: first to
// last, or last to first when the destination overlaps the source's end.
int Move(lua_State* L) {
    const lua_Integer first = luaL_checkinteger(L, 2);
    const lua_Integer last = luaL_checkinteger(L, 3);
    const lua_Integer to = luaL_checkinteger(L, 4);
    const int destination = lua_isnoneornil(L, 5) ? 1 : 5;
    CheckTable(L, 1, "__index");
    CheckTable(L, destination, "__newindex");
    if (last < first) {
        return CallStock(L);
    }
    luaL_argcheck(L, first > 0 || last < LUA_MAXINTEGER + first, 3, "too many elements to move");
    const lua_Integer count = last - first + 1;
    luaL_argcheck(L, to <= LUA_MAXINTEGER - count + 1, 4, "destination wrap around");
    if (count <= kMoveSlice) {
        return CallStock(L);
    }
    const auto& watch = *static_cast<const LuaRunWatch*>(lua_touserdata(L, lua_upvalueindex(2)));
    const bool forward = to > last || to <= first ||
                         (destination != 1 && lua_compare(L, 1, destination, LUA_OPEQ) == 0);
    for (lua_Integer done = 0; done < count; done += kMoveSlice) {
        if (watch.steps.expired(watch.steps.context)) {
            return watch.stop(L, watch.steps.context);
        }
        const lua_Integer slice = std::min(kMoveSlice, count - done);
        const lua_Integer offset = forward ? done : count - done - slice;
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_pushvalue(L, 1);
        lua_pushinteger(L, first + offset);
        lua_pushinteger(L, first + offset + slice - 1);
        lua_pushinteger(L, to + offset);
        lua_pushvalue(L, destination);
        lua_call(L, 5, 0);
    }
    lua_pushvalue(L, destination);
    return 1;
}

}  // namespace

void InstallBoundedCalls(lua_State* L, const LuaRunWatch* watch) {
    lua_getglobal(L, LUA_STRLIBNAME);
    lua_getfield(L, -1, "rep");
    lua_pushcclosure(L, Rep, 1);
    lua_setfield(L, -2, "rep");
    lua_getglobal(L, LUA_TABLIBNAME);
    lua_getfield(L, -1, "move");
    lua_pushlightuserdata(L, const_cast<LuaRunWatch*>(watch));
    lua_pushcclosure(L, Move, 2);
    lua_setfield(L, -2, "move");
    lua_pop(L, 2);
}

}  // namespace vantrel::sim
