#include "lua_bounded_calls.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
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

// The table functions' check of a table argument: a table, or a value
// whose metatable has every field the function needs (`__index` to read,
// `__newindex` to write, `__len` for the length).
void CheckTable(lua_State* L, int arg, std::initializer_list<const char*> needs) {
    if (lua_type(L, arg) == LUA_TTABLE) {
        return;
    }
    const int top = lua_gettop(L);
    bool usable = lua_getmetatable(L, arg) != 0;
    for (const char* field : needs) {
        if (usable) {
            lua_pushstring(L, field);
            usable = lua_rawget(L, top + 1) != LUA_TNIL;
        }
    }
    lua_settop(L, top);
    if (!usable) {
        luaL_checktype(L, arg, LUA_TTABLE);
    }
}

// Called once per element a loop moves; now and then it asks the watch.
void Count(lua_State* L, const LuaRunWatch& watch, lua_Integer& done) {
    if (++done % kMoveSlice == 0 && watch.steps.expired(watch.steps.context)) {
        watch.stop(L, watch.steps.context);
    }
}

const LuaRunWatch& WatchAt(lua_State* L, int index) {
    return *static_cast<const LuaRunWatch*>(lua_touserdata(L, index));
}

// table.insert and table.remove shift every element above the position by
// one place, as many as the table's length says; a __len that says 2^50
// would keep the stock functions busy for good, so these count.
int Insert(lua_State* L) {
    CheckTable(L, 1, {"__index", "__newindex", "__len"});
    // The first free place; wraps like the length's arithmetic in Lua.
    const auto end = static_cast<lua_Integer>(static_cast<lua_Unsigned>(luaL_len(L, 1)) + 1U);
    lua_Integer position = end;
    switch (lua_gettop(L)) {
        case 2:
            break;
        case 3: {
            position = luaL_checkinteger(L, 2);
            luaL_argcheck(L,
                          static_cast<lua_Unsigned>(position) - 1U < static_cast<lua_Unsigned>(end),
                          2, "position out of bounds");
            const LuaRunWatch& watch = WatchAt(L, lua_upvalueindex(1));
            lua_Integer done = 0;
            for (lua_Integer i = end; i > position; --i) {
                Count(L, watch, done);
                lua_geti(L, 1, i - 1);
                lua_seti(L, 1, i);
            }
            break;
        }
        default:
            return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    lua_seti(L, 1, position);
    return 0;
}

int Remove(lua_State* L) {
    CheckTable(L, 1, {"__index", "__newindex", "__len"});
    const lua_Integer size = luaL_len(L, 1);
    lua_Integer position = luaL_optinteger(L, 2, size);
    if (position != size) {
        luaL_argcheck(L,
                      static_cast<lua_Unsigned>(position) - 1U <= static_cast<lua_Unsigned>(size),
                      1, "position out of bounds");  // the library names argument 1 here
    }
    const LuaRunWatch& watch = WatchAt(L, lua_upvalueindex(1));
    lua_geti(L, 1, position);  // the removed element, returned
    lua_Integer done = 0;
    for (; position < size; ++position) {
        Count(L, watch, done);
        lua_geti(L, 1, position + 1);
        lua_seti(L, 1, position);
    }
    lua_pushnil(L);
    lua_seti(L, 1, position);
    return 1;
}

// A long move goes in slices, in the order one move would take: first to
// last, or last to first when the destination overlaps the source's end.
int Move(lua_State* L) {
    const lua_Integer first = luaL_checkinteger(L, 2);
    const lua_Integer last = luaL_checkinteger(L, 3);
    const lua_Integer to = luaL_checkinteger(L, 4);
    const int destination = lua_isnoneornil(L, 5) ? 1 : 5;
    CheckTable(L, 1, {"__index"});
    CheckTable(L, destination, {"__newindex"});
    if (last < first) {
        return CallStock(L);
    }
    luaL_argcheck(L, first > 0 || last < LUA_MAXINTEGER + first, 3, "too many elements to move");
    const lua_Integer count = last - first + 1;
    luaL_argcheck(L, to <= LUA_MAXINTEGER - count + 1, 4, "destination wrap around");
    if (count <= kMoveSlice) {
        return CallStock(L);
    }
    const LuaRunWatch& watch = WatchAt(L, lua_upvalueindex(2));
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
    const luaL_Reg shifting[] = {{"insert", Insert}, {"remove", Remove}, {nullptr, nullptr}};
    lua_pushlightuserdata(L, const_cast<LuaRunWatch*>(watch));
    luaL_setfuncs(L, shifting, 1);
    lua_pop(L, 2);
}

}  // namespace vantrel::sim
