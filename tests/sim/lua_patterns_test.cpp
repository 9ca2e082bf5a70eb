// The sandbox's pattern functions against the stock string library, on
// written cases over every feature and on random patterns.
#include <gtest/gtest.h>

#include <cstdio>
#include <lua.hpp>
#include <random>
#include <string>
#include <vector>

#include "lua_oracle.h"

namespace vantrel::sim {
namespace {

// Lua expressions, each run as probe(function() return <case> end).
const char* const kCases[] = {
    // find: positions, init, plain, no specials, argument errors
    R"~(string.find("hello world", "o w"))~",
    R"~(string.find("hello world", "o", 6))~",
    R"~(string.find("hello", "l", -2))~",
    R"~(string.find("hello", "l", -100))~",
    R"~(string.find("hello", "", 10))~",
    R"~(string.find("hello", "", 6))~",
    R"~(string.find("hello", "", 0))~",
    R"~(string.find("hello", "l", 0))~",
    R"~(string.find("a.b", ".", 1, true))~",
    R"~(string.find("a.b", "."))~",
    R"~(string.find("a+b", "+", 1, true))~",
    R"~(string.find("a+b", "a+", 1, 1))~",
    R"~(string.find("a[b", "[", 1, true))~",
    R"~(string.find("abc", "b", nil, false))~",
    R"~(string.find("", ""))~",
    R"~(string.find("", "a"))~",
    R"~(string.find("abc", "b", 4))~",
    R"~(string.find("abc", "", 4))~",
    R"~(string.find("abc", "", 5))~",
    R"~(string.find("abc", "b", math.maxinteger))~",
    R"~(string.find("abc", "b", math.mininteger))~",
    R"~(string.find("abc", "b", 1.0))~",
    R"~(string.find("abc", "b", 1.5))~",
    R"~(string.find("abc", "b", "2"))~",
    R"~(string.find("abc", "b", "x"))~",
    R"~(string.find(nil, "a"))~",
    R"~(string.find("abc"))~",
    R"~(string.find(12321, 2))~",
    R"~(string.find("abc", {}))~",
    R"~(("xyz"):find("z"))~",
    R"~(("xyz"):find("^z", 3))~",
    R"~(string.find("a\0b", "\0"))~",
    R"~(string.find("a\0b.", "\0."))~",
    R"~(string.find("a\0b", "[\0]"))~",
    R"~(string.find("a\0b", "%z"))~",
    R"~(string.find("aaab", "aab"))~",
    R"~(string.find(("ab"):rep(50) .. "c", "abc"))~",
    // anchors
    R"~(string.find("abc", "^b"))~",
    R"~(string.find("abc", "^a"))~",
    R"~(string.find("abc", "c$"))~",
    R"~(string.find("abc", "b$"))~",
    R"~(string.find("a$c", "$c"))~",
    R"~(string.find("a^c", "a^"))~",
    R"~(string.find("abc", "$"))~",
    R"~(string.match("abc", "^$"))~",
    R"~(string.match("", "^$"))~",
    R"~(string.match("a$", "a$$"))~",
    R"~(string.match("^a", "^^a"))~",
    R"~(string.find("abc", "^", 2))~",
    R"~(string.find("abc", "^c", -1))~",
    // classes over every byte
    R"~((string.gsub(ALL, "%a+", "<%0>")))~",
    R"~((string.gsub(ALL, "%A+", "<%0>")))~",
    R"~((string.gsub(ALL, "%c+", "<>")))~",
    R"~((string.gsub(ALL, "%C+", "<>")))~",
    R"~((string.gsub(ALL, "%d+", "<%0>")))~",
    R"~((string.gsub(ALL, "%D+", "<>")))~",
    R"~((string.gsub(ALL, "%g+", "<>")))~",
    R"~((string.gsub(ALL, "%G+", "<>")))~",
    R"~((string.gsub(ALL, "%l+", "<%0>")))~",
    R"~((string.gsub(ALL, "%L+", "<>")))~",
    R"~((string.gsub(ALL, "%p+", "<%0>")))~",
    R"~((string.gsub(ALL, "%P+", "<>")))~",
    R"~((string.gsub(ALL, "%s+", "<>")))~",
    R"~((string.gsub(ALL, "%S+", "<>")))~",
    R"~((string.gsub(ALL, "%u+", "<%0>")))~",
    R"~((string.gsub(ALL, "%U+", "<>")))~",
    R"~((string.gsub(ALL, "%w+", "<%0>")))~",
    R"~((string.gsub(ALL, "%W+", "<>")))~",
    R"~((string.gsub(ALL, "%x+", "<%0>")))~",
    R"~((string.gsub(ALL, "%X+", "<>")))~",
    R"~((string.gsub(ALL, "[%a_][%w_]*", "<%0>")))~",
    R"~((string.gsub(ALL, "[^%g]+", "")))~",
    R"~((string.gsub(ALL, "[\128-\255]+", "<>")))~",
    R"~((string.gsub(ALL, "[%z%Z]", "#")))~",
    R"~(string.find(ALL, "%.%%%(%)%[%]%*%+%-%?%^%$"))~",
    R"~(string.match(ALL, "[%]-%^]+"))~",
    // sets
    R"~(string.match("a]b", "[]]"))~",
    R"~(string.match("a]b", "[^]]+"))~",
    R"~(string.match("a-b", "[a-]+"))~",
    R"~(string.match("a-b", "[-a]+"))~",
    R"~(string.match("abc-", "[%a-]+"))~",
    R"~(string.match("x^y", "[x^]+"))~",
    R"~(string.match("^^a", "[^^]"))~",
    R"~(string.match("hello123", "[a-z]+"))~",
    R"~(string.match("HeLLo", "[A-Z]+"))~",
    R"~(string.match("0x1F", "[%x]+", 3))~",
    R"~(string.match("b-a", "[b-a]"))~",
    R"~(string.match("z-", "[a-]+"))~",
    R"~(string.match("%", "[%%]"))~",
    R"~(string.match("a.b", "[.]"))~",
    R"~(string.match("a]", "[%]]"))~",
    R"~(string.match("a-z", "[%a-%a]+"))~",
    R"~(string.find("abc", "[a"))~",
    R"~(string.find("abc", "["))~",
    R"~(string.find("abc", "[^"))~",
    R"~(string.find("abc", "[]"))~",
    R"~(string.find("abc", "[^]"))~",
    R"~(string.find("abc", "[%"))~",
    R"~(string.find("abc", "[%]"))~",
    R"~(string.find("xbc", "a[b"))~",
    // repetitions
    R"~(string.match("aaab", "a*"))~",
    R"~(string.match("aaab", "a+"))~",
    R"~(string.match("aaab", "a-b"))~",
    R"~(string.match("aaab", "a?a?b"))~",
    R"~(string.match("b", "a+"))~",
    R"~(string.match("", "a*"))~",
    R"~(string.match("abc", "a.-c"))~",
    R"~(string.match("<a><b>", "<(.-)>"))~",
    R"~(string.match("<a><b>", "<(.*)>"))~",
    R"~(string.match("key = value", "(%w+)%s*=%s*(%w+)"))~",
    R"~(string.match("*a", "*a"))~",
    R"~(string.match("+", "+"))~",
    R"~(string.match("a*", "a**"))~",
    R"~(string.match("ab", "[ab]-b"))~",
    R"~(string.match("2024-01-05", "(%d+)-(%d+)-(%d+)"))~",
    R"~(string.match("  trim me  ", "^%s*(.-)%s*$"))~",
    R"~(string.match("aaa", "a-$"))~",
    R"~(string.match("ab", "a?b?c?"))~",
    R"~(string.match("?", "??"))~",
    // captures
    R"~(string.match("hello", "(h)(e)(l)(l)(o)"))~",
    R"~(string.match("hello", "((h)(e))"))~",
    R"~(string.match("hello", "()ll()"))~",
    R"~(string.match("hello", "()"))~",
    R"~(string.find("hello", "()"))~",
    R"~(string.find("hello", "(l)(l)"))~",
    R"~(string.match("hello", "("))~",
    R"~(string.match("hello", ")"))~",
    R"~(string.match("hello", "(()"))~",
    R"~(string.match("hello", "h)"))~",
    R"~(string.match("hello", "x)"))~",
    R"~(string.find("hello", "(h"))~",
    R"~(string.match(("a"):rep(32), ("(a)"):rep(32)))~",
    R"~(string.match(("a"):rep(33), ("(a)"):rep(33)))~",
    R"~(string.find("a", ("("):rep(32) .. "a" .. (")"):rep(32)))~",
    R"~(string.find("a", ("("):rep(33) .. "a" .. (")"):rep(33)))~",
    R"~(string.match("abcabc", "(abc)%1"))~",
    R"~(string.match("abab", "(a)(b)%2"))~",
    R"~(string.match("xyzxyz", "(x(y)z)%1"))~",
    R"~(string.match("xyzy", "x(y)z%1"))~",
    R"~(string.match("aa", "%1"))~",
    R"~(string.match("aa", "(a)%2"))~",
    R"~(string.match("aa", "(a%1)"))~",
    R"~(string.match("aa", "%0"))~",
    R"~(string.match("aa", "()%1"))~",
    R"~(string.match("aa", "(a)%9"))~",
    R"~(string.match([[say "hi" and 'yo']], "([\"'])(.-)%1"))~",
    R"~(string.match("aaa", "(a*)%1"))~",
    R"~(string.match("", "()"))~",
    // %b
    R"~(string.match("f(a(b)c)d", "%b()"))~",
    R"~(string.match("((", "%b()"))~",
    R"~(string.match("x", "%b"))~",
    R"~(string.match("x", "%b("))~",
    R"~(string.match("", "%b"))~",
    R"~(string.match("[[x]]", "%b[]"))~",
    R"~(string.match("aXbXc", "%bXX"))~",
    R"~(string.gsub("f(x) + g(y, z)", "%b()", ""))~",
    R"~(string.match("", "%b()"))~",
    R"~(string.find("a(b", "%b()"))~",
    R"~(string.find("a)b(c)", "%b()"))~",
    R"~(string.match("{a}{b}", "(%b{})(%b{})"))~",
    // %f
    R"~(string.gsub("THE (quick) fox", "%f[%a]%a+", "W"))~",
    R"~(string.find("hello", "%f[%l]"))~",
    R"~(string.find("hello", "%f[^%l]"))~",
    R"~(string.find("hello", "%f"))~",
    R"~(string.find("hello", "%fx"))~",
    R"~(string.find("hello", "%f[a"))~",
    R"~(string.find("", "%f[%z]"))~",
    R"~(string.find("\0a", "%f[%w]"))~",
    R"~(string.find("a\0", "%f[%z\0]"))~",
    R"~(string.gsub("one two  three", "%f[%w]", "^"))~",
    R"~(string.gsub("one two  three", "%f[%W]", "$"))~",
    // escapes and a pattern that stops short
    R"~(string.match("a%b", "%%"))~",
    R"~(string.match("a.b", "%."))~",
    R"~(string.match("(x)", "%(x%)"))~",
    R"~(string.find("abc", "%"))~",
    R"~(string.find("abc", "a%"))~",
    R"~(string.find("xbc", "a%"))~",
    R"~(string.match("a]", "%]"))~",
    R"~(string.match("a", "a%"))~",
    // gmatch
    R"~(gm("hello world from lua", "%a+"))~",
    R"~(gm("k1=v1, k2=v2", "(%w+)=(%w+)"))~",
    R"~(gm("abc", ""))~",
    R"~(gm("abc", ".-"))~",
    R"~(gm("a,b,,c", "([^,]*)"))~",
    R"~(gm("abc", "^a"))~",
    R"~(gm("a^b^c", "^."))~",
    R"~(gm("hello", "l", 4))~",
    R"~(gm("hello", "l", -2))~",
    R"~(gm("hello", ".", 10))~",
    R"~(gm("hello", ".", 6))~",
    R"~(gm("hello", "()", 3))~",
    R"~(gm("hello", "(", 1))~",
    R"~(gm("abc", "%"))~",
    R"~(gm(nil, "x"))~",
    R"~(gm("x"))~",
    R"~(gm("aaa", "a*"))~",
    R"~(gm("abc", "x*"))~",
    R"~(gm("abc", "()(.)", -2))~",
    R"~(gm("abc", ".", 0))~",
    R"~(gm("abc", ".", 1.5))~",
    R"~(gm("ab12cd", "%d*"))~",
    R"~(gm(12345, "%d%d"))~",
    R"~(gm("one two", "%f[%w]%w+"))~",
    // gsub: string replacements
    R"~(string.gsub("hello world", "o", "0"))~",
    R"~(string.gsub("hello world", "o", "0", 1))~",
    R"~(string.gsub("hello world", "o", "0", 0))~",
    R"~(string.gsub("hello world", "o", "0", -1))~",
    R"~(string.gsub("hello world", "o", "0", 1.0))~",
    R"~(string.gsub("hello world", "o", "0", 1.5))~",
    R"~(string.gsub("hello world", "o", "0", "1"))~",
    R"~(string.gsub("hello world", "(o)", "%1%1"))~",
    R"~(string.gsub("hello world", "o", "%%"))~",
    R"~(string.gsub("hello world", "o", "%"))~",
    R"~(string.gsub("hello world", "o", "a%"))~",
    R"~(string.gsub("hello world", "o", "%x"))~",
    R"~(string.gsub("hello world", "o", "%2"))~",
    R"~(string.gsub("hello world", "(o)", "%2"))~",
    R"~(string.gsub("hello world", "o", "%1"))~",
    R"~(string.gsub("hello", "()l", "%1"))~",
    R"~(string.gsub("abc", "%w", "%0%0"))~",
    R"~(string.gsub("abc", "", "-"))~",
    R"~(string.gsub("abc", ".-", "-"))~",
    R"~(string.gsub("abc", "x*", "-"))~",
    R"~(string.gsub("a,b,,c", ",*", "|"))~",
    R"~(string.gsub("hello", "l*", "L"))~",
    R"~(string.gsub("abc", "b", 5))~",
    R"~(string.gsub("abc", "b", 2.5))~",
    R"~(string.gsub("abc", "b"))~",
    R"~(string.gsub("abc", "b", true))~",
    R"~(string.gsub("abc", "(", "x"))~",
    R"~(string.gsub("abc", "(", "%1"))~",
    R"~(string.gsub("abc", "(", function() end))~",
    R"~(string.gsub("hello", "", "", math.maxinteger))~",
    R"~(string.gsub("", "", "x"))~",
    R"~(string.gsub("abc", "$", "!"))~",
    R"~(string.gsub("abc", "^", "!"))~",
    R"~(string.gsub("abc", "^.", "%0%0"))~",
    R"~(string.gsub("aaa", "^a", "x"))~",
    R"~(string.gsub("abc", "^x", "y"))~",
    R"~(("x y z"):gsub("%s", "_"))~",
    R"~(string.gsub("abc", "%w", "%%%0%%"))~",
    R"~(string.gsub("abc", "b", "\0"))~",
    R"~(string.gsub("abc", "b", "%1", 1))~",
    R"~(string.gsub("a.b", ".", {}))~",
    R"~(string.gsub("abc", "b", "x", nil))~",
    R"~(string.gsub("abc", "b", "x", "many"))~",
    R"~(string.gsub("hello world", "%w+", "%0 %0", 1))~",
    // gsub: table and function replacements
    R"~(string.gsub("hello world", "%w+", {hello = "HI", world = false}))~",
    R"~(string.gsub("hello world", "%w+", {hello = 1}))~",
    R"~(string.gsub("hello world", "%w+", {hello = {}}))~",
    R"~(string.gsub("hello world", "%w+", {hello = true}))~",
    R"~(string.gsub("hello world", "%w+", function(w) return w:upper() end))~",
    R"~(string.gsub("hello world", "%w+", function(w) return nil end))~",
    R"~(string.gsub("hello world", "%w+", function(w) return false end))~",
    R"~(string.gsub("hello world", "%w+", function(w) return true end))~",
    R"~(string.gsub("hello world", "%w+", function(w) return 7.5 end))~",
    R"~(string.gsub("hello world", "%w+", function(w) return {} end))~",
    R"~(string.gsub("hello world", "(%w)(%w*)", function(a, b) return b .. a end))~",
    R"~(string.gsub("a1b2", "%d", {["1"] = "one"}))~",
    R"~(string.gsub("ab", "%a", setmetatable({}, {__index = function(t, k) return k:upper() end})))~",
    R"~(string.gsub("abc", "()b", {[2] = "X"}))~",
    R"~(string.gsub("abc", "()(b)()", function(a, b, c) return a .. b .. c end))~",
    R"~(string.gsub("abc", "b", function() error("inner") end))~",
    R"~(string.gsub("a b c", "%a", function(c) return select('#', string.find(c, "(.)")) end))~",
    R"~(string.gsub("hello", "l+", string.upper))~",
    R"~(string.gsub("hello", ".", string.byte))~",
    // nesting: the bound on the matcher's recursion, on both sides of it
    R"~(string.match(("a"):rep(300), ("a?"):rep(199)))~",
    R"~(string.match(("a"):rep(300), ("a?"):rep(200)))~",
    R"~(string.match(("a"):rep(10), ("a?"):rep(300)))~",
    R"~(string.find(("a"):rep(250), ("a*"):rep(250)))~",
    R"~(string.match(("a"):rep(201), ("a-"):rep(199)))~",
    R"~(string.match(("a"):rep(201), ("a-"):rep(200)))~",
    R"~(string.match(("ab"):rep(150), ("(a)b"):rep(20)))~",
    R"~(string.match(("x"):rep(1000), ("x?"):rep(5000)))~",
    R"~(string.gsub(("a"):rep(300), ("a?"):rep(250), "x"))~",
    R"~(gm(("a"):rep(300), ("a?"):rep(250)))~",
};

// The fixture opens the stock libraries in both interpreters and then installs the replacements in
// ours_ alone, so the pattern functions under the same names differ only there. GoogleTest builds
// a new fixture for each test, so the written and the random cases do not share interpreters or
// the count.
class LuaPatternsTest : public LuaOracleTest {};

// The stock library decides what is right, so a case is only an expression. For string.find("hello
// world", "o w") the match covers positions 5 to 7, and both sides must give "ok number:5
// number:7". Malformed patterns are cases too: probe() catches the error and its text has to agree
// as well.
TEST_F(LuaPatternsTest, WrittenCasesGiveTheStockResults) {
    // Some cases use ALL, the string of all 256 byte values that the probe chunk defines in both
    // interpreters. One such case compares a character class over every byte, zero and the bytes
    // above 127 included.
    for (const char* expression : kCases) {
        // Both interpreters get the same chunk text, so a position that Lua puts in front of an
        // error message is the same on both sides and does not disturb the comparison.
        ExpectSame(expression);
    }
    std::printf("written cases compared: %d\n", compared_);
}

// Random patterns from pieces that interact: repetitions after any item,
// captures opened and closed anywhere, back-references, anchors in the
// middle, broken escapes and sets.
TEST_F(LuaPatternsTest, RandomPatternsGiveTheStockResults) {
    // Whole items are listed beside bare special characters, so patterns come out both well formed
    // and broken. Neighbouring pieces can also join into a new item: "%", "b" and "()" in a row
    // make "%b()", and "[" takes what follows into a set up to the next "]". The size of this list
    // enters every draw from it, so adding a piece changes the patterns of the existing cases too.
    const std::vector<std::string> pieces = {
        "a",      "b",      "x", ".", "%a", "%d", "%s", "%W", "[ab]", "[^a]", "[a-c]",
        "[%d.]",  "*",      "+", "-", "?",  "(",  ")",  "()", "%1",   "%2",   "%b()",
        "%f[%w]", "%f[%W]", "^", "$", "%",  "[",  "]",  "%.", "%(",   "[]a]"};
    // The characters are chosen to meet the pieces: brackets for "%b()", a digit for "%d", a space
    // for "%s". The doubled "a" is drawn 2 times in 10 instead of 1, which gives repetitions and
    // back-references more to match.
    const std::string alphabet = "aab()x1 .]";
    // Lua source text, pasted into the call as it stands. "nil" asks for the default start. A
    // subject has at most 11 characters, so 20 is always past its end, while 5 and -3 fall inside
    // or outside depending on its length.
    const char* const inits[] = {"nil", "1", "2", "-1", "-3", "0", "5", "20"};
    // The replacements take different ways through gsub. "'[%2]'" is an error unless the pattern
    // has a second capture, and then the message is compared. The table is looked up with the
    // first capture, or the whole match if there is none: "a" becomes "A", while "ab" is found as
    // false and stays as it was, like any key that is missing. string.upper is called with the
    // captures.
    const char* const replacements[] = {
        "'<%0>'", "'%1'", "'[%2]'", "'%%'", "'x'", "{a = 'A', ab = false}", "string.upper"};
    // The largest number of replacements, again as Lua text; "nil" sets no limit.
    const char* const limits[] = {"nil", "1", "2"};
    // The engine's own sequence, so that the cases are the same everywhere.
    std::mt19937 random(20261231);
    // Gives an index from 0 to n - 1, so n must not be 0. The engine is captured by reference and
    // every draw moves it on: one more or one fewer call to pick anywhere in the loop changes all
    // the cases after it.
    const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    for (int n = 0; n < 600; ++n) {
        std::string pattern;
        // One to six pieces, so the pattern is never empty. The draw stands in the initialiser and
        // is made once, not on every round. Short patterns on short subjects also keep
        // backtracking small, which matters because the watch given to ours_ never tells it to
        // stop.
        for (std::size_t k = 1 + pick(6); k > 0; --k) {
            pattern += pieces[pick(pieces.size())];
        }
        std::string subject;
        // 0 to 11 characters. The empty subject is wanted, since anchors, frontiers and empty
        // matches at the end of the string are easy to get wrong there.
        for (std::size_t k = pick(12); k > 0; --k) {
            subject += alphabet[pick(alphabet.size())];
        }
        // Drawn for every case, though the gsub branch has no use for it.
        const char* init = inits[pick(std::size(inits))];
        std::string call;
        // Each branch passes the function itself to probe(), with S and P as the names of the
        // chunk's locals. With S = "aab", P = "a*b" and a start of -1, string.match begins at the
        // last character, where "a*" matches nothing, and the result is "ok string:b".
        switch (pick(4)) {
            case 0:
                // The last argument asks for a plain search in one of four finds. The pattern is
                // then ordinary text, so even a broken one such as "[" must be searched for
                // without an error.
                call = std::string("probe(string.find, S, P, ") + init + ", " +
                       (pick(4) == 0 ? "true" : "false") + ")";
                break;
            case 1:
                call = std::string("probe(string.match, S, P, ") + init + ")";
                break;
            case 2:
                // gm() joins the steps of the iteration into one string and gives up after 100. A
                // subject of 11 characters allows at most 12 matches, so that bound cuts nothing
                // off here.
                call = std::string("probe(gm, S, P, ") + init + ")";
                break;
            default:
                // gsub returns the new string and the number of replacements, and both are
                // compared. With S = "aab", P = "a", the replacement "'<%0>'" and a limit of 1,
                // the result is "ok string:<a>ab number:1".
                call = std::string("probe(string.gsub, S, P, ") +
                       replacements[pick(std::size(replacements))] + ", " +
                       limits[pick(std::size(limits))] + ")";
        }
        // The three dots receive the two values that eval pushes, subject first and pattern
        // second, so the order here and there must stay the same.
        std::string chunk = "local S, P = ...; return " + call;
        // Subject and pattern are passed as values: no quoting to get wrong.
        const auto eval = [&chunk, &subject, &pattern](lua_State* L) {
            luaL_loadstring(L, chunk.c_str());
            // Pushed with their lengths above the compiled chunk, where lua_pcall expects its two
            // arguments. The call removes all three and leaves exactly one value, the text from
            // probe() or an error message.
            lua_pushlstring(L, subject.data(), subject.size());
            lua_pushlstring(L, pattern.data(), pattern.size());
            // An error raised by the pattern function does not show up here, because probe() has
            // already caught it and returned it as text beginning with "error". The prefix marks a
            // failure outside that call, so it cannot be mistaken for an ordinary result.
            std::string result = lua_pcall(L, 2, 1, 0) == LUA_OK ? "" : "chunk failed: ";
            // Appending a C string stops at the first zero byte. None of the subjects, pieces or
            // replacements contains one, so nothing is lost; cases with zero bytes would need the
            // length, as the fixture's Eval takes it. The text belongs to the Lua value on the
            // stack, so it has to be copied before the stack is cleared.
            result += lua_tostring(L, -1);
            // Empties the stack, so that the same two interpreters can serve all 600 rounds
            // without leftovers piling up.
            lua_settop(L, 0);
            return result;
        };
        // The chunk names only S and P, so the message adds their contents; together with the call
        // they are enough to repeat the case by hand. A mismatch does not end the loop, and the
        // draws that follow stay the same.
        EXPECT_EQ(eval(ours_), eval(stock_))
            << call << " with S = '" << subject << "', P = '" << pattern << "'";
        // Counted by hand, since these cases do not go through ExpectSame.
        ++compared_;
    }
    // The fixture is new for this test, so the count starts at 0 and reaches 600, mismatches
    // included.
    std::printf("random cases compared: %d\n", compared_);
}

}  // namespace
}  // namespace vantrel::sim
