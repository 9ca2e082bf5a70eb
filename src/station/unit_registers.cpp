/*
 * Converts between raw register data and the station's own types, and runs the one sequence that
 * needs an order, the calibration restore. The decoders turn big-endian bytes into device details
 * and table words, while OutputSettingWrite goes the other way, handing a setting to the outputs
 * builders as text and packing their answer into a UnitWrite. Nothing here touches a link: the
 * restore gets its writes as callbacks. Failures travel as text, and an empty string means
 * success.
 */
#include "station/unit_registers.h"

#include <algorithm>
#include <cstdio>

#include "calib/calib_file.h"
#include "calib/calib_table.h"
#include "frame/modbus_frame.h"
#include "outputs/dc_outputs.h"
#include "outputs/generator_block.h"
#include "outputs/output_lists.h"
#include "registers/register_map.h"

namespace vantrel::station {

// The buffer takes "0x", up to five digits and the terminator; snprintf cuts anything longer
// instead of writing past the end.
std::string Hex4(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

std::string VersionText(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", unsigned{v});
    return text;
}

std::string ExceptionReplyText(unsigned function, unsigned code) {
    char text[48];
    std::snprintf(text, sizeof text, ": exception reply to %02XH, code %u", function, code);
    return text;
}

std::string LuaCommandRefusal() {
    return "the Lua command cannot be sent as GBK text of at most " +
           std::to_string(reg::kLuaMaxTextBytes) + " bytes";
}

DeviceInfo DecodeDeviceRecord(std::span<const std::uint8_t> data) {
    calib::CpuId id{};
    std::copy_n(data.begin(), id.size(), id.begin());
    DeviceInfo info;
    info.cpuId = calib::CpuIdText(id).remove(QLatin1Char(' ')).toUpper().toStdString();
    // A register's distance from the record's start, doubled, is its byte offset, because each
    // register takes two bytes: one three registers in is read from byte 6.
    info.hardwareVersion =
        VersionText(frame::ReadU16BE(data.data() + 2 * (reg::kDeviceHardVer - reg::kDeviceRecord)));
    info.softwareVersion =
        VersionText(frame::ReadU16BE(data.data() + 2 * (reg::kDeviceSoftVer - reg::kDeviceRecord)));
    return info;
}

CalibTable DecodeCalibTable(std::span<const std::uint8_t> data) {
    // An odd last byte is dropped by the division, so 5 bytes give 2 registers and the loop never
    // reads half a word.
    CalibTable table(data.size() / 2);
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = frame::ReadU16BE(data.data() + 2 * i);
    }
    return table;
}

OutputWrites OutputSettingWrite(const OutputSetting& s) {
    if (s.kind == OutputKind::Generator || s.kind == OutputKind::GeneratorOff) {
        // Switching off sends these start settings unchanged, since only the Generator kind
        // replaces them; the second argument of BuildGeneratorBlock tells the two apart.
        outputs::GeneratorSettings g = outputs::GeneratorSettingsAtStart();
        if (s.kind == OutputKind::Generator) {
            // A wave name the lookup doesn't know keeps the start settings' wave type instead of
            // failing.
            g.waveTypeIndex = outputs::WaveTypeIndexForName(QString::fromStdString(s.wave))
                                  .value_or(g.waveTypeIndex);
            g.amplitude = QString::number(s.vppMv);
            g.offset = QString::number(s.offsetMv);
            g.frequency = QString::number(s.frequencyHz);
            g.duty = QString::number(s.dutyPercent);
        }
        const outputs::GeneratorBlock block =
            outputs::BuildGeneratorBlock(g, s.kind == OutputKind::Generator);
        if (!block.words) {
            return {std::nullopt, block.error.toStdString()};
        }
        return {UnitWrite{reg::kGeneratorBlock, {block.words->begin(), block.words->end()}, true},
                {}};
    }
    outputs::OutputWrite w;
    if (s.kind == OutputKind::DcVolts) {
        // The cast drops any fraction before the text is made, so 1500.7 is passed on as "1500".
        w = outputs::DcVoltageWrite(QString::number(static_cast<int>(s.value)));
    } else if (s.kind == OutputKind::DcCurrent) {
        w = outputs::DcCurrentWrite(QString::number(static_cast<int>(s.value)));
    } else {
        // The list's own text, so the millivolts are the window's for it.
        for (const QString& item : outputs::TvccList().items) {
            // The comparison is exact, so the setting must equal the number an item's text parses
            // to. Without a match w stays empty and has no error of its own, which is why a
            // general reason is supplied below.
            if (item.toDouble() == s.value) {
                w = outputs::TvccWrite(item);
            }
        }
    }
    if (!w.write) {
        return {std::nullopt, w.error.isEmpty() ? "no such output value" : w.error.toStdString()};
    }
    return {UnitWrite{w.write->reg, {w.write->value}, false}, {}};
}

std::array<std::uint8_t, 2> GpioCoilBytes(std::uint16_t pattern) {
    return {static_cast<std::uint8_t>(pattern & 0xFF), static_cast<std::uint8_t>(pattern >> 8)};
}

std::uint16_t GpioLines(const readings::GpioMeterBlock& block) {
    return static_cast<std::uint16_t>(block.gpioY & ((1U << reg::kGpioLines) - 1));
}

CaptureValues CaptureValuesFrom(const scope::ChannelMeasurements& measured) {
    CaptureValues values;
    for (std::size_t i = 0; i < scope::kMeasurementCount; ++i) {
        if (measured.values[i].value) {
            // Value and name are paired by index alone, so kMeasurementInfo must keep the order of
            // measured.values.
            values[std::string(scope::kMeasurementInfo[i].jsonName)] = *measured.values[i].value;
        }
    }
    return values;
}

Readings ReadingsFrom(const readings::GpioMeterBlock& meters, const readings::AdcValues& adc) {
    Readings out;
    for (int i = 0; i < reg::kMeterCount; ++i) {
        out.meters[readings::MeterName(i)] = meters.meters[i];
        // ADC values exist for the leading meters only; sharing the meter's name as key is what
        // ties a raw value to its reading.
        if (i < reg::kAdcValueCount) {
            out.adc[readings::MeterName(i)] = adc[i];
        }
    }
    return out;
}

std::string RestoreCalibTable(const CalibTable& table, const WriteOneFn& writeOne,
                              const WriteBlockFn& writeBlock, const std::function<bool()>& gone) {
    calib::CalibWords words{};
    // Checked before anything is sent, so a table of the wrong size leaves the unit untouched.
    if (table.size() != words.size()) {
        return "a calibration table has " + std::to_string(words.size()) + " registers";
    }
    std::copy(table.begin(), table.end(), words.begin());
    // Sends one calibration command, repeating it until it is acknowledged, the attempts run out
    // or the unit is gone. The value must be one listed in kCommandButtons, as the search result
    // is used directly.
    const auto command = [&](std::uint16_t value, int attempts) {
        const auto button =
            std::find_if(calib::kCommandButtons.begin(), calib::kCommandButtons.end(),
                         [value](const calib::CommandButton& b) { return b.value == value; });
        const calib::RegisterWrite w = calib::CommandWrite(*button);
        std::string why;
        for (int i = 0; i < attempts; ++i) {
            why = writeOne(w.reg, w.words.front());
            // gone() is asked only after a failed write, so an acknowledged one ends the loop
            // without it.
            if (why.empty() || gone()) {
                break;
            }
        }
        return why;
    };
    std::string why = command(reg::kCalibOn, 1);
    // Once the switch may have gone out, every way out switches it off.
    for (const calib::RegisterWrite& w : calib::CalibRestoreWrites(words)) {
        // Tested before each write, so a failed switch-on skips the whole table and a failed block
        // skips the rest.
        if (!why.empty()) {
            break;
        }
        why = writeBlock(w.reg, w.words);
    }
    // Sent even when switching on failed: a lost acknowledgement doesn't prove that the unit
    // ignored the command.
    const std::string off = command(reg::kCalibOff, kCalibOffAttempts);
    return !why.empty() ? why : off;
}

}  // namespace vantrel::station
