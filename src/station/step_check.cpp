// check: sets outputs, waits for them to settle, then checks readings
// (meters, ADC values, capture measurements) against their limits, GPIO
// patterns written and read back, and Lua commands' printed output.
#include <cstdio>

#include <QRegularExpression>
#include <QString>

#include "outputs/generator_block.h"
#include "outputs/output_lists.h"
#include "readings/live_readings.h"
#include "registers/register_map.h"
#include "scope/measurements.h"
#include "station/step_table.h"

namespace vantrel::station {
namespace {

// Limits for settle_ms and wait_ms in a plan: no single wait can be set to more than one minute.
constexpr int kMaxSettleMs = 60 * 1000;
constexpr int kMaxLuaWaitMs = 60 * 1000;

struct OutputName {
    const char* name;
    OutputKind kind;
};
// The names a plan may give as "output". ReadOutput repeats them in its error text and has a case
// for each kind, so a new entry needs changes there too.
constexpr OutputName kOutputs[] = {
    {"dc_volts", OutputKind::DcVolts},
    {"dc_current", OutputKind::DcCurrent},
    {"tvcc", OutputKind::Tvcc},
    {"generator", OutputKind::Generator},
    {"generator_off", OutputKind::GeneratorOff},
};

// Serves meters and ADC values alike, since both go by the meters' names. The count decides how
// many names, from index 0, are accepted.
bool IsMeter(const std::string& name, int count) {
    for (int i = 0; i < count; ++i) {
        if (name == readings::MeterName(i)) {
            return true;
        }
    }
    return false;
}

bool IsMeasurement(const std::string& name) {
    for (const scope::MeasurementInfo& info : scope::kMeasurementInfo) {
        if (name == info.jsonName) {
            return true;
        }
    }
    return false;
}

// An unknown or missing name gives an empty result. An error in a later key is only recorded in
// keys: the setting is still returned, with 0 or a default where nothing could be read.
std::optional<OutputSetting> ReadOutput(PlanKeys& keys) {
    const std::optional<std::string> name = keys.Text("output", true);
    if (!keys.Ok()) {
        return std::nullopt;
    }
    OutputSetting s;
    const OutputName* found = nullptr;
    for (const OutputName& o : kOutputs) {
        found = *name == o.name ? &o : found;
    }
    if (!found) {
        keys.Fail(nullptr, "unknown output \"" + *name +
                               "\" (dc_volts, dc_current, tvcc, generator, generator_off)");
        return std::nullopt;
    }
    s.kind = found->kind;
    // DC volts take the range of a signed 16-bit number and DC current that of an unsigned one, so
    // a negative current is refused while the plan is read.
    switch (s.kind) {
        case OutputKind::DcVolts:
            s.value = static_cast<double>(keys.Integer("value", -32768, 32767, true).value_or(0));
            break;
        case OutputKind::DcCurrent:
            s.value = static_cast<double>(keys.Integer("value", 0, 65535, true).value_or(0));
            break;
        case OutputKind::Tvcc: {
            s.value = keys.Number("value", true).value_or(0);
            bool listed = false;
            // Comparing doubles for equality works here because both sides come from decimal text:
            // 3.3 in a plan and an item "3.3" give the same double.
            for (const QString& item : outputs::TvccList().items) {
                listed = listed || item.toDouble() == s.value;
            }
            if (keys.Ok() && !listed) {
                keys.Fail(nullptr,
                          "tvcc \"value\" must be one of " +
                              outputs::TvccList().items.join(QStringLiteral(", ")).toStdString());
            }
            break;
        }
        case OutputKind::Generator:
            // All generator keys are optional. A missing wave becomes sine and a missing duty 50
            // %, while the others keep the defaults of OutputSetting. The frequency may go up to
            // 4294967295, more than a 32-bit int holds, so unlike its neighbours it is not cast to
            // int.
            s.wave = keys.Text("wave").value_or("sine");
            if (keys.Ok() && !outputs::WaveTypeIndexForName(QString::fromStdString(s.wave))) {
                keys.Fail(nullptr, "unknown wave \"" + s.wave + "\" (sine, square, triangle)");
            }
            s.vppMv = static_cast<int>(keys.Integer("vpp_mv", 0, 65535).value_or(s.vppMv));
            s.offsetMv =
                static_cast<int>(keys.Integer("offset_mv", -32768, 32767).value_or(s.offsetMv));
            s.frequencyHz = keys.Integer("frequency_hz", 0, 0xFFFFFFFF).value_or(s.frequencyHz);
            s.dutyPercent = static_cast<int>(keys.Integer("duty_percent", 0, 100).value_or(50));
            break;
        case OutputKind::GeneratorOff:
            break;
    }
    keys.NoOthers("a [[step.set]]");
    return s;
}

std::optional<ReadingCheck> ReadReading(PlanKeys& keys) {
    ReadingCheck c;
    const std::optional<std::string> meter = keys.Text("meter");
    const std::optional<std::string> adc = keys.Text("adc");
    const std::optional<std::string> capture = keys.Text("capture");
    // Exactly one source has to be named: none gives 0, a meter together with an ADC value gives
    // 2, and both are refused.
    const int given = (meter ? 1 : 0) + (adc ? 1 : 0) + (capture ? 1 : 0);
    if (keys.Ok() && given != 1) {
        keys.Fail(nullptr, "a [[step.reading]] names one \"meter\", \"adc\" or \"capture\"");
    }
    if (meter) {
        c.source = ReadingSource::Meter;
        c.name = *meter;
        if (keys.Ok() && !IsMeter(c.name, reg::kMeterCount)) {
            keys.Fail(nullptr, "unknown meter \"" + c.name + "\"");
        }
    } else if (adc) {
        c.source = ReadingSource::Adc;
        c.name = *adc;
        if (keys.Ok() && !IsMeter(c.name, reg::kAdcValueCount)) {
            keys.Fail(nullptr, "no ADC value behind \"" + c.name + "\"");
        }
    } else if (capture) {
        c.source = ReadingSource::Capture;
        c.name = *capture;
        if (keys.Ok() && !IsMeasurement(c.name)) {
            keys.Fail(nullptr, "unknown capture measurement \"" + c.name + "\"");
        }
        // CheckReadings uses the channel minus 1 as an index into an array of two, so the range 1
        // to 2 has to hold here.
        c.channel = static_cast<int>(keys.Integer("channel", 1, 2).value_or(1));
    }
    if (const std::optional<Limits> limits = keys.Ok() ? keys.ReadLimits() : std::nullopt) {
        c.limits = *limits;
    }
    keys.NoOthers("a [[step.reading]]");
    // Unlike ReadOutput, this returns nothing after an error, so a half-read check never enters
    // the step.
    return keys.Ok() ? std::optional(c) : std::nullopt;
}

// The prefixes keep records apart that share a name: a meter "x" stays "x", its ADC value becomes
// "adc x", and the same name captured on channel 2 becomes "ch2 x".
std::string ReadingName(const ReadingCheck& c) {
    switch (c.source) {
        case ReadingSource::Meter:
            return c.name;
        case ReadingSource::Adc:
            return "adc " + c.name;
        case ReadingSource::Capture:
            return "ch" + std::to_string(c.channel) + " " + c.name;
    }
    return c.name;
}

// A reading the unit did not deliver is recorded as failed, with an empty value and its limits, so
// it can neither pass nor go unnoticed.
Measurement Checked(const ReadingCheck& c, std::optional<double> value) {
    Measurement m;
    m.name = ReadingName(c);
    m.value = value;
    m.min = c.limits.min;
    m.max = c.limits.max;
    m.unit = c.limits.unit;
    m.result = value ? WithinLimits(*value, c.limits) : Outcome::Fail;
    return m;
}

std::optional<double> Lookup(const std::map<std::string, double>& values, const std::string& name) {
    const auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional(it->second);
}

// At least three digits, enough for the 0x3FF a plan may give: 5 becomes "0x005". The widest
// 16-bit value, "0xFFFF", takes 7 bytes with its terminator and fits the buffer.
std::string HexPattern(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%03X", unsigned{v});
    return text;
}

// The readings: one read of the live blocks for all meter and ADC checks,
// one capture per channel that is checked.
std::string CheckReadings(const CheckStep& check, Unit& unit, StepRecord& record) {
    // Both stay empty until a check first needs them, so a step with captures alone never reads
    // the meters. When a read fails, the measurements already taken stay in the record.
    std::optional<Readings> live;
    std::optional<CaptureValues> captured[2];
    for (const ReadingCheck& c : check.readings) {
        if (c.source == ReadingSource::Capture) {
            auto& values = captured[c.channel - 1];
            if (!values) {
                values.emplace();
                if (const std::string why = unit.Capture(c.channel, *values); !why.empty()) {
                    return "capturing CH" + std::to_string(c.channel) + ": " + why;
                }
            }
            record.measurements.push_back(Checked(c, Lookup(*values, c.name)));
            continue;
        }
        if (!live) {
            live.emplace();
            if (const std::string why = unit.Read(*live); !why.empty()) {
                return "reading the meters: " + why;
            }
        }
        record.measurements.push_back(Checked(
            c, Lookup(c.source == ReadingSource::Meter ? live->meters : live->adc, c.name)));
    }
    return {};
}

// Patterns run in the plan's order, each written and read back before the next. Nothing resets the
// pins afterwards, so the last pattern written stays.
std::string CheckGpio(const CheckStep& check, Unit& unit, StepRecord& record) {
    for (const GpioCheck& g : check.gpio) {
        std::uint16_t got = 0;
        if (const std::string why = unit.WriteGpio(g.write); !why.empty()) {
            return "writing GPIO " + HexPattern(g.write) + ": " + why;
        }
        if (const std::string why = unit.ReadGpio(got); !why.empty()) {
            return "reading GPIO back: " + why;
        }
        Measurement m;
        m.name = "gpio " + HexPattern(g.write);
        m.value = got;
        m.text = HexPattern(got);
        m.expected = HexPattern(g.expect);
        m.result = got == g.expect ? Outcome::Pass : Outcome::Fail;
        record.measurements.push_back(m);
    }
    return {};
}

std::string CheckLua(const CheckStep& check, Unit& unit, StepRecord& record) {
    for (const LuaCheck& l : check.lua) {
        std::string printed;
        if (const std::string why = unit.RunLua(l.command, l.waitMs, printed); !why.empty()) {
            return "running \"" + l.command + "\": " + why;
        }
        // The pattern below has to match the whole text, so the line end is removed first:
        // "ok\r\n" becomes "ok". Trailing spaces stay and count.
        while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r')) {
            printed.pop_back();
        }
        // Anchoring makes "ok" refuse "not ok". It wraps the expression as a whole, so "a|b"
        // accepts just "a" or "b".
        const QRegularExpression pattern(
            QRegularExpression::anchoredPattern(QString::fromStdString(l.expect)));
        Measurement m;
        m.name = "lua " + l.command;
        m.text = printed;
        m.expected = l.expect;
        m.result = pattern.match(QString::fromStdString(printed)).hasMatch() ? Outcome::Pass
                                                                             : Outcome::Fail;
        record.measurements.push_back(m);
    }
    return {};
}

}  // namespace

