// How the window's unit takes a capture for a check. The capture settings
// the link runs with are built on the main thread from the scope page's
// controls, so the plan's thread cannot switch the captures on itself: it
// asks a CaptureTaker, which sets the capture up there, takes one through
// the window's own capture path and hands its measurements back.
#pragma once

#include <functional>
#include <string>

#include "scope/measurements.h"

namespace vantrel::station {

// The captures the checks measure: 1K samples at 100 kHz, ten periods of
// 1 kHz, as the command line's station takes them.
inline constexpr int kCaptureDepthIndex = 0;
inline constexpr int kCaptureRateIndex = 9;

struct TakenCapture {
    std::string why;  // empty: taken and measured
    scope::CaptureMeasurements values;
};

class CaptureTaker {
  public:
    using Taken = std::function<void(const TakenCapture&)>;

    virtual ~CaptureTaker() = default;

    // Any thread: writes the sample depth and rate of the two list items
    // to the instrument, takes the next capture made with them, measures
    // it and calls `taken` with the result, once, on the taker's thread.
    // A capture asked for while another is under way replaces it.
    virtual void Take(int depthIndex, int rateIndex, Taken taken) = 0;
    // Any thread: gives up the capture under way, leaving the captures as
    // they were before it; its `taken` may still come if it was already on
    // its way.
    virtual void Cancel() = 0;
};

}  // namespace vantrel::station
