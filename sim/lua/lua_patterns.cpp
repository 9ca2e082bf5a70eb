/*
 * Puts find, match, gmatch and gsub into Lua's string table, built on PatternMatcher. Each call
 * makes its own matcher over the subject and pattern bytes, which Lua keeps alive on the stack or
 * in upvalues, and tries start offsets from left to right. Offsets are 0-based inside and become
 * 1-based when they are pushed. The run watch comes in as an upvalue and goes on into the matcher;
 * a failure thrown there ends in SearchOrRaise, which makes it a Lua error. The string library
 * must be open before the functions are installed.
 */
#include "lua_patterns.h"

#include <cctype>
#include <cstring>
#include <lua.hpp>
#include <type_traits>

namespace vantrel::sim {
namespace {

// Lua errors unwind with longjmp, which skips C++ destructors: every object
// alive in these functions while Lua may raise one must have none.
static_assert(std::is_trivially_destructible_v<PatternMatcher>);

constexpr std::size_t kNoMatch = PatternMatcher::kNoMatch;
// Characters that make find's pattern more than plain text.
constexpr char kSpecials[] = "^$*+?.([%-";

// Nothing checks the type, so the index must name the upvalue that InstallPatternFunctions or
// Gmatch filled with the watch.
const LuaRunWatch& WatchAt(lua_State* L, int index) {
    return *static_cast<const LuaRunWatch*>(lua_touserdata(L, index));
}

// Leaves by a Lua error in each case. In the formats '%%' prints one percent sign, so index 3
// reads "invalid capture index %3".
int RaiseFailure(lua_State* L, const PatternFailure& failure, const LuaRunWatch& watch) {
    using Kind = PatternFailure::Kind;
    switch (failure.kind) {
        case Kind::EndsWithPercent:
            return luaL_error(L, "malformed pattern (ends with '%%')");
        case Kind::MissingBracket:
            return luaL_error(L, "malformed pattern (missing ']')");
        case Kind::MissingBalanceArgs:
            return luaL_error(L, "malformed pattern (missing arguments to '%%b')");
        case Kind::MissingFrontierSet:
            return luaL_error(L, "missing '[' after '%%f' in pattern");
        case Kind::InvalidCaptureIndex:
            return luaL_error(L, "invalid capture index %%%d", failure.index);
        case Kind::InvalidPatternCapture:
            return luaL_error(L, "invalid pattern capture");
        case Kind::TooManyCaptures:
            return luaL_error(L, "too many captures");
        case Kind::TooComplex:
            return luaL_error(L, "pattern too complex");
        case Kind::Stopped:
            break;
    }
    // A stopped run is no fault of the pattern, so the watch raises its own error here.
    return watch.stop(L, watch.steps.context);
}

// Runs a search of the matcher. A failure becomes a Lua error only once the
// exception is gone.
template <typename Search>
std::size_t SearchOrRaise(lua_State* L, const LuaRunWatch& watch, Search&& search) {
    // The copy outlives the handler: raising the error inside the catch block would jump past the
    // cleanup of the exception object.
    PatternFailure failure{};
    try {
        return search();
    } catch (const PatternFailure& caught) {
        failure = caught;
    }
    RaiseFailure(L, failure, watch);
    // Not reached, since RaiseFailure does not return; it satisfies the return type.
    return kNoMatch;
}

std::size_t MatchOrRaise(lua_State* L, PatternMatcher& matcher, std::size_t at,
                         std::size_t patternFrom, const LuaRunWatch& watch) {
    return SearchOrRaise(L, watch, [&] { return matcher.MatchAt(at, patternFrom); });
}

// A 1-based string position, negative from the end, as a 0-based offset
// (beyond the end when it is).
std::size_t StartOffset(lua_Integer position, std::size_t length) {
    if (position > 0) {
        // A position past the end is not clamped: with length 5, 7 gives 6, and the callers
        // compare the result with the length.
        return static_cast<std::size_t>(position) - 1;
    }
    // This check keeps the negation below from overflowing and the subtraction from wrapping. With
    // length 5, -2 gives 3, while -9 and 0 both give 0.
    if (position == 0 || position < -static_cast<lua_Integer>(length)) {
        return 0;
    }
    return length - static_cast<std::size_t>(-position);
}

// Capture `i` of the match from `start` to `end`; with no captures at all,
// capture 0 is the whole match.
void PushCapture(lua_State* L, const PatternMatcher& matcher, int i, const char* subject,
                 std::size_t start, std::size_t end) {
    // In a pattern without captures, '%1' in a replacement arrives as i = 0 and yields the whole
    // match, while '%2' arrives as 1 and fails with index 2 in the message.
    if (i >= matcher.CaptureCount()) {
        if (i != 0) {
            luaL_error(L, "invalid capture index %%%d", i + 1);
        }
        lua_pushlstring(L, subject + start, end - start);
        return;
    }
    const PatternMatcher::Capture& capture = matcher.CaptureAt(i);
    // Both markers are negative lengths, so they must be sorted out before the cast to an unsigned
    // size.
    if (capture.length == PatternMatcher::Capture::kOpen) {
        luaL_error(L, "unfinished capture");
    } else if (capture.length == PatternMatcher::Capture::kPosition) {
        lua_pushinteger(L, static_cast<lua_Integer>(capture.start) + 1);
    } else {
        lua_pushlstring(L, subject + capture.start, static_cast<std::size_t>(capture.length));
    }
}

// Pushes the captures, or the whole match when there are none and
// `wholeWhenNone`; returns how many values it pushed.
int PushCaptures(lua_State* L, const PatternMatcher& matcher, const char* subject,
                 std::size_t start, std::size_t end, bool wholeWhenNone) {
    const int count = matcher.CaptureCount() == 0 && wholeWhenNone ? 1 : matcher.CaptureCount();
    // Lua promises a C function 20 free stack slots, fewer than the 32 captures a match may hold.
    luaL_checkstack(L, count, "too many captures");
    for (int i = 0; i < count; ++i) {
        PushCapture(L, matcher, i, subject, start, end);
    }
    return count;
}

int FindOrMatch(lua_State* L, bool find) {
    std::size_t length = 0;
    std::size_t patternLength = 0;
    const char* subject = luaL_checklstring(L, 1, &length);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    const std::size_t init = StartOffset(luaL_optinteger(L, 3, 1), length);
    // An offset equal to the length is still valid, because an empty match can sit at the end: in
    // "abc" a start of 4 is tried and 5 fails.
    if (init > length) {
        luaL_pushfail(L);
        return 1;
    }
    const LuaRunWatch& watch = WatchAt(L, lua_upvalueindex(1));
    PatternMatcher matcher({subject, length}, {pattern, patternLength}, watch.steps);

    // Argument 4 forces a literal search. Without it, a pattern that has none of the special
    // characters is searched for literally too.
    const bool plain = find && (lua_toboolean(L, 4) != 0 ||
                                std::string_view(pattern, patternLength).find_first_of(kSpecials) ==
                                    std::string_view::npos);
    if (plain) {
        const std::size_t at = SearchOrRaise(L, watch, [&] {
            return matcher.FindPlain({pattern, patternLength}, init);
        });
        if (at == kNoMatch) {
            luaL_pushfail(L);
            return 1;
        }
        lua_pushinteger(L, static_cast<lua_Integer>(at) + 1);
        // The 1-based inclusive end equals the 0-based exclusive end, so no 1 is added: "bc" in
        // "abc" is found at 1 and gives 2 and 3.
        lua_pushinteger(L, static_cast<lua_Integer>(at + patternLength));
        return 2;
    }

    const bool anchored = patternLength > 0 && pattern[0] == '^';
    // Runs up to and including the length, so an empty match at the end is found. An anchored
    // pattern gets one try, at init and not at the first byte of the subject.
    for (std::size_t at = init; at <= length; ++at) {
        const std::size_t end = MatchOrRaise(L, matcher, at, anchored ? 1 : 0, watch);
        if (end != kNoMatch) {
            if (!find) {
                return PushCaptures(L, matcher, subject, at, end, true);
            }
            lua_pushinteger(L, static_cast<lua_Integer>(at) + 1);
            lua_pushinteger(L, static_cast<lua_Integer>(end));
            // Passing false keeps the whole match from being returned as a third value when the
            // pattern has no captures.
            return PushCaptures(L, matcher, subject, at, end, false) + 2;
        }
        if (anchored) {
            break;
        }
    }
    luaL_pushfail(L);
    return 1;
}

int Find(lua_State* L) {
    return FindOrMatch(L, true);
}

int Match(lua_State* L) {
    return FindOrMatch(L, false);
}

// Where a gmatch iteration goes on from, and where the last match ended:
// an empty match right there does not count.
struct GmatchState {
    std::size_t next;
    // Starts as kNoMatch, which no real end offset equals, so an empty match at the very start
    // counts.
    std::size_t lastEnd;
};

// Runs once per turn of the loop. The matcher is built anew each time, so only the state userdata
// carries the position from one call to the next.
int GmatchStep(lua_State* L) {
    std::size_t length = 0;
    std::size_t patternLength = 0;
    const char* subject = lua_tolstring(L, lua_upvalueindex(1), &length);
    const char* pattern = lua_tolstring(L, lua_upvalueindex(2), &patternLength);
    auto& state = *static_cast<GmatchState*>(lua_touserdata(L, lua_upvalueindex(3)));
    const LuaRunWatch& watch = WatchAt(L, lua_upvalueindex(4));
    PatternMatcher matcher({subject, length}, {pattern, patternLength}, watch.steps);
    // A leading '^' is no anchor here; it has to match itself.
    for (std::size_t at = state.next; at <= length; ++at) {
        const std::size_t end = MatchOrRaise(L, matcher, at, 0, watch);
        // On "ab" with "%a*" the first call matches up to 2. The next finds an empty match at 2,
        // refuses it as equal to lastEnd, and the iteration ends.
        if (end != kNoMatch && end != state.lastEnd) {
            state.next = state.lastEnd = end;
            return PushCaptures(L, matcher, subject, at, end, true);
        }
    }
    return 0;
}

int Gmatch(lua_State* L) {
    std::size_t length = 0;
    luaL_checklstring(L, 1, &length);
    // The check also turns a number into a string in its stack slot, so the closure holds strings
    // and GmatchStep can take pointers into them.
    luaL_checkstring(L, 2);
    std::size_t init = StartOffset(luaL_optinteger(L, 3, 1), length);
    if (init > length) {
        init = length + 1;  // nothing left to match
    }
    lua_settop(L, 2);  // the iterator keeps subject and pattern alive
    auto* state = static_cast<GmatchState*>(lua_newuserdatauv(L, sizeof(GmatchState), 0));
    *state = GmatchState{init, kNoMatch};
    // The push order fixes the upvalue numbers GmatchStep reads: subject 1, pattern 2, state 3,
    // watch 4.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushcclosure(L, GmatchStep, 4);
    return 1;
}

// A replacement string: '%0'..'%9' are the match and its captures, '%%'
// a percent sign.
void AddReplacementText(lua_State* L, luaL_Buffer& out, const PatternMatcher& matcher,
                        const char* subject, std::size_t start, std::size_t end) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, 3, &length);
    const char* const textEnd = text + length;
    while (const auto* escape = static_cast<const char*>(
               std::memchr(text, '%', static_cast<std::size_t>(textEnd - text)))) {
        luaL_addlstring(&out, text, static_cast<std::size_t>(escape - text));
        // A '%' at the very end reads as a zero byte and so falls through to the error below.
        const char what = escape + 1 < textEnd ? escape[1] : '\0';
        if (what == '%') {
            luaL_addchar(&out, '%');
        } else if (what == '0') {
            luaL_addlstring(&out, subject + start, end - start);
        } else if (std::isdigit(static_cast<unsigned char>(what)) != 0) {
            PushCapture(L, matcher, what - '1', subject, start, end);
            // A position capture is an integer and needs its text form. Removing the original
            // leaves a single value, which luaL_addvalue pops.
            luaL_tolstring(L, -1, nullptr);
            lua_remove(L, -2);
            luaL_addvalue(&out);
        } else {
            luaL_error(L, "invalid use of '%%' in replacement string");
        }
        // Skips both characters, so in "%%1" the second '%' starts no new escape and the '1' is
        // copied as it stands.
        text = escape + 2;
    }
    luaL_addlstring(&out, text, static_cast<std::size_t>(textEnd - text));
}

