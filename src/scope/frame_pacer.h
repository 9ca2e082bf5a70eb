// When the window may show the next capture: no more often than the screen
// shows frames, so that nothing is drawn that no frame would carry, and at
// once when a capture arrives after its frame was due.
#pragma once

#include <cstdint>

namespace vantrel::scope {

class FramePacer {
  public:
    // `framesPerSecond` is the screen's refresh rate; a rate the screen does
    // not tell (0 or less) counts as 60.
    explicit FramePacer(double framesPerSecond);

    // Milliseconds from `nowUs` until a capture may be shown, 0 when now.
    int WaitMs(std::int64_t nowUs) const;
    // A capture was shown at `nowUs`. The next frame is due one interval
    // after this one was, so a late timer does not slow the pace; one that
    // is more than half an interval late starts the count anew rather than
    // showing two captures in a row to catch up.
    void Shown(std::int64_t nowUs);

    std::int64_t IntervalUs() const { return intervalUs_; }

  private:
    std::int64_t intervalUs_;
    std::int64_t dueUs_;
};

}  // namespace vantrel::scope
