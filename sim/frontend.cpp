#include "frontend.h"

#include <algorithm>
#include <cmath>

#include "analog.h"
#include "rng.h"

namespace vantrel::sim {
namespace {

// Oscilloscope inputs: mid-scale at 0 V, 28000 counts for the nominal full
// scale of the range (the front-end gain doubles with every range step).
constexpr double kChannelMid = 32768.0;
constexpr double kChannelCounts = 28000.0;

// Apply a tolerance: `spanRaw` is the raw span over the input's full scale.
Linear Deviate(Linear nominal, double spanRaw, Rng& rng) {
    const double gainError = (rng.Uniform() * 2.0 - 1.0) * 0.004;
    const double offsetError = (rng.Uniform() * 2.0 - 1.0) * 0.001 * spanRaw;
    return Linear{nominal.offset + offsetError, nominal.gain * (1.0 + gainError)};
}

}  // namespace

Frontend Frontend::Nominal() {
    Frontend f;
    for (int ch = 0; ch < 2; ++ch) {
        for (int r = 0; r < 8; ++r) {
            f.channel_[ch][r] = Linear{kChannelMid, kChannelCounts / NominalFullScale(r)};
        }
    }
    f.loadVolt_ = Linear{1000.0, 2000.0};   // 0..30 V
    f.loadCurr_[0] = Linear{500.0, 450.0};  // 0..120 mA range
    f.loadCurr_[1] = Linear{500.0, 45.0};   // 0..1200 mA range
    f.tvccVolt_ = Linear{200.0, 10000.0};   // 0..6 V
    f.tvccCurr_ = Linear{300.0, 200.0};     // 0..300 mA
    f.ntc_ = Linear{100.0, 500.0};          // current-source excitation, 0..130 kΩ
    f.cpuTemp_ = Linear{12000.0, 250.0};
    f.usbVolt_ = Linear{0.0, 10000.0};
    f.dacVolt_ = Linear{-2048.0 * 6.0, 6.0};  // ±12.288 V in 4096 codes
    f.dacCurr_ = Linear{0.0, 5.5};            // 0..22.5 mA
    f.tvccSet_ = Linear{5.7, -0.035};         // digital pot in the regulator's feedback
    return f;
}

Frontend Frontend::ForUnit(std::uint64_t unitSeed) {
    Frontend f = Nominal();
    Rng rng(MixBits(unitSeed, 0x616E616C6F67ULL));
    for (auto& channel : f.channel_) {
        for (auto& range : channel) {
            range = Deviate(range, kChannelCounts, rng);
        }
    }
    f.loadVolt_ = Deviate(f.loadVolt_, 60000.0, rng);
    f.loadCurr_[0] = Deviate(f.loadCurr_[0], 54000.0, rng);
    f.loadCurr_[1] = Deviate(f.loadCurr_[1], 54000.0, rng);
    f.tvccVolt_ = Deviate(f.tvccVolt_, 57000.0, rng);
    f.tvccCurr_ = Deviate(f.tvccCurr_, 60000.0, rng);
    f.ntc_ = Deviate(f.ntc_, 65000.0, rng);
    f.dacVolt_ = Deviate(f.dacVolt_, 24000.0, rng);
    f.dacCurr_ = Deviate(f.dacCurr_, 22000.0, rng);
    f.tvccSet_ = Deviate(f.tvccSet_, 4.4, rng);
    return f;
}

double Frontend::ChannelRaw(int channel, int range, double volts) const {
    return Clip(channel_[std::clamp(channel, 0, 1)][std::clamp(range, 0, 7)].Apply(volts));
}

double Frontend::LoadCurrRaw(int currentRange, double milliamps) const {
    return Clip(loadCurr_[std::clamp(currentRange, 0, 1)].Apply(milliamps));
}

double Frontend::Clip(double raw) {
    return std::clamp(raw, 0.0, kAdcMax);
}

}  // namespace vantrel::sim