void AddReplacement(lua_State* L, luaL_Buffer& out, const PatternMatcher& matcher,
                    const char* subject, std::size_t start, std::size_t end, int type) {
    if (type == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        // A function that returns nothing yields nil here, which keeps the match.
        lua_call(L, PushCaptures(L, matcher, subject, start, end, true), 1);
    } else if (type == LUA_TTABLE) {
        // The key is the first capture, or the whole match when there is none; lua_gettable also
        // honours __index.
        PushCapture(L, matcher, 0, subject, start, end);
        lua_gettable(L, 3);
    } else {
        AddReplacementText(L, out, matcher, subject, start, end);
        return;
    }
    if (lua_toboolean(L, -1) == 0) {  // false or nil keeps the match as it was
        lua_pop(L, 1);
        luaL_addlstring(&out, subject + start, end - start);
    } else if (lua_isstring(L, -1) == 0) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    } else {
        luaL_addvalue(&out);
    }
}

int Gsub(lua_State* L) {
    std::size_t length = 0;
    std::size_t patternLength = 0;
    const char* subject = luaL_checklstring(L, 1, &length);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    const int type = lua_type(L, 3);
    // The default allows an empty match before each byte and one at the end: "abc" with an empty
    // pattern has four.
    const lua_Integer limit = luaL_optinteger(L, 4, static_cast<lua_Integer>(length) + 1);
    luaL_argexpected(
        L,
        type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TFUNCTION || type == LUA_TTABLE,
        3, "string/function/table");
    const LuaRunWatch& watch = WatchAt(L, lua_upvalueindex(1));
    PatternMatcher matcher({subject, length}, {pattern, patternLength}, watch.steps);
    const bool anchored = patternLength > 0 && pattern[0] == '^';

    // From here on the buffer may keep a value of its own on the stack, so the helpers must leave
    // the stack balanced between additions.
    luaL_Buffer out;
    luaL_buffinit(L, &out);
    std::size_t at = 0;
    std::size_t lastEnd = kNoMatch;
    lua_Integer count = 0;
    while (count < limit) {
        const std::size_t end = MatchOrRaise(L, matcher, at, anchored ? 1 : 0, watch);
        // With "abc" and "x*", the empty match at 0 is replaced, then refused on the second pass
        // because its end equals lastEnd; 'a' is copied and the search moves on to 1.
        if (end != kNoMatch && end != lastEnd) {
            ++count;
            AddReplacement(L, out, matcher, subject, at, end, type);
            at = lastEnd = end;
        } else if (at < length) {
            luaL_addchar(&out, subject[at++]);
        } else {
            break;
        }
        if (anchored) {
            break;
        }
    }
    // Copies what a reached limit or a single anchored try left over; a limit of 0 returns the
    // subject unchanged.
    luaL_addlstring(&out, subject + at, length - at);
    luaL_pushresult(&out);
    lua_pushinteger(L, count);
    return 2;
}

}  // namespace

void InstallPatternFunctions(lua_State* L, const LuaRunWatch* watch) {
    const luaL_Reg functions[] = {
        {"find", Find}, {"match", Match}, {"gmatch", Gmatch}, {"gsub", Gsub}, {nullptr, nullptr}};
    lua_getglobal(L, LUA_STRLIBNAME);
    // The four functions share this one upvalue, which luaL_setfuncs pops. The cast is needed
    // because Lua stores a plain void pointer; WatchAt reads it back as const.
    lua_pushlightuserdata(L, const_cast<LuaRunWatch*>(watch));
    luaL_setfuncs(L, functions, 1);
    lua_pop(L, 1);
}

}  // namespace vantrel::sim
