// The instrument's inputs: the meters and raw ADC values (0x0008, 0x0040)
// and the oscilloscope, set up from its registers (0x01FF..0x021C) and fed
// by what is wired to the inputs: CH1 sees the DAC, CH2 the 1 kHz test
// output, the load and TVCC meters a device under test on TVCC.
#pragma once

#include <chrono>
#include <cstdint>

#include "calibration.h"
#include "capture.h"
#include "frontend.h"
#include "outputs.h"
#include "rng.h"
#include "slave.h"

namespace vantrel::sim {

class Inputs {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // All four belong to the instrument that owns this part; `signal` may
    // set the noise of the scope's voltage inputs.
    Inputs(const Frontend& hw, const CalibTable& calib, const Outputs& outputs, RegisterFile& regs,
           std::uint64_t seed, bool stampCaptures, const SignalOptions& signal = {})
        : hw_(hw),
          calib_(calib),
          outputs_(outputs),
          regs_(regs),
          capture_(stampCaptures),
          rng_(seed),
          signal_(signal) {}

    // Power-on scope settings and a first capture at `seconds`.
    void PowerOn(double seconds);

    // Something changed: the next meter read takes a new measurement.
    void MarkStale() { stale_ = true; }
    // Fills the meter and ADC registers, at most once per measurement
    // interval, so a 0x0008 read and the 0x0040 read behind it describe the
    // same measurement.
    void MeasureIfDue(TimePoint now, double seconds);

    // One capture with the current settings; a stopped scope keeps its last.
    void TakeCapture(double seconds);
    const std::uint8_t* WaveBytes(int channel, int first) const {
        return capture_.Bytes(channel, first);
    }

  private:
    void Measure(double t);
    void PutFloat(std::uint16_t reg, double value);

    const Frontend& hw_;
    const CalibTable& calib_;
    const Outputs& outputs_;
    RegisterFile& regs_;
    CaptureEngine capture_;
    Rng rng_;
    SignalOptions signal_;
    TimePoint measuredAt_{};
    bool stale_ = true;
};

}  // namespace vantrel::sim
