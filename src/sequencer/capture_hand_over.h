// A finished capture, passed from the communication thread to its reader.
#pragma once

#include <atomic>
#include <vector>

#include "scope/wave_buffers.h"
#include "transport/wakeup.h"

namespace vantrel {

// A finished capture, handed from the sequencer to whoever shows it.
// The sequencer hands a capture in and raises WaveReady; the consumer reads
// Ch1()/Ch2() only while WaveReady is set and clears it when done; the
// sequencer does not fetch again until then. Clearing it wakes a link that
// waits for it.
class CaptureHandOver {
  public:
    CaptureHandOver();
    bool WaveReady() const { return ready_.load(std::memory_order_acquire); }
    void ClearWaveReady();
    const std::vector<float>& Ch1() const { return ch1_; }
    const std::vector<float>& Ch2() const { return ch2_; }
    // Samples per channel of the capture (the depth when it was fetched).
    int Depth() const { return depth_; }

    // Captures the link fetched and threw away, unshown: one of their
    // requests went unanswered in time or a reply came out of turn.
    unsigned Discarded() const { return discarded_.load(std::memory_order_relaxed); }

    // Communication thread only, while WaveReady is clear. The capture in
    // `waves` changes places with the buffers the consumer gave back, which
    // the link fills next: nothing is copied.
    void Publish(scope::WaveBuffers& waves, int depth);
    // The same with a copy, for a capture the link does not own.
    void Publish(const std::vector<float>& ch1, const std::vector<float>& ch2, int depth);
    void CountDiscarded() { discarded_.fetch_add(1, std::memory_order_relaxed); }
    // The link that waits for ClearWaveReady; null for none.
    void SetWakeup(Wakeup* wakeup) { wakeup_.store(wakeup, std::memory_order_release); }
    // Before the link waits for the capture to be given back: true when it
    // still is not, and then ClearWaveReady wakes it. A consumer that gives
    // captures back at once (on the link's own thread) costs no wake-up.
    bool AwaitRelease();

  private:
    std::atomic<bool> ready_{false};
    std::atomic<unsigned> discarded_{0};
    std::atomic<Wakeup*> wakeup_{nullptr};
    std::atomic<bool> awaited_{false};
    std::vector<float> ch1_;
    std::vector<float> ch2_;
    int depth_ = 0;
};

}  // namespace vantrel
