// What every unit does alike, whatever link carries it: the device record
// and the calibration table decoded from the words read, the writes that
// set a plan's output, the GPIO coils packed, the readings filled from the
// meter and ADC blocks, and the calibration restore with its switch on and
// off. The units only carry the reads and writes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "readings/live_readings.h"
#include "scope/measurements.h"
#include "station/plan.h"
#include "station/unit.h"

namespace vantrel::station {

// "0x0081", as the reasons name a register.
std::string Hex4(unsigned v);
// "0200", as the device details show a version.
std::string VersionText(std::uint16_t v);

// What an exception reply to `function` with `code` is called in a reason,
// after what was being done: ": exception reply to 06H, code 2".
std::string ExceptionReplyText(unsigned function, unsigned code);
// Why a Lua command was not sent: it is not GBK text, or too long.
std::string LuaCommandRefusal();

// The device record's bytes as read (big-endian words from its first
// register): the CPU ID as 24 upper-case hex digits and both versions.
// `data` holds the whole record.
DeviceInfo DecodeDeviceRecord(std::span<const std::uint8_t> data);
// The calibration table's bytes as read, one register per two bytes.
CalibTable DecodeCalibTable(std::span<const std::uint8_t> data);

// A write of a plan's output: one register (06H) or a block (10H).
struct UnitWrite {
    std::uint16_t reg = 0;
    std::vector<std::uint16_t> words;
    bool block = false;
};

// The write that sets `setting`, or the reason there is none.
struct OutputWrites {
    std::optional<UnitWrite> write;
    std::string error;
};
OutputWrites OutputSettingWrite(const OutputSetting& setting);

// The coil bytes of 0FH for a GPIO pattern: coil n is line Dn, bit n % 8
// of byte n / 8.
std::array<std::uint8_t, 2> GpioCoilBytes(std::uint16_t pattern);
// The GPIO lines as read back in the meter block, bit n = line Dn.
std::uint16_t GpioLines(const readings::GpioMeterBlock& block);
// A channel's measurements by their names; one not taken is left out.
CaptureValues CaptureValuesFrom(const scope::ChannelMeasurements& measured);
// The meters by name, and the raw ADC value behind each meter that has one.
Readings ReadingsFrom(const readings::GpioMeterBlock& meters, const readings::AdcValues& adc);

// Carries one register write, or one block write; an empty text when
// acknowledged, the reason otherwise.
using WriteOneFn = std::function<std::string(std::uint16_t reg, std::uint16_t value)>;
using WriteBlockFn =
    std::function<std::string(std::uint16_t reg, std::span<const std::uint16_t> words)>;

// Switching calibration mode off is sent this often at most when its
// acknowledgement is lost: the unit must not be left measuring in it.
inline constexpr int kCalibOffAttempts = 3;

// Restores `table`: calibration mode on, the table's writes in order, then
// off. Once the switch may have gone out every way out switches it off
// again, sent again up to kCalibOffAttempts times unless `gone` says the
// unit went away. The first failure is the reason; a failed off is the
// reason when all else went through.
std::string RestoreCalibTable(const CalibTable& table, const WriteOneFn& writeOne,
                              const WriteBlockFn& writeBlock, const std::function<bool()>& gone);

}  // namespace vantrel::station
