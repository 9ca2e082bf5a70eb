// The instrument's converters as a physicist would describe them: how a
// voltage or current at an input becomes a raw ADC value, and how a raw DAC
// code or TVCC setting becomes an output. Every unit deviates a little from
// the nominal design, so readings through the computed default calibration
// are slightly off, as on real hardware, until the unit is calibrated.
#pragma once

#include <cstdint>

namespace vantrel::sim {

struct Linear {
    double offset = 0.0;
    double gain = 1.0;
    double Apply(double v) const { return offset + gain * v; }
};

class Frontend {
  public:
    // The design values; the computed default calibration comes from these.
    static Frontend Nominal();
    // The nominal design with this unit's tolerances (gain within 0.4 %,
    // offset within 0.1 % of full scale), derived from `unitSeed`.
    static Frontend ForUnit(std::uint64_t unitSeed);

    // Raw ADC values, 0..65535 counts, for physical input values.
    double ChannelRaw(int channel, int range, double volts) const;
    double LoadVoltRaw(double volts) const { return Clip(loadVolt_.Apply(volts)); }
    double LoadCurrRaw(int currentRange, double milliamps) const;
    double TvccVoltRaw(double volts) const { return Clip(tvccVolt_.Apply(volts)); }
    double TvccCurrRaw(double milliamps) const { return Clip(tvccCurr_.Apply(milliamps)); }
    double NtcRaw(double kiloohms) const { return Clip(ntc_.Apply(kiloohms)); }
    double CpuTempRaw(double celsius) const { return Clip(cpuTemp_.Apply(celsius)); }
    double UsbVoltRaw(double volts) const { return Clip(usbVolt_.Apply(volts)); }

    // Outputs for raw settings.
    double DacMillivolts(int code) const { return dacVolt_.Apply(code); }
    double DacMicroamps(int code) const { return dacCurr_.Apply(code); }
    double TvccVolts(int setting) const { return tvccSet_.Apply(setting); }

    static constexpr int kDacMaxCode = 4095;
    static constexpr int kTvccMaxSetting = 127;
    static constexpr double kAdcMax = 65535.0;

    // The conversions the instrument applies itself (not calibrated by the
    // user): internal temperature and USB supply.
    static double CpuTempFromRaw(double raw) { return (raw - 12000.0) / 250.0; }
    static double UsbVoltFromRaw(double raw) { return raw / 10000.0; }

  private:
    static double Clip(double raw);

    Linear channel_[2][8];
    Linear loadVolt_;
    Linear loadCurr_[2];
    Linear tvccVolt_;
    Linear tvccCurr_;
    Linear ntc_;
    Linear cpuTemp_;
    Linear usbVolt_;
    Linear dacVolt_;
    Linear dacCurr_;
    Linear tvccSet_;
};

}  // namespace vantrel::sim
