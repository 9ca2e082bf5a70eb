// Millisecond ticks: every time-out of the link is measured with these.
#pragma once

#include <cstdint>

namespace vantrel {

using Tick = std::uint32_t;

class Clock {
  public:
    virtual ~Clock() = default;
    // Millisecond tick count; wraps at 2^32.
    virtual Tick TickNow() const = 0;
};

// The system's monotonic clock.
class SteadyClock final : public Clock {
  public:
    Tick TickNow() const override;
};

// Time from `start` to `now`, across the wrap of the 32-bit counter the way
// the instrument's tools have always measured it.
constexpr Tick ElapsedSince(Tick start, Tick now) {
    return start <= now ? now - start : now + (0xFFFFFFFFU - start);
}

}  // namespace vantrel
