#include "link/clock.h"

#include <chrono>

namespace vantrel {

Tick SteadyClock::TickNow() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<Tick>(ms.count());
}

}  // namespace vantrel
