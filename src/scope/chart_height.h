// The height buttons of the oscilloscope chart: a manual half-height of the
// CH1 axis, changed in steps that grow with it (0.1 up to 1, 1 up to 10, ...).
#pragma once

namespace vantrel::scope {

// Step for a half-height `h`.
float HeightStep(float h);
// "高度+": one step smaller, while above 0.2.
float HeightZoomIn(float h);
// "高度-": one step larger, while above 0.
float HeightZoomOut(float h);

inline constexpr float kInitialHalfHeight = 10.0F;
inline constexpr float kInitialCentre = 0.0F;

}  // namespace vantrel::scope
