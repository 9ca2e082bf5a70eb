/*
 * Turns received register frames into numbers and the numbers into panel texts. The decoders check
 * a frame's size, then read big-endian fields at fixed offsets; the formatters and name lookups
 * share one table indexed by the meter's place in the block.
 */
#include "readings/live_readings.h"

#include "frame/modbus_frame.h"

namespace vantrel::readings {
namespace {

struct MeterFormat {
    const char* name;
    const char* format;
    const char* unit;
};

// The row order must follow the order of the floats in the block, as the same index serves both.
constexpr std::array<MeterFormat, reg::kMeterCount> kMeters{{
    {"ch1_voltage", "%8.3fV", "V"},
    {"ch2_voltage", "%8.3fV", "V"},
    {"load_voltage", "%8.2fV", "V"},
    {"load_current", "%8.2fmA", "mA"},
    {"tvcc_voltage", "%8.3fV", "V"},
    {"tvcc_current", "%8.3fmA", "mA"},
    {"ntc_resistance", "%8.3fK\u03a9", "kOhm"},
    {"ntc_temperature", "%8.2f\u2103", "degC"},
}};

// Address, function and byte count, two bytes per register, then the CRC: 3 + 48 + 2 = 53 for 24
// registers.
constexpr std::size_t kGpioMeterFrame = 3 + 2 * reg::kGpioMeterCount + 2;
constexpr std::size_t kAdcFrame = 3 + 2 * reg::kAdcCount + 2;

}  // namespace

std::optional<GpioMeterBlock> DecodeGpioMeterBlock(const std::uint8_t* frame, std::size_t length) {
    // The length is tested first, so frame[2], the byte count, is not read from a shorter frame.
    if (length < kGpioMeterFrame || frame[2] != 2 * reg::kGpioMeterCount) {
        return std::nullopt;
    }
    GpioMeterBlock block;
    block.gpioX = frame::ReadU16BE(frame + 3);
    // Each GPIO word has 4 bytes to itself, of which the first two are read; the meters follow at
    // 11.
    block.gpioY = frame::ReadU16BE(frame + 7);
    for (int i = 0; i < reg::kMeterCount; ++i) {
        block.meters[i] = static_cast<float>(frame::ReadFloatBE(frame + 11 + 4 * i));
    }
    return block;
}

std::optional<AdcValues> DecodeAdcBlock(const std::uint8_t* frame, std::size_t length) {
    if (length < kAdcFrame || frame[2] != 2 * reg::kAdcCount) {
        return std::nullopt;
    }
    AdcValues values{};
    for (int i = 0; i < reg::kAdcValueCount; ++i) {
        values[i] = static_cast<float>(frame::ReadFloatBE(frame + 3 + 4 * i));
    }
    return values;
}

QString FormatMeter(int index, float value) {
    // An index outside the table makes at() throw std::out_of_range.
    return QString::asprintf(kMeters.at(index).format, static_cast<double>(value));
}

QString FormatAdc(float value) {
    return QString::asprintf("%8.1f", static_cast<double>(value));
}

const char* MeterName(int index) {
    return kMeters.at(index).name;
}
const char* MeterUnit(int index) {
    return kMeters.at(index).unit;
}

}  // namespace vantrel::readings
