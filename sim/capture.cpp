/*
 * Fills the sample memory of both channels from their input waves, lined up on a trigger. Capture
 * works out the start time first and only then changes the memory, so a capture that finds no
 * trigger outside Auto mode leaves the earlier samples in place.
 */
#include "capture.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "frame/modbus_frame.h"

namespace vantrel::sim {
namespace {

// Replaces the lowest 8 mantissa bits with the capture number modulo 256, so capture 300 leaves
// 44. For a sample of 1.0 the change is at most about 0.00003.
float Stamped(float sample, std::uint32_t capture) {
    const auto bits = std::bit_cast<std::uint32_t>(sample);
    return std::bit_cast<float>((bits & ~0xFFU) | (capture & 0xFFU));
}

}  // namespace

double ChannelSetup::Display(double physical) const {
    // AC coupling removes the DC part, offset errors included.
    return acCoupled ? gain * (physical - input.Mean()) : offset + gain * physical;
}

CaptureEngine::CaptureEngine(bool stamp) : stamp_(stamp) {
    for (auto& m : memory_) {
        m.assign(4 * static_cast<std::size_t>(kMaxSamples), 0);
    }
}

bool CaptureEngine::Capture(const CaptureSetup& setup, Rng& rng) {
    const int depth = std::clamp(setup.depth, 0, kMaxSamples);
    const double dt = 1.0 / setup.sampleRate;
    const int pre = depth * std::clamp(setup.triggerPercent, 0, 100) / 100;

    // The comparator sees the noise-free input; the level is brought back
    // from displayed to physical units (a negative gain swaps the edges).
    const ChannelSetup& trig = setup.channel[std::clamp(setup.triggerChannel, 0, 1)];
    double start = setup.now;
    bool triggered = false;
    if (trig.enabled && trig.gain != 0.0) {
        // Undoes Display: with gain 2 and offset 1, a displayed level of 5 is 2 at the input.
        double level = (setup.triggerLevel - (trig.acCoupled ? 0.0 : trig.offset)) / trig.gain;
        if (trig.acCoupled) {
            level += trig.input.Mean();
        }
        const bool rising = setup.risingEdge == (trig.gain > 0.0);
        // Searching from now plus the pre-trigger time keeps the first sample from lying before
        // now.
        if (auto t = trig.input.NextCrossing(setup.now + pre * dt, level, rising)) {
            start = *t - pre * dt;
            triggered = true;
        }
    }
    if (!triggered && setup.mode != TriggerMode::Auto) {
        return false;
    }

    ++captures_;
    for (int ch = 0; ch < 2; ++ch) {
        const ChannelSetup& c = setup.channel[ch];
        std::uint8_t* out = memory_[ch].data();
        const int count = c.enabled ? depth : 0;
        for (int i = 0; i < count; ++i) {
            const double v = c.Display(c.input.Value(start + i * dt)) + c.noise * rng.Gauss();
            const auto sample = static_cast<float>(std::clamp(v, c.clipLow, c.clipHigh));
            frame::WriteFloatBE(stamp_ ? Stamped(sample, captures_) : sample,
                                out + 4 * static_cast<std::size_t>(i));
        }
        // Clears what a longer earlier capture left behind: after 4096 samples, a capture of 1024
        // zeroes the other 3072.
        if (filled_[ch] > count) {
            std::memset(out + 4 * static_cast<std::size_t>(count), 0,
                        4 * static_cast<std::size_t>(filled_[ch] - count));
        }
        filled_[ch] = count;
    }
    return true;
}

std::uint8_t CaptureEngine::StampOf(float sample) {
    return static_cast<std::uint8_t>(std::bit_cast<std::uint32_t>(sample));
}

}  // namespace vantrel::sim
