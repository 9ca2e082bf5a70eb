#include "station/step_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace vantrel::station {
namespace {

constexpr StepKindRow kStepKinds[] = {
    {"identify", ParseIdentify, RunIdentify},
    {"upgrade", ParseUpgrade, RunUpgrade},
    {"calibration", ParseCalibration, RunCalibration},
    {"check", ParseCheck, RunCheck},
};

}  // namespace

std::span<const StepKindRow> StepKinds() {
    return kStepKinds;
}

const StepKindRow* FindStepKind(std::string_view kind) {
    for (const StepKindRow& row : kStepKinds) {
        if (kind == row.kind) {
            return &row;
        }
    }
    return nullptr;
}

int LineOf(const toml::node& node) {
    return static_cast<int>(node.source().begin.line);
}

PlanKeys::PlanKeys(const toml::table& table, std::string& error, int& line)
    : table_(table), error_(error), line_(line) {}

void PlanKeys::Fail(const toml::node* at, const std::string& what) {
    if (!error_.empty()) {
        return;
    }
    error_ = what;
    line_ = LineOf(at ? *at : static_cast<const toml::node&>(table_));
}

const toml::node* PlanKeys::Take(std::string_view key, bool required) {
    read_.emplace_back(key);
    const toml::node* node = table_.get(key);
    if (!node && required) {
        Fail(nullptr, "\"" + std::string(key) + "\" is missing");
    }
    return node;
}

std::optional<std::string> PlanKeys::Text(std::string_view key, bool required) {
    const toml::node* node = Take(key, required);
    if (!node) {
        return std::nullopt;
    }
    if (const auto* s = node->as_string()) {
        return s->get();
    }
    Fail(node, "\"" + std::string(key) + "\" must be a text in quotes");
    return std::nullopt;
}

std::optional<double> PlanKeys::Number(std::string_view key, bool required) {
    const toml::node* node = Take(key, required);
    if (!node) {
        return std::nullopt;
    }
    if (const auto* i = node->as_integer()) {
        return static_cast<double>(i->get());
    }
    if (const auto* f = node->as_floating_point()) {
        return f->get();
    }
    Fail(node, "\"" + std::string(key) + "\" must be a number");
    return std::nullopt;
}

std::optional<std::int64_t> PlanKeys::Integer(std::string_view key, std::int64_t min,
                                              std::int64_t max, bool required) {
    const toml::node* node = Take(key, required);
    if (!node) {
        return std::nullopt;
    }
    const auto* i = node->as_integer();
    if (!i || i->get() < min || i->get() > max) {
        Fail(node, "\"" + std::string(key) + "\" must be a whole number from " +
                       std::to_string(min) + " to " + std::to_string(max));
        return std::nullopt;
    }
    return i->get();
}

std::optional<bool> PlanKeys::Flag(std::string_view key) {
    const toml::node* node = Take(key, false);
    if (!node) {
        return std::nullopt;
    }
    if (const auto* b = node->as_boolean()) {
        return b->get();
    }
    Fail(node, "\"" + std::string(key) + "\" must be true or false");
    return std::nullopt;
}

std::vector<const toml::table*> PlanKeys::Tables(std::string_view key) {
    std::vector<const toml::table*> tables;
    const toml::node* node = Take(key, false);
    if (!node) {
        return tables;
    }
    const auto* array = node->as_array();
    if (!array) {
        Fail(node,
             "\"" + std::string(key) + "\" must be written [[step." + std::string(key) + "]]");
        return tables;
    }
    for (const toml::node& element : *array) {
        const auto* t = element.as_table();
        if (!t) {
            Fail(&element, "each \"" + std::string(key) + "\" must be a table");
            return {};
        }
        tables.push_back(t);
    }
    return tables;
}

std::optional<std::string> PlanKeys::Path(std::string_view key, const std::string& folder,
                                          bool required) {
    const std::optional<std::string> text = Text(key, required);
    if (!text) {
        return std::nullopt;
    }
    if (text->empty()) {
        Fail(table_.get(key), "\"" + std::string(key) + "\" is an empty path");
        return std::nullopt;
    }
    const std::filesystem::path path(*text);
    return (path.is_absolute() ? path : std::filesystem::path(folder) / path)
        .lexically_normal()
        .string();
}

std::optional<Limits> PlanKeys::ReadLimits() {
    Limits limits;
    limits.min = Number("min");
    limits.max = Number("max");
    limits.unit = Text("unit").value_or("");
    if (!Ok()) {
        return std::nullopt;
    }
    if (!limits.min && !limits.max) {
        Fail(nullptr, "a check needs \"min\", \"max\" or both");
        return std::nullopt;
    }
    if (limits.min && limits.max && *limits.min > *limits.max) {
        Fail(table_.get("min"), "\"min\" is above \"max\"");
        return std::nullopt;
    }
    return limits;
}

void PlanKeys::NoOthers(std::string_view what) {
    for (const auto& [key, node] : table_) {
        if (std::find(read_.begin(), read_.end(), key.str()) == read_.end()) {
            Fail(&node, "unknown key \"" + std::string(key.str()) + "\" in " + std::string(what));
            return;
        }
    }
}

Outcome WithinLimits(double value, const Limits& limits) {
    const bool low = limits.min && value < *limits.min;
    const bool high = limits.max && value > *limits.max;
    return low || high || std::isnan(value) ? Outcome::Fail : Outcome::Pass;
}

std::string MeasurementText(const Measurement& m) {
    if (!m.value) {
        return m.name + " " + (m.text.empty() ? "not measured" : "\"" + m.text + "\"") +
               (m.expected.empty() ? "" : ", expected \"" + m.expected + "\"");
    }
    if (!m.expected.empty()) {
        return m.name + " " + m.text + ", expected " + m.expected;
    }
    const auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", v);
        return std::string(text);
    };
    return m.name + " " + number(*m.value) + (m.unit.empty() ? "" : " " + m.unit) + " in [" +
           (m.min ? number(*m.min) : "") + ", " + (m.max ? number(*m.max) : "") + "]";
}

void FailStep(StepRecord& record, const std::string& why) {
    record.result = Outcome::Fail;
    record.message = why;
}

void ResultFromMeasurements(StepRecord& record) {
    for (const Measurement& m : record.measurements) {
        if (m.result != Outcome::Pass) {
            record.result = Outcome::Fail;
            record.message = MeasurementText(m);
            return;
        }
    }
    record.result = Outcome::Pass;
}

}  // namespace vantrel::station
