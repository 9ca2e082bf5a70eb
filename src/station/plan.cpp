#include "station/plan.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QCryptographicHash>

#include "station/step_table.h"

namespace vantrel::station {
namespace {

// Plans are a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxPlanBytes = 1024 * 1024;

std::string KindList() {
    std::string list;
    for (const StepKindRow& row : StepKinds()) {
        list += list.empty() ? "" : ", ";
        list += row.kind;
    }
    return list;
}

// One [[step]] table; an error leaves `error` and `line` set.
std::optional<PlanStep> ReadStep(const toml::table& t, int index, const std::string& folder,
                                 std::string& error, int& line) {
    PlanKeys keys(t, error, line);
    PlanStep step;
    step.line = LineOf(t);
    const std::optional<std::string> kind = keys.Text("kind", true);
    if (!keys.Ok()) {
        error = "step " + std::to_string(index + 1) + ": " + error;
        return std::nullopt;
    }
    const StepKindRow* row = FindStepKind(*kind);
    if (!row) {
        keys.Fail(t.get("kind"), "step " + std::to_string(index + 1) + ": unknown kind \"" + *kind +
                                     "\" (one of " + KindList() + ")");
        return std::nullopt;
    }
    step.kind = row->kind;
    step.name = keys.Text("name").value_or(step.kind);
    step.goOn = keys.Flag("go_on").value_or(false);
    if (keys.Ok()) {
        row->parse(keys, folder, step.config);
    }
    if (keys.Ok()) {
        keys.NoOthers("a " + step.kind + " step");
    }
    if (!keys.Ok()) {
        error = "step " + std::to_string(index + 1) + " (" + step.kind + "): " + error;
        return std::nullopt;
    }
    return step;
}

}  // namespace

std::string PlanError::Text() const {
    return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + what;
}

LoadedPlan LoadPlan(const std::string& path) {
    LoadedPlan loaded;
    loaded.error.file = path;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        loaded.error.what = "cannot read the plan: " + ec.message();
        return loaded;
    }
    if (size > kMaxPlanBytes) {
        loaded.error.what = "larger than " + std::to_string(kMaxPlanBytes) + " bytes: not a plan";
        return loaded;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        loaded.error.what = "cannot read the plan";
        return loaded;
    }
    return ParsePlan(text.str(), path);
}

LoadedPlan ParsePlan(std::string_view text, const std::string& path) {
    LoadedPlan loaded;
    PlanError& error = loaded.error;
    error.file = path;
    toml::table root;
    try {
        root = toml::parse(text, path);
    } catch (const toml::parse_error& e) {
        error.line = static_cast<int>(e.source().begin.line);
        error.what = std::string(e.description());
        return loaded;
    }
    Plan plan;
    plan.path = path;
    plan.folder = std::filesystem::absolute(std::filesystem::path(path))
                      .parent_path()
                      .lexically_normal()
                      .string();
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    plan.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();

    PlanKeys keys(root, error.what, error.line);
    plan.name = keys.Text("name").value_or("");
    const std::vector<const toml::table*> steps = keys.Tables("step");
    if (keys.Ok()) {
        keys.NoOthers("the plan (its steps are [[step]] tables)");
    }
    if (keys.Ok() && steps.empty()) {
        error.what = "the plan has no [[step]]";
    }
    if (!error.what.empty()) {
        return loaded;
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        std::optional<PlanStep> step =
            ReadStep(*steps[i], static_cast<int>(i), plan.folder, error.what, error.line);
        if (!step) {
            return loaded;
        }
        plan.steps.push_back(std::move(*step));
    }
    loaded.plan = std::move(plan);
    return loaded;
}

}  // namespace vantrel::station
