// Lua's pattern language over bytes, as a backtracking matcher that counts
// its steps. Every kCheckInterval steps it asks its watch whether to stop,
// so a pattern that backtracks for hours ends when its caller says so, and
// its recursion is bounded so that no pattern can exhaust the C stack.
// It raises no Lua error itself: failures are thrown as PatternFailure and
// the Lua bindings turn them into errors once no C++ frame is left to skip.
#pragma once

#include <cstddef>
#include <string_view>

namespace vantrel::sim {

// Asked from time to time during a long match; true stops it.
struct StepWatch {
    void* context = nullptr;
    bool (*expired)(void* context) = nullptr;
};

struct PatternFailure {
    enum class Kind {
        EndsWithPercent,      // malformed pattern (ends with '%')
        MissingBracket,       // malformed pattern (missing ']')
        MissingBalanceArgs,   // malformed pattern (missing arguments to '%b')
        MissingFrontierSet,   // missing '[' after '%f' in pattern
        InvalidCaptureIndex,  // invalid capture index %<index>
        InvalidPatternCapture,
        TooManyCaptures,
        TooComplex,
        Stopped,  // the watch said so
    };
    Kind kind;
    int index = 0;  // for InvalidCaptureIndex
};

class PatternMatcher {
  public:
    static constexpr int kMaxCaptures = 32;
    // Nesting of repetitions and captures the matcher follows before it
    // gives up with "pattern too complex".
    static constexpr int kMaxDepth = 200;
    static constexpr unsigned kCheckInterval = 4096;
    static constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);

    struct Capture {
        std::size_t start = 0;
        // A length, or one of these two.
        static constexpr std::ptrdiff_t kOpen = -1;
        static constexpr std::ptrdiff_t kPosition = -2;
        std::ptrdiff_t length = kOpen;
    };

    PatternMatcher(std::string_view subject, std::string_view pattern, StepWatch watch)
        : subject_(subject), pattern_(pattern), watch_(watch) {}

    // Matches the pattern from byte `patternFrom` on (past a leading '^' the
    // caller took as an anchor) at subject offset `at`. Returns the end
    // offset of the match or kNoMatch; the captures are those of this match.
    std::size_t MatchAt(std::size_t at, std::size_t patternFrom);

    int CaptureCount() const { return level_; }
    const Capture& CaptureAt(int i) const { return captures_[i]; }

    // The first occurrence of `needle` in the subject at or after `from`,
    // with no pattern characters; kNoMatch when there is none.
    std::size_t FindPlain(std::string_view needle, std::size_t from);

  private:
    using Pos = const char*;

    Pos Match(Pos s, Pos p);
    Pos ClassEnd(Pos p) const;
    bool SingleMatch(Pos s, Pos p, Pos ep) const;
    Pos MaxExpand(Pos s, Pos p, Pos ep);
    Pos MinExpand(Pos s, Pos p, Pos ep);
    Pos StartCapture(Pos s, Pos p, std::ptrdiff_t what);
    Pos EndCapture(Pos s, Pos p);
    Pos MatchBalance(Pos s, Pos p);
    Pos MatchBackReference(Pos s, unsigned char digit);
    // Counts `cost` steps and asks the watch at every interval.
    void Step(unsigned cost = 1);
    unsigned char PatternAt(Pos p) const;
    unsigned char SubjectAt(Pos s) const;

    Pos SubjectBegin() const { return subject_.data(); }
    Pos SubjectEnd() const { return subject_.data() + subject_.size(); }
    Pos PatternEnd() const { return pattern_.data() + pattern_.size(); }

    std::string_view subject_;
    std::string_view pattern_;
    StepWatch watch_;
    unsigned long long steps_ = 0;
    unsigned long long nextCheck_ = kCheckInterval;
    int depth_ = 0;
    int level_ = 0;
    Capture captures_[kMaxCaptures];
};

}  // namespace vantrel::sim
