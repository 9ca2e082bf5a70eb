/*
 * Keeps the times of shown captures in a ring and works out the rate by walking back from the
 * newest one.
 */
#include "scope/capture_rate.h"

#include <algorithm>

namespace vantrel::scope {

void CaptureRate::Start(std::int64_t nowMs) {
    startMs_ = nowMs;
    count_ = 0;
    next_ = 0;
}

void CaptureRate::Shown(std::int64_t nowMs) {
    shownMs_[next_] = nowMs;
    next_ = (next_ + 1) % kSlots;
    count_ = std::min(count_ + 1, kSlots);
}

double CaptureRate::PerSecond(std::int64_t nowMs) const {
    std::size_t inWindow = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        // next_ is the slot to fill next, so with next_ at 0 the newest time is in slot 511.
        const std::int64_t t = shownMs_[(next_ + kSlots - 1 - i) % kSlots];
        if (nowMs - t >= kWindowMs) {
            break;  // older still from here on
        }
        ++inWindow;
    }
    // Ten captures 400 ms after Start() give 25.
    const std::int64_t span = std::min(kWindowMs, nowMs - startMs_);
    return span > 0 ? static_cast<double>(inWindow) * 1000.0 / static_cast<double>(span) : 0.0;
}

}  // namespace vantrel::scope
