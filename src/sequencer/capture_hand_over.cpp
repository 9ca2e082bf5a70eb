#include "sequencer/capture_hand_over.h"

#include <algorithm>

#include "registers/register_map.h"

namespace vantrel {

CaptureHandOver::CaptureHandOver() : ch1_(reg::kWaveBufferSamples), ch2_(reg::kWaveBufferSamples) {}

// Each side stores its flag, then reads the other's (sequentially
// consistent): at least one sees the other, so a release is never missed.
bool CaptureHandOver::AwaitRelease() {
    awaited_.store(true);
    return ready_.load();
}

void CaptureHandOver::ClearWaveReady() {
    ready_.store(false);
    if (awaited_.exchange(false)) {
        if (Wakeup* wakeup = wakeup_.load(std::memory_order_acquire)) {
            wakeup->Signal();
        }
    }
}

void CaptureHandOver::Publish(scope::WaveBuffers& waves, int depth) {
    // Both sides are allocated at full size, so a swap keeps every index valid.
    ch1_.swap(waves.WaveBufferCH1);
    ch2_.swap(waves.WaveBufferCH2);
    depth_ = depth;
    ready_.store(true, std::memory_order_release);
}

void CaptureHandOver::Publish(const std::vector<float>& ch1, const std::vector<float>& ch2,
                              int depth) {
    const auto n = static_cast<std::size_t>(std::clamp(depth, 0, reg::kWaveBufferSamples));
    std::copy_n(ch1.begin(), n, ch1_.begin());
    std::copy_n(ch2.begin(), n, ch2_.begin());
    depth_ = depth;
    ready_.store(true, std::memory_order_release);
}

}  // namespace vantrel
