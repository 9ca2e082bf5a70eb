#include "scope/chart_height.h"

namespace vantrel::scope {

float HeightStep(float h) {
    if (h <= 1.0F) {
        return 0.1F;
    }
    if (h <= 10.0F) {
        return 1.0F;
    }
    if (h <= 100.0F) {
        return 10.0F;
    }
    if (h <= 1000.0F) {
        return 100.0F;
    }
    return 1000.0F;
}

// The half-height is single precision, so the steps below 1 drift a little:
// from 10 the smallest reached is just under 0.2, where zooming in stops.
float HeightZoomIn(float h) {
    return h > 0.2 ? h - HeightStep(h) : h;
}

float HeightZoomOut(float h) {
    return h > 0.0F ? h + HeightStep(h) : h;
}

}  // namespace vantrel::scope
