// The oscilloscope's acquisition: given what is at both inputs and how the
// capture is set up, it fills the two sample memories in wire format (big-
// endian floats), so that a wave-block read is a plain copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analog.h"
#include "rng.h"

namespace vantrel::sim {

struct ChannelSetup {
    Wave input;  // physical signal at the input
    // Displayed value = offset + gain * physical value (front-end and
    // calibration together).
    double gain = 1.0;
    double offset = 0.0;
    double clipLow = -1.0;  // the selected range, in displayed units
    double clipHigh = 1.0;
    double noise = 0.0;  // standard deviation, displayed units
    bool acCoupled = false;
    bool enabled = true;

    double Display(double physical) const;
};

enum class TriggerMode { Auto = 0, Normal = 1, Single = 2 };

struct CaptureSetup {
    std::array<ChannelSetup, 2> channel;
    double sampleRate = 1e6;
    int depth = 1024;
    int triggerChannel = 0;
    bool risingEdge = true;
    double triggerLevel = 0.0;  // displayed units of the trigger channel
    int triggerPercent = 50;    // share of the capture before the trigger
    TriggerMode mode = TriggerMode::Auto;
    double now = 0.0;  // seconds of instrument time when the capture starts
};

class CaptureEngine {
  public:
    static constexpr int kMaxSamples = 262144;

    // With `stamp`, every sample of a capture carries its capture number.
    explicit CaptureEngine(bool stamp = false);

    // The low 8 bits of the number of the capture a stamped sample belongs
    // to (the first capture is 1). The stamp takes the lowest 8 bits of the
    // float's mantissa, a change of less than 2^-15 of the value, so a test
    // can tell whether every sample it was shown comes from one capture.
    static std::uint8_t StampOf(float sample);

    // Takes a capture; false when no trigger came and the mode waits for one
    // (normal or single), in which case the memories keep the last capture.
    bool Capture(const CaptureSetup& setup, Rng& rng);

    // Wire-format bytes of a channel from sample `first`; samples beyond the
    // last capture's depth are zero.
    const std::uint8_t* Bytes(int channel, int first) const {
        return memory_[channel].data() + 4 * static_cast<std::size_t>(first);
    }

  private:
    std::array<std::vector<std::uint8_t>, 2> memory_;
    std::array<int, 2> filled_{0, 0};
    bool stamp_ = false;
    std::uint32_t captures_ = 0;
};

}  // namespace vantrel::sim
