#include "lua_pattern_matcher.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vantrel::sim {
namespace {

constexpr char kEscape = '%';

using Kind = PatternFailure::Kind;

// Whether `c` is in the class of the lower-case letter `letter`, one of
// kClassLetters. The C library's character tables decide, as they do for
// the stock string library.
constexpr const char* kClassLetters = "acdglpsuwxz";
bool InClass(int letter, unsigned char c) {
    switch (letter) {
        case 'a':
            return std::isalpha(c) != 0;
        case 'c':
            return std::iscntrl(c) != 0;
        case 'd':
            return std::isdigit(c) != 0;
        case 'g':
            return std::isgraph(c) != 0;
        case 'l':
            return std::islower(c) != 0;
        case 'p':
            return std::ispunct(c) != 0;
        case 's':
            return std::isspace(c) != 0;
        case 'u':
            return std::isupper(c) != 0;
        case 'w':
            return std::isalnum(c) != 0;
        case 'x':
            return std::isxdigit(c) != 0;
        default:  // 'z', older scripts' way to write "\0"
            return c == '\0';
    }
}

// `%cl` against one byte: a class, its complement in upper case, or any
// other byte standing for itself.
bool MatchClass(unsigned char c, unsigned char cl) {
    const int letter = std::tolower(cl);
    if (letter == 0 || std::strchr(kClassLetters, letter) == nullptr) {
        return cl == c;
    }
    const bool in = InClass(letter, c);
    return std::isupper(cl) != 0 ? !in : in;
}

// A set `[...]` from `p` (its '[') to `last` (its ']').
bool MatchSet(unsigned char c, const char* p, const char* last) {
    bool inSet = true;
    if (p[1] == '^') {
        inSet = false;
        ++p;
    }
    while (++p < last) {
        if (*p == kEscape) {
            ++p;
            if (MatchClass(c, static_cast<unsigned char>(*p))) {
                return inSet;
            }
        } else if (p[1] == '-' && p + 2 < last) {
            p += 2;
            if (static_cast<unsigned char>(p[-2]) <= c && c <= static_cast<unsigned char>(*p)) {
                return inSet;
            }
        } else if (static_cast<unsigned char>(*p) == c) {
            return inSet;
        }
    }
    return !inSet;
}

}  // namespace

// Past the end of the pattern or subject reads as a zero byte, which is
// what the pattern language's rules for a pattern that stops short assume.
unsigned char PatternMatcher::PatternAt(Pos p) const {
    return p < PatternEnd() ? static_cast<unsigned char>(*p) : '\0';
}

unsigned char PatternMatcher::SubjectAt(Pos s) const {
    return s < SubjectEnd() ? static_cast<unsigned char>(*s) : '\0';
}

void PatternMatcher::Step(unsigned cost) {
    steps_ += cost;
    if (steps_ < nextCheck_) {
        return;
    }
    nextCheck_ = steps_ + kCheckInterval;
    if (watch_.expired != nullptr && watch_.expired(watch_.context)) {
        throw PatternFailure{Kind::Stopped};
    }
}

std::size_t PatternMatcher::MatchAt(std::size_t at, std::size_t patternFrom) {
    // Each attempt counts, so that a search over many start positions is
    // stopped in time even where the pattern fails, or matches, at once.
    Step();
    level_ = 0;
    depth_ = 0;
    const Pos end = Match(SubjectBegin() + at, pattern_.data() + patternFrom);
    return end == nullptr ? kNoMatch : static_cast<std::size_t>(end - SubjectBegin());
}

std::size_t PatternMatcher::FindPlain(std::string_view needle, std::size_t from) {
    if (needle.empty()) {
        return from;
    }
    if (needle.size() > subject_.size() - from) {
        return kNoMatch;
    }
    // Each candidate costs a comparison as long as the needle; count it so.
    const unsigned cost =
        1 + static_cast<unsigned>(std::min<std::size_t>(needle.size() / 64, 1U << 20));
    Pos s = SubjectBegin() + from;
    const Pos lastStart = SubjectEnd() - needle.size();
    while (s <= lastStart) {
        const void* hit = std::memchr(s, needle[0], static_cast<std::size_t>(lastStart - s) + 1);
        if (hit == nullptr) {
            break;
        }
        s = static_cast<Pos>(hit);
        Step(cost);
        if (std::memcmp(s + 1, needle.data() + 1, needle.size() - 1) == 0) {
            return static_cast<std::size_t>(s - SubjectBegin());
        }
        ++s;
    }
    return kNoMatch;
}

// The end of the single-character class starting at `p`.
PatternMatcher::Pos PatternMatcher::ClassEnd(Pos p) const {
    const Pos end = PatternEnd();
    switch (*p++) {
        case kEscape:
            if (p == end) {
                throw PatternFailure{Kind::EndsWithPercent};
            }
            return p + 1;
        case '[':
            if (PatternAt(p) == '^') {
                ++p;
            }
            // The first byte of a set is a member even when it is ']'.
            do {
                if (p == end) {
                    throw PatternFailure{Kind::MissingBracket};
                }
                if (*p++ == kEscape && p < end) {
                    ++p;
                }
            } while (PatternAt(p) != ']');
            return p + 1;
        default:
            return p;
    }
}

bool PatternMatcher::SingleMatch(Pos s, Pos p, Pos ep) const {
    if (s >= SubjectEnd()) {
        return false;
    }
    const auto c = static_cast<unsigned char>(*s);
    switch (*p) {
        case '.':
            return true;
        case kEscape:
            return MatchClass(c, static_cast<unsigned char>(p[1]));
        case '[':
            return MatchSet(c, p, ep - 1);
        default:
            return static_cast<unsigned char>(*p) == c;
    }
}

