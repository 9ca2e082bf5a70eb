/*
 * Schedules frames on a microsecond clock, with the lowest int64 as due time until the first
 * capture is shown.
 */
#include "scope/frame_pacer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::scope {
namespace {

constexpr double kDefaultFramesPerSecond = 60;

}  // namespace

FramePacer::FramePacer(double framesPerSecond)
    : intervalUs_(
          std::llround(1e6 / (framesPerSecond > 0 ? framesPerSecond : kDefaultFramesPerSecond))),
      dueUs_(std::numeric_limits<std::int64_t>::min()) {}

int FramePacer::WaitMs(std::int64_t nowUs) const {
    if (nowUs >= dueUs_) {
        return 0;
    }
    // Rounds up: 1 µs left waits 1 ms.
    return static_cast<int>((dueUs_ - nowUs + 999) / 1000);
}

void FramePacer::Shown(std::int64_t nowUs) {
    if (dueUs_ == std::numeric_limits<std::int64_t>::min()) {
        dueUs_ = nowUs + intervalUs_;
        return;
    }
    // With an interval of 16667, a capture 10000 late makes the next due 8333 after it, not 6667.
    dueUs_ = std::max(dueUs_ + intervalUs_, nowUs + intervalUs_ / 2);
}

}  // namespace vantrel::scope
