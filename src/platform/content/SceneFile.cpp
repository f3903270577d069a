// A scene file's steps: each one hands the file on to the next part of the loader (reading in
// SceneFileRead.cpp, parsing in SceneFileParse.cpp, planning and building in SceneFilePlan.cpp).

#include "platform/content/SceneFile.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "platform/content/detail/SceneFilePlan.h"

namespace engine {

struct SceneFile::Plan {
    enum Step { Nothing, Read, Parsed, Resolved };
    Step step = Nothing;
    bool failed = false;
    std::string text;
    scenefile::LoadBudget budget;
    scenefile::ScenePlan objects;
};

std::string SceneError::text() const {
    return location.empty() ? file + ": " + reason : file + ": " + location + ": " + reason;
}

SceneFile::SceneFile(std::filesystem::path path)
    : path_(std::move(path)), plan_(std::make_unique<Plan>()) {}

SceneFile::SceneFile(std::filesystem::path path, std::string text) : SceneFile(std::move(path)) {
    plan_->text = std::move(text);
    plan_->step = Plan::Read;
}

SceneFile::~SceneFile() = default;

bool SceneFile::prepared() const { return !plan_->failed && plan_->step == Plan::Resolved; }

std::size_t SceneFile::objectCount() const { return plan_->objects.objectCount(); }

bool SceneFile::read() {
    if (plan_->failed) return false;
    if (plan_->step >= Plan::Read) return true;
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(path_, ec)) in.open(path_, std::ios::binary);
    if (!in.is_open()) {
        errors_.push_back({path_.string(), "", "no scene file there, or it cannot be read"});
        plan_->failed = true;
        return false;
    }
    // Refused before it is read: its text alone would spend the budget.
    if (const auto size = std::filesystem::file_size(path_, ec);
        !ec && size > scenefile::LoadBudget::kBytes) {
        errors_.push_back({path_.string(), "",
                           "the file holds " + std::to_string(size) + " bytes, more than " +
                               scenefile::LoadBudget::name()});
        plan_->failed = true;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    plan_->text = std::move(text).str();
    plan_->step = Plan::Read;
    return true;
}

bool SceneFile::parse() {
    if (!read()) return false;
    if (plan_->step >= Plan::Parsed) return true;
    const std::string file = path_.string();
    scenefile::Json root;
    plan_->budget.spend(plan_->text.size());
    if (std::optional<scenefile::JsonError> e =
            scenefile::readJson(plan_->text, root, plan_->budget)) {
        errors_.push_back({file, std::move(e->location), std::move(e->reason)});
        plan_->failed = true;
        return false;
    }
    plan_->text = {};
    plan_->objects.place(scenefile::parseScene(file, root, plan_->budget, errors_), file,
                         plan_->budget, errors_);
    plan_->failed = !errors_.empty();
    if (!plan_->failed) plan_->step = Plan::Parsed;
    return !plan_->failed;
}

bool SceneFile::resolve() {
    if (!parse()) return false;
    if (plan_->step >= Plan::Resolved) return true;
    plan_->objects.resolve(path_.string(), errors_);
    plan_->failed = !errors_.empty();
    if (!plan_->failed) plan_->step = Plan::Resolved;
    return !plan_->failed;
}

std::vector<Ref<SceneObject>> SceneFile::build(World& world) const {
    if (!prepared())
        throw std::logic_error("scene file " + path_.string() + " built before it was prepared");
    return plan_->objects.build(world, path_.string());
}

std::vector<SceneError> validateSceneFile(const std::filesystem::path& path) {
    SceneFile file(path);
    file.prepare();
    return file.errors();
}

}  // namespace engine
