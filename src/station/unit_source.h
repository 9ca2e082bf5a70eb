// Where a station gets its units, one after another as they are connected:
// the command line's port that waits for the next unit, the window's link, a
// fake in the tests.
#pragma once

#include <atomic>

#include "station/unit.h"

namespace vantrel::station {

class UnitSource {
  public:
    virtual ~UnitSource() = default;
    // Blocks until the next unit is there and returns it, valid until the
    // next call; null when `stop` was set first. Called on the thread that
    // runs the plan.
    virtual Unit* Next(const std::atomic<bool>& stop) = 0;
    // `stop` has been set: a Next that waits looks at it now. Any thread.
    virtual void StopWaiting() = 0;
};

}  // namespace vantrel::station