PatternMatcher::Pos PatternMatcher::MaxExpand(Pos s, Pos p, Pos ep) {
    std::ptrdiff_t count = 0;
    while (SingleMatch(s + count, p, ep)) {
        Step();
        ++count;
    }
    // Longest first, giving back one byte at a time.
    for (; count >= 0; --count) {
        if (const Pos end = Match(s + count, ep + 1)) {
            return end;
        }
    }
    return nullptr;
}

PatternMatcher::Pos PatternMatcher::MinExpand(Pos s, Pos p, Pos ep) {
    for (;;) {
        if (const Pos end = Match(s, ep + 1)) {
            return end;
        }
        if (!SingleMatch(s, p, ep)) {
            return nullptr;
        }
        ++s;
    }
}

PatternMatcher::Pos PatternMatcher::StartCapture(Pos s, Pos p, std::ptrdiff_t what) {
    if (level_ >= kMaxCaptures) {
        throw PatternFailure{Kind::TooManyCaptures};
    }
    captures_[level_].start = static_cast<std::size_t>(s - SubjectBegin());
    captures_[level_].length = what;
    ++level_;
    const Pos end = Match(s, p);
    if (end == nullptr) {
        --level_;
    }
    return end;
}

PatternMatcher::Pos PatternMatcher::EndCapture(Pos s, Pos p) {
    int open = level_ - 1;
    while (open >= 0 && captures_[open].length != Capture::kOpen) {
        --open;
    }
    if (open < 0) {
        throw PatternFailure{Kind::InvalidPatternCapture};
    }
    Capture& capture = captures_[open];
    capture.length = (s - SubjectBegin()) - static_cast<std::ptrdiff_t>(capture.start);
    const Pos end = Match(s, p);
    if (end == nullptr) {
        capture.length = Capture::kOpen;
    }
    return end;
}

PatternMatcher::Pos PatternMatcher::MatchBalance(Pos s, Pos p) {
    if (p + 1 >= PatternEnd()) {
        throw PatternFailure{Kind::MissingBalanceArgs};
    }
    if (s >= SubjectEnd() || *s != *p) {
        return nullptr;
    }
    const char open = p[0];
    const char close = p[1];
    int depth = 1;
    while (++s < SubjectEnd()) {
        Step();
        if (*s == close) {
            if (--depth == 0) {
                return s + 1;
            }
        } else if (*s == open) {
            ++depth;
        }
    }
    return nullptr;
}

PatternMatcher::Pos PatternMatcher::MatchBackReference(Pos s, unsigned char digit) {
    const int i = digit - '1';
    if (i < 0 || i >= level_ || captures_[i].length == Capture::kOpen) {
        throw PatternFailure{Kind::InvalidCaptureIndex, i + 1};
    }
    // A position capture has no text and matches nothing.
    const std::ptrdiff_t length = captures_[i].length;
    if (length < 0 || SubjectEnd() - s < length) {
        return nullptr;
    }
    Step(1 + static_cast<unsigned>(length / 64));
    if (std::memcmp(SubjectBegin() + captures_[i].start, s, static_cast<std::size_t>(length)) !=
        0) {
        return nullptr;
    }
    return s + length;
}

// One item of the pattern at a time; items that need no backtracking loop
// here, the others recurse, and that recursion is what kMaxDepth bounds.
PatternMatcher::Pos PatternMatcher::Match(Pos s, Pos p) {
    if (depth_ == kMaxDepth) {
        throw PatternFailure{Kind::TooComplex};
    }
    ++depth_;
    const Pos end = PatternEnd();
    while (s != nullptr && p != end) {
        Step();
        if (*p == '(') {
            s = PatternAt(p + 1) == ')' ? StartCapture(s, p + 2, Capture::kPosition)
                                        : StartCapture(s, p + 1, Capture::kOpen);
            break;
        }
        if (*p == ')') {
            s = EndCapture(s, p + 1);
            break;
        }
        if (*p == '$' && p + 1 == end) {
            s = s == SubjectEnd() ? s : nullptr;
            break;
        }
        if (*p == kEscape) {
            const unsigned char what = PatternAt(p + 1);
            if (what == 'b') {
                s = MatchBalance(s, p + 2);
                p += 4;
                continue;
            }
            if (what == 'f') {
                p += 2;
                if (PatternAt(p) != '[') {
                    throw PatternFailure{Kind::MissingFrontierSet};
                }
                const Pos ep = ClassEnd(p);
                const unsigned char previous = s == SubjectBegin() ? '\0' : SubjectAt(s - 1);
                if (MatchSet(previous, p, ep - 1) || !MatchSet(SubjectAt(s), p, ep - 1)) {
                    s = nullptr;
                }
                p = ep;
                continue;
            }
            if (std::isdigit(what) != 0) {
                s = MatchBackReference(s, what);
                p += 2;
                continue;
            }
        }
        // A single-character class, maybe with a repetition after it.
        const Pos ep = ClassEnd(p);
        const unsigned char suffix = PatternAt(ep);
        if (!SingleMatch(s, p, ep)) {
            if (suffix == '*' || suffix == '?' || suffix == '-') {
                p = ep + 1;  // zero repetitions will do
                continue;
            }
            s = nullptr;
            break;
        }
        if (suffix == '?') {
            if (const Pos rest = Match(s + 1, ep + 1)) {
                s = rest;
                break;
            }
            p = ep + 1;
            continue;
        }
        if (suffix == '+' || suffix == '*') {
            s = MaxExpand(suffix == '+' ? s + 1 : s, p, ep);
            break;
        }
        if (suffix == '-') {
            s = MinExpand(s, p, ep);
            break;
        }
        ++s;
        p = ep;
    }
    --depth_;
    return s;
}

}  // namespace vantrel::sim
