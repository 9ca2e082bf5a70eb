#include "inputs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "frame/modbus_frame.h"
#include "registers/register_map.h"

namespace vantrel::sim {
namespace {

using namespace reg;

constexpr auto kMeasureInterval = std::chrono::milliseconds(20);

// What is wired to the inputs: the device under test on TVCC draws its
// current through a 0.1 Ω shunt; 10 kΩ NTC (B 3950) in a room at 25 °C; the
// board's own pull-ups draw 0.8 mA from TVCC.
constexpr double kShuntOhms = 0.1;
constexpr double kPullupMilliamps = 0.8;
constexpr double kNtcR25 = 10.0;
constexpr double kNtcBeta = 3950.0;
constexpr double kKelvin = 273.15;
constexpr double kAdcNoise = 1.5;  // counts, standard deviation

// CH2 is wired to the instrument's 1 kHz, 0..3.3 V test output.
const Wave kTestSquare{Wave::Shape::Square, 0.0, 3.3, 1000.0, 0.5};

double NtcKiloohms(double celsius) {
    return kNtcR25 * std::exp(kNtcBeta * (1.0 / (celsius + kKelvin) - 1.0 / (25.0 + kKelvin)));
}

double NtcCelsius(double kiloohms) {
    if (!(kiloohms > 0.0)) {
        return 150.0;  // a shorted sensor reads as the hot end of the scale
    }
    return 1.0 / (1.0 / (25.0 + kKelvin) + std::log(kiloohms / kNtcR25) / kNtcBeta) - kKelvin;
}

}  // namespace

void Inputs::PowerOn(double seconds) {
    // Scope: voltage mode, DC, widest ranges, 1 MHz, 1K samples, auto
    // trigger at 0 V on the rising edge of CH1, both channels, running.
    const std::uint16_t scope[kCaptureSettingsCount] = {0, 1,     1,  0, 0, 0, 0, 12,
                                                        0, 32767, 50, 0, 0, 1, 3, 1};
    std::copy(std::begin(scope), std::end(scope), regs_.begin() + kCaptureSettingsBlock);
    regs_[kCurrentRange] = 0;
    regs_[kCaptureTrigger] = 0;
    stale_ = true;
    TakeCapture(seconds);
}

void Inputs::MeasureIfDue(TimePoint now, double seconds) {
    if (stale_ || now - measuredAt_ >= kMeasureInterval) {
        Measure(seconds);
        measuredAt_ = now;
        stale_ = false;
    }
}

void Inputs::PutFloat(std::uint16_t reg, double value) {
    const auto halves = frame::FloatToWords(static_cast<float>(value));
    regs_[reg] = halves[0];
    regs_[reg + 1] = halves[1];
}

void Inputs::Measure(double t) {
    const int range1 = regs_[kCh1Range];
    const int range2 = regs_[kCh2Range];
    const int currentRange = regs_[kCurrentRange];
    const double tvcc = outputs_.TvccVolts();
    const double load = outputs_.LoadMilliamps();
    const double celsius = 25.0 + 0.4 * std::sin(2.0 * std::numbers::pi * t / 300.0);

    auto noisy = [this](double raw) {
        return std::clamp(raw + kAdcNoise * rng_.Gauss(), 0.0, Frontend::kAdcMax);
    };
    const double raw[9] = {
        noisy(hw_.ChannelRaw(0, range1, outputs_.DacOutput(t).Mean() + signal_.ch1OffsetVolts)),
        noisy(hw_.ChannelRaw(1, range2, kTestSquare.Mean())),
        noisy(hw_.LoadVoltRaw(tvcc - load * kShuntOhms * 1e-3)),
        noisy(hw_.LoadCurrRaw(currentRange, load)),
        noisy(hw_.TvccVoltRaw(tvcc)),
        noisy(hw_.TvccCurrRaw(tvcc > 0.0 ? load + kPullupMilliamps : 0.0)),
        noisy(hw_.NtcRaw(NtcKiloohms(celsius))),
        noisy(hw_.CpuTempRaw(36.5 + 0.5 * std::sin(t / 60.0))),
        noisy(hw_.UsbVoltRaw(5.02)),
    };
    const std::uint16_t adc[9] = {kAdcCh1,      kAdcCh2, kAdcLoadVolt, kAdcLoadCurr, kAdcTvccVolt,
                                  kAdcTvccCurr, kAdcNtc, kAdcSpare1,   kAdcSpare2};
    for (int i = 0; i < 9; ++i) {
        PutFloat(adc[i], static_cast<float>(raw[i]));
    }
    // The meters are the same raw values through the calibration table (the
    // float the ADC block carries, so both blocks agree to the last bit).
    auto reading = [&](int i) { return static_cast<double>(static_cast<float>(raw[i])); };
    const double half1 = kRangeHalfSpan[range1];
    const double half2 = kRangeHalfSpan[range2];
    const double ntc = MapForward(calib_.Input(CalibInput::NtcRes), reading(6));
    PutFloat(kMeterCh1Volt,
             std::clamp(MapForward(calib_.Channel(0, range1), reading(0)), -half1, half1));
    PutFloat(kMeterCh2Volt,
             std::clamp(MapForward(calib_.Channel(1, range2), reading(1)), -half2, half2));
    PutFloat(kMeterLoadVolt, MapForward(calib_.Input(CalibInput::LoadVolt), reading(2)));
    PutFloat(kMeterLoadCurr,
             MapForward(calib_.Input(currentRange == 0 ? CalibInput::LoadCurr120mA
                                                       : CalibInput::LoadCurr1200mA),
                        reading(3)));
    PutFloat(kMeterTvccVolt, MapForward(calib_.Input(CalibInput::TvccVolt), reading(4)));
    PutFloat(kMeterTvccCurr, MapForward(calib_.Input(CalibInput::TvccCurr), reading(5)));
    PutFloat(kMeterNtcRes, ntc);
    PutFloat(kMeterNtcTemp, NtcCelsius(ntc));
    PutFloat(kMeterSpare1, Frontend::CpuTempFromRaw(reading(7)));
    PutFloat(kMeterSpare2, Frontend::UsbVoltFromRaw(reading(8)));
}

void Inputs::TakeCapture(double seconds) {
    if (regs_[kRunFlag] == 0) {
        return;  // a stopped scope keeps its last capture
    }
    CaptureSetup s;
    const bool currentMode = regs_[kMeasureMode] == 1;
    for (int ch = 0; ch < 2; ++ch) {
        ChannelSetup& c = s.channel[ch];
        c.enabled = (regs_[kChannelEnable] & (1U << ch)) != 0;
        if (ch == 0 && currentMode) {
            // High-side current: CH1 shows the load current in mA.
            const int range = regs_[kCurrentRange];
            const PointSet points =
                calib_.Input(range == 0 ? CalibInput::LoadCurr120mA : CalibInput::LoadCurr1200mA);
            const double limit = range == 0 ? 150.0 : 1500.0;
            const double current = outputs_.LoadMilliamps();
            c.input = Wave::Constant(current);
            c.gain = 0.0;
            c.offset = MapForward(points, hw_.LoadCurrRaw(range, current));
            c.clipLow = -limit;
            c.clipHigh = limit;
            c.noise = 0.002 * limit;
            continue;
        }
        const int range = regs_[ch == 0 ? kCh1Range : kCh2Range];
        const PointSet points = calib_.Channel(ch, range);
        const double half = kRangeHalfSpan[range];
        // Front-end and calibration are both linear: two points define them.
        const double step = 0.5 * NominalFullScale(range);
        const double zero = MapForward(points, hw_.ChannelRaw(ch, range, 0.0));
        c.input = ch == 0 ? outputs_.DacOutput(seconds) : kTestSquare;
        c.offset = zero;
        c.gain = (MapForward(points, hw_.ChannelRaw(ch, range, step)) - zero) / step;
        if (ch == 0) {
            c.offset += c.gain * signal_.ch1OffsetVolts;
        }
        c.clipLow = -half;
        c.clipHigh = half;
        c.noise = signal_.noiseVolts >= 0.0 ? signal_.noiseVolts : 0.0015 * half;
        c.acCoupled = regs_[ch == 0 ? kCh1Coupling : kCh2Coupling] == 0;
    }
    s.sampleRate = kSampleRates[regs_[kSampleRate]];
    s.depth = kSampleDepths[regs_[kSampleDepth]];
    s.triggerChannel = regs_[kTriggerChannel];
    s.risingEdge = regs_[kTriggerEdge] == 1;
    const ChannelSetup& trig = s.channel[s.triggerChannel];
    s.triggerLevel = trig.clipLow + (trig.clipHigh - trig.clipLow) * regs_[kTriggerLevel] / 65535.0;
    s.triggerPercent = regs_[kTriggerPosition];
    s.mode = static_cast<TriggerMode>(regs_[kTriggerMode]);
    s.now = seconds;
    if (capture_.Capture(s, rng_) && s.mode == TriggerMode::Single) {
        regs_[kRunFlag] = 0;
    }
}

}  // namespace vantrel::sim
