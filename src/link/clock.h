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

// Time from `start` to `now`. Unsigned arithmetic is modulo 2^32, so the
// plain difference is right across the wrap of the counter too; the old
// `now + (0xFFFFFFFF - start)` came out 1 ms short there.
constexpr Tick ElapsedSince(Tick start, Tick now) {
    return now - start;
}

}  // namespace vantrel
