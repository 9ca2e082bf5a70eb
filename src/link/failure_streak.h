// A failure that repeats on every pass of the link (a send to an address
// that is being typed, say) is logged once, not a thousand times a second.
#pragma once

#include <cstdint>
#include <utility>

namespace vantrel {

class FailureStreak {
  public:
    // True for the first failure of a streak: the one to log.
    bool Failed() { return ++count_ == 1; }
    // Ends the streak; returns how many failures it had (0: none).
    std::uint64_t Recovered() { return std::exchange(count_, 0); }
    std::uint64_t Count() const { return count_; }

  private:
    std::uint64_t count_ = 0;
};

}  // namespace vantrel
