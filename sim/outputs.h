// The instrument's outputs: the DAC (generator, DC voltage and current, raw
// codes), the TVCC supply and the real-time clock, kept in the registers
// 0x0080..0x0085, 0x0100..0x0109 and 0x0180..0x0185.
#pragma once

#include <QDateTime>
#include <chrono>
#include <cstdint>
#include <optional>

#include "analog.h"
#include "calibration.h"
#include "frontend.h"
#include "slave.h"

namespace vantrel::sim {

class Outputs {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // All three belong to the instrument that owns this part; `signal` gives
    // the generator's square its edges.
    Outputs(const Frontend& hw, const CalibTable& calib, RegisterFile& regs,
            const SignalOptions& signal = {})
        : hw_(hw), calib_(calib), regs_(regs), signal_(signal) {}

    // Power-on state of the output registers; the clock starts from the
    // host's local time, whole seconds.
    void PowerOn(TimePoint now);

    // A stored write to one of 0x0080..0x0085.
    void DacOrTvccWritten(std::uint16_t reg);
    // A stored write into the generator block, at `seconds` instrument time.
    // With run flag 1 the generator starts again from phase 0 and plays the
    // block's wave count (0: without end).
    void GeneratorWritten(double seconds);

    // What CH1 sees from `seconds` on: volts. A burst that has ended by
    // then is the constant level it holds.
    Wave DacOutput(double seconds) const;
    double TvccVolts() const;
    double LoadMilliamps() const;

    // The clock as a write of `count` registers from `first` would leave it:
    // registers not written keep the running time, a written register takes
    // words[reg - first]. No value when that date or time does not exist.
    std::optional<QDateTime> ClockAfter(int first, int count, const std::uint16_t* words,
                                        TimePoint now) const;
    void SetClock(const QDateTime& time, TimePoint now);
    // Fills the clock registers with the running time.
    void ReadClock(TimePoint now);

  private:
    enum class DacMode { Off, Generator, DcVoltage, RawVoltage, DcCurrent, RawCurrent };

    // The DAC code for millivolts (or microamperes) through the table.
    int DacCodeFor(double value, bool current) const;
    QDateTime ClockNow(TimePoint now) const;

    const Frontend& hw_;
    const CalibTable& calib_;
    RegisterFile& regs_;
    SignalOptions signal_;

    DacMode dacMode_ = DacMode::Off;
    int dacCode_ = 2048;
    int tvccSetting_ = -1;         // -1: TVCC off
    double generatorStart_ = 0.0;  // instrument seconds

    QDateTime clockBase_;
    TimePoint clockSetAt_{};
};

}  // namespace vantrel::sim
