// Captures shown per second while automatic refresh runs: the captures of
// the last second counted, over the time refresh has run when that is less.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantrel::scope {

class CaptureRate {
  public:
    static constexpr std::int64_t kWindowMs = 1000;

    // Refresh went on at `nowMs`: the count starts afresh.
    void Start(std::int64_t nowMs);
    // A capture was shown at `nowMs`.
    void Shown(std::int64_t nowMs);
    // Captures per second at `nowMs`; 0 before the first capture.
    double PerSecond(std::int64_t nowMs) const;

  private:
    // Far more than any screen shows in a second: an older time falls out
    // only once it has left the window anyway.
    static constexpr std::size_t kSlots = 512;
    std::array<std::int64_t, kSlots> shownMs_{};
    std::size_t next_ = 0;
    std::size_t count_ = 0;
    std::int64_t startMs_ = 0;
};

}  // namespace vantrel::scope
