// LinkUnit's capture for a check: taken by the window on the main thread,
// where the captures are switched on and shown, and waited for here.
#include <chrono>

#include "station/link_unit.h"
#include "station/unit_registers.h"

namespace vantrel::station {

std::string LinkUnit::Capture(int channel, CaptureValues& values) {
    if (captureTaker_ == nullptr) {
        return "this window takes no captures for a plan";
    }
    std::uint64_t asked = 0;
    {
        const std::lock_guard lock(mutex_);
        asked = ++captureAsked_;
        captureTaken_.reset();
    }
    captureTaker_->Take(kCaptureDepthIndex, kCaptureRateIndex,
                        [this, asked](const TakenCapture& taken) {
                            {
                                const std::lock_guard lock(mutex_);
                                // One given up comes too late to count.
                                if (asked == captureAsked_) {
                                    captureTaken_ = taken;
                                }
                            }
                            changed_.notify_all();
                        });
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(answerMs_),
                      [&] { return captureTaken_ || stopWaiting_ || portLost_; });
    if (!captureTaken_) {
        const bool lost = portLost_;
        const bool stopped = stopWaiting_;
        // Whatever it was doing, this capture no longer counts.
        ++captureAsked_;
        lock.unlock();
        captureTaker_->Cancel();
        return lost      ? "capturing: 串口已断开"
               : stopped ? "capturing: " + StoppedText()
                         : "no capture in time";
    }
    if (!captureTaken_->why.empty()) {
        return captureTaken_->why;
    }
    values =
        CaptureValuesFrom(channel == 1 ? captureTaken_->values.ch1 : captureTaken_->values.ch2);
    return {};
}

}  // namespace vantrel::station
