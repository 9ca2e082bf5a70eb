// Requests over the network that the instrument left unanswered in a row:
// what says "the instrument is not answering". A request counts as
// unanswered when the next one goes out (its step gave up waiting) without
// an accepted reply in between.
#pragma once

#include <cstdint>
#include <utility>

#include "link/clock.h"

namespace vantrel {

class AnswerWatch {
  public:
    // A request goes out. Returns the length of the streak when it has just
    // grown to `limit` or beyond (a report is due), else 0.
    int Sent(int limit) {
        const bool missed = std::exchange(awaiting_, true);
        if (!missed) {
            return 0;
        }
        ++misses_;
        if (misses_ < limit) {
            return 0;
        }
        reported_ = true;
        return misses_;
    }
    // The request in flight was answered. True when the streak had been
    // reported, so that its end is reported too.
    bool Answered(Tick now) {
        awaiting_ = false;
        misses_ = 0;
        lastAnswer_ = now;
        everAnswered_ = true;
        return std::exchange(reported_, false);
    }
    // Starts afresh (another transport); true when a streak had been reported.
    bool Reset() {
        awaiting_ = false;
        misses_ = 0;
        return std::exchange(reported_, false);
    }
    // Time since the last answer; -1 when there was none yet.
    std::int64_t SinceAnswer(Tick now) const {
        return everAnswered_ ? static_cast<std::int64_t>(ElapsedSince(lastAnswer_, now)) : -1;
    }

  private:
    bool awaiting_ = false;
    int misses_ = 0;
    bool reported_ = false;
    bool everAnswered_ = false;
    Tick lastAnswer_ = 0;
};

}  // namespace vantrel
