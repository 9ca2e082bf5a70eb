// The two live blocks: GPIO words with the calibrated meter readings
// (24 registers at 0x0008) and the raw ADC readings (18 registers at 0x0040).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <QString>

#include "registers/register_map.h"

namespace vantrel::readings {

// Order of the eight meters: CH1 V, CH2 V, load V, load mA, TVCC V, TVCC mA,
// NTC kOhm, NTC degC.
struct GpioMeterBlock {
    std::uint16_t gpioX = 0;  // bit n = line Dn, shown in the X row
    std::uint16_t gpioY = 0;  // shown in the Y row
    std::array<float, reg::kMeterCount> meters{};
};

// Order: CH1, CH2, load voltage, load current, TVCC voltage, TVCC current, NTC.
using AdcValues = std::array<float, reg::kAdcValueCount>;

// Both take the whole received frame and refuse it (nullopt) when its byte
// count or its length does not match the block.
std::optional<GpioMeterBlock> DecodeGpioMeterBlock(const std::uint8_t* frame, std::size_t length);
std::optional<AdcValues> DecodeAdcBlock(const std::uint8_t* frame, std::size_t length);

// "%8.3fV" style texts as the meter panel shows them.
QString FormatMeter(int index, float value);
QString FormatAdc(float value);
// Units of the meters, for headless output.
const char* MeterName(int index);
const char* MeterUnit(int index);

// True when bit n of a GPIO word is set (n = 0..9; higher bits are not lines).
constexpr bool GpioBit(std::uint16_t word, int line) {
    return ((word >> line) & 1U) != 0;
}

}  // namespace vantrel::readings