void ParseCheck(PlanKeys& keys, const std::string&, StepConfig& config) {
    CheckStep step;
    step.settleMs = static_cast<int>(keys.Integer("settle_ms", 0, kMaxSettleMs).value_or(0));
    for (const toml::table* t : keys.Tables("set")) {
        PlanKeys sub = keys.Sub(*t);
        if (const std::optional<OutputSetting> s = ReadOutput(sub)) {
            step.outputs.push_back(*s);
        }
    }
    for (const toml::table* t : keys.Tables("reading")) {
        PlanKeys sub = keys.Sub(*t);
        if (const std::optional<ReadingCheck> c = ReadReading(sub)) {
            step.readings.push_back(*c);
        }
    }
    for (const toml::table* t : keys.Tables("gpio")) {
        PlanKeys sub = keys.Sub(*t);
        GpioCheck g;
        g.write = static_cast<std::uint16_t>(sub.Integer("write", 0, 0x3FF, true).value_or(0));
        // Without "expect" the written pattern itself is expected back: a write of 0x155 alone has
        // to read 0x155.
        g.expect = static_cast<std::uint16_t>(sub.Integer("expect", 0, 0x3FF).value_or(g.write));
        sub.NoOthers("a [[step.gpio]]");
        step.gpio.push_back(g);
    }
    for (const toml::table* t : keys.Tables("lua")) {
        PlanKeys sub = keys.Sub(*t);
        LuaCheck l;
        l.command = sub.Text("command", true).value_or("");
        l.expect = sub.Text("expect", true).value_or("");
        l.waitMs = static_cast<int>(sub.Integer("wait_ms", 0, kMaxLuaWaitMs).value_or(l.waitMs));
        // Tested while the plan is read, because an invalid expression matches nothing and would
        // otherwise fail every unit at this check.
        if (sub.Ok() && !QRegularExpression(QString::fromStdString(l.expect)).isValid()) {
            sub.Fail(t->get("expect"), "\"expect\" is not a regular expression");
        }
        sub.NoOthers("a [[step.lua]]");
        step.lua.push_back(l);
    }
    // Settings alone are not enough, since they add no measurement from which the step could get
    // its result.
    if (keys.Ok() && step.readings.empty() && step.gpio.empty() && step.lua.empty()) {
        keys.Fail(nullptr,
                  "a check step checks something: [[step.reading]], [[step.gpio]] or "
                  "[[step.lua]]");
    }
    config = step;
}

// Outputs are set in the plan's order and given time to settle before anything is read; reading
// earlier would measure the change and not the final state. A call that fails ends the step at
// once, and nothing here sets the outputs back.
void RunCheck(const PlanStep& step, StepEnv& env, StepRecord& record) {
    const auto& check = std::get<CheckStep>(step.config);
    for (const OutputSetting& s : check.outputs) {
        if (const std::string why = env.unit.SetOutput(s); !why.empty()) {
            return FailStep(record, "setting an output: " + why);
        }
    }
    if (check.settleMs > 0) {
        if (const std::string why = env.unit.Settle(check.settleMs); !why.empty()) {
            return FailStep(record, why);
        }
    }
    // The list fixes the order: readings, GPIO, then Lua. A text returned by a part means that it
    // could not be carried out, and the rest is skipped. A value outside its limits returns no
    // text; it is only recorded, so the later parts still run and ResultFromMeasurements settles
    // the result at the end.
    for (const auto part : {CheckReadings, CheckGpio, CheckLua}) {
        if (const std::string why = part(check, env.unit, record); !why.empty()) {
            return FailStep(record, why);
        }
    }
    ResultFromMeasurements(record);
}

}  // namespace vantrel::station
