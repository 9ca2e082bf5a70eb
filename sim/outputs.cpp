/*
 * Turns register writes into the state of the DAC, the TVCC supply and the clock, and computes the
 * resulting signals on demand. The write handlers read the value from the shared registers, so it
 * must be stored there before they are called. DC settings pass through the calibration table to a
 * code, and the hardware model turns that code back into a voltage or current. The generator's
 * registers are read afresh by each DacOutput call, while its start time is kept apart.
 */
#include "outputs.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cmath>

#include "registers/register_map.h"

namespace vantrel::sim {
namespace {

using namespace reg;

// What hangs on the outputs: the DAC drives a 100 Ω burden in current mode;
// a 330 Ω device under test is powered from TVCC.
constexpr double kBurdenOhms = 100.0;
// In kilohms, so that volts divided by it give milliamperes.
constexpr double kLoadKiloohms = 0.33;

}  // namespace

void Outputs::PowerOn(TimePoint now) {
    std::fill(regs_.begin() + kDacRawVoltage, regs_.begin() + kTvccVoltage + 1, 0);
    dacMode_ = DacMode::Off;
    dacCode_ = 2048;
    tvccSetting_ = -1;

    // The negative level is stored as its 16-bit pattern, 60536; DacOutput casts levels back to
    // signed.
    const std::uint16_t generator[kGeneratorCount] = {
        1, 1, static_cast<std::uint16_t>(-5000), 5000, 0, 1000, 50, 0, 0, 0};
    std::copy(std::begin(generator), std::end(generator), regs_.begin() + kGeneratorBlock);

    clockBase_ = QDateTime::currentDateTime();
    // Dropping the milliseconds makes the clock's seconds change at whole seconds after `now`.
    clockBase_.setTime(
        QTime(clockBase_.time().hour(), clockBase_.time().minute(), clockBase_.time().second()));
    clockSetAt_ = now;
}

int Outputs::DacCodeFor(double value, bool current) const {
    const PointSet points = current ? calib_.DacCurrent() : calib_.DacVoltage();
    const double code = MapInverse(points, value);
    // A table that yields no finite code gives 0, because neither clamp nor lround can make a
    // usable integer of NaN.
    if (!std::isfinite(code)) {
        return 0;
    }
    return static_cast<int>(std::lround(std::clamp(code, 0.0, double{Frontend::kDacMaxCode})));
}

// Raw registers set the code directly, while the others go through the calibration. DC voltage is
// signed (0xFC18 is -1000 mV), DC current unsigned. The DAC cases clear the run flag at the end,
// so a later write to the generator block does not restart the waveform by itself.
void Outputs::DacOrTvccWritten(std::uint16_t reg) {
    const std::uint16_t value = regs_[reg];
    switch (reg) {
        case kDacRawVoltage:
            dacMode_ = DacMode::RawVoltage;
            dacCode_ = value;
            break;
        case kDcVoltage:
            dacMode_ = DacMode::DcVoltage;
            dacCode_ = DacCodeFor(static_cast<std::int16_t>(value), false);
            break;
        case kDacRawCurrent:
            dacMode_ = DacMode::RawCurrent;
            dacCode_ = value;
            break;
        case kDcCurrent:
            dacMode_ = DacMode::DcCurrent;
            dacCode_ = DacCodeFor(value, true);
            break;
        case kTvccRaw:
            tvccSetting_ = value;
            // TVCC is separate from the DAC, so its cases return early and leave a running
            // waveform alone.
            return;
        default: {
            // Zero volts means off, kept as -1; setting 0 is a valid setting whose voltage the
            // hardware model decides.
            if (value == 0) {
                tvccSetting_ = -1;
                return;
            }
            const double setting = MapInverse(calib_.TvccSet(), value / 1000.0);
            tvccSetting_ = std::isfinite(setting)
                               ? static_cast<int>(std::lround(
                                     std::clamp(setting, 0.0, double{Frontend::kTvccMaxSetting})))
                               : 0;
            return;
        }
    }
    // The DAC has one output: a DC setting ends the waveform.
    regs_[kGenRunFlag] = 0;
}

// While the flag is 1, a write to any register of the block restarts the wave at `seconds`.
// Another flag value switches off only the generator; a DC or raw mode stays as it is.
void Outputs::GeneratorWritten(double seconds) {
    if (regs_[kGenRunFlag] == 1) {
        dacMode_ = DacMode::Generator;
        generatorStart_ = seconds;
    } else if (dacMode_ == DacMode::Generator) {
        dacMode_ = DacMode::Off;
    }
}

Wave Outputs::DacOutput(double seconds) const {
    switch (dacMode_) {
        case DacMode::Off:
            return Wave::Constant(0.0);
        case DacMode::DcVoltage:
        case DacMode::RawVoltage:
            return Wave::Constant(hw_.DacMillivolts(dacCode_) / 1000.0);
        case DacMode::DcCurrent:
        case DacMode::RawCurrent:
            return Wave::Constant(hw_.DacMicroamps(dacCode_) * 1e-6 * kBurdenOhms);
        case DacMode::Generator:
            break;
    }
    const std::uint16_t type = regs_[kGenWaveType];
    if (type == 0) {
        return Wave::Constant(0.0);
    }
    // Levels take the same path as a DC setting, so they show the same calibration error, rounding
    // and clamping.
    auto volts = [this](std::uint16_t reg) {
        return hw_.DacMillivolts(DacCodeFor(static_cast<std::int16_t>(regs_[reg]), false)) / 1000.0;
    };
    double low = volts(kGenLowLevel);
    double high = volts(kGenHighLevel);
    double duty = regs_[kGenDuty] / 100.0;
    if (low > high) {
        // Swapped levels: the same wave upside down.
        std::swap(low, high);
        // A duty of 30 % becomes 0.7, since the part spent high is now the part spent low.
        duty = 1.0 - duty;
    }
    // Indexed by the wave type; entry 0 only keeps the positions aligned, as type 0 has already
    // returned.
    const Wave::Shape shapes[] = {Wave::Shape::Constant, Wave::Shape::Sine, Wave::Shape::Square,
                                  Wave::Shape::Triangle};
    // The high word comes first: registers 1 and 0x86A0 give 100000.
    auto u32 = [this](std::uint16_t reg) {
        return (std::uint32_t{regs_[reg]} << 16) | regs_[reg + 1];
    };
    // A straight edge takes 10 % to 90 % of its swing in 80 % of its time.
    const Wave wave{shapes[type],
                    low,
                    high,
                    static_cast<double>(u32(kGenFrequency)),
                    duty,
                    generatorStart_,
                    u32(kGenCount),
                    signal_.squareRise / 0.8,
                    signal_.squareFall / 0.8};
    return wave.EndedBy(seconds) ? Wave::Constant(wave.Value(seconds)) : wave;
}

double Outputs::TvccVolts() const {
    return tvccSetting_ < 0 ? 0.0 : std::max(0.0, hw_.TvccVolts(tvccSetting_));
}

// At 3.3 V the load draws 3.3 / 0.33 = 10 mA.
double Outputs::LoadMilliamps() const {
    return TvccVolts() / kLoadKiloohms;
}

// Elapsed time comes from the steady clock, so a change of the host's time does not move the
// instrument's clock.
QDateTime Outputs::ClockNow(TimePoint now) const {
    return clockBase_.addMSecs(
        std::chrono::duration_cast<std::chrono::milliseconds>(now - clockSetAt_).count());
}

std::optional<QDateTime> Outputs::ClockAfter(int first, int count, const std::uint16_t* words,
                                             TimePoint now) const {
    // Read once, so that all unwritten fields belong to the same instant.
    const QDateTime running = ClockNow(now);
    auto field = [&](int i, int current) {
        const int reg = kClock + i;
        return Touches(first, count, reg) ? int{words[reg - first]} : current;
    };
    const QDate date(field(0, running.date().year()), field(1, running.date().month()),
                     field(2, running.date().day()));
    const QTime time(field(3, running.time().hour()), field(4, running.time().minute()),
                     field(5, running.time().second()));
    // Checked after merging: writing only month 4 while the clock shows 31 January gives 31 April,
    // which is refused. The clock itself changes only through SetClock.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    return QDateTime(date, time);
}

void Outputs::SetClock(const QDateTime& time, TimePoint now) {
    clockBase_ = time;
    clockSetAt_ = now;
}

// The registers hold the time of the last call, so this must run before they are read.
void Outputs::ReadClock(TimePoint now) {
    const QDateTime running = ClockNow(now);
    const int fields[kClockCount] = {running.date().year(),   running.date().month(),
                                     running.date().day(),    running.time().hour(),
                                     running.time().minute(), running.time().second()};
    for (int i = 0; i < kClockCount; ++i) {
        regs_[kClock + i] = static_cast<std::uint16_t>(fields[i]);
    }
}

}  // namespace vantrel::sim
