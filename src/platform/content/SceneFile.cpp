// A scene file's steps: each one hands the file on to the next part of the loader (reading in
// SceneFileRead.cpp, parsing in SceneFileParse.cpp, planning and building in SceneFilePlan.cpp).

#include "platform/content/SceneFile.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/content/detail/SceneFilePlan.h"

namespace engine {

struct SceneFile::Plan {
    // The order matters: the loading methods compare steps with >= to see whether their work is
    // already done.
    enum Step { Nothing, Read, Parsed, Resolved };
    Step step = Nothing;
    // Once set, it is not cleared here, so every later call to read(), parse() or resolve()
    // returns false without adding the same errors again.
    bool failed = false;
    std::string text;
    // One budget covers the scene and its included prefab files together, so splitting a scene
    // into many files doesn't raise the limit.
    scenefile::LoadBudget budget;
    scenefile::ScenePlan objects;
};

namespace {

// A file's text, refused before it is read when the text alone would spend the budget; nothing,
// with the reason, when it cannot be read.
std::optional<std::string> readText(const std::filesystem::path& path, std::string_view what,
                                    std::string& why) {
    std::error_code ec;
    std::ifstream in;
    // Only a regular file is opened, so a directory ends up in the same error as a missing file.
    // The error_code overloads report trouble through ec instead of throwing.
    if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
    if (!in.is_open()) {
        why = "no " + std::string(what) + " there, or it cannot be read";
        return std::nullopt;
    }
    // When the size cannot be found out, this check is passed over and the file is read anyway.
    if (const auto size = std::filesystem::file_size(path, ec);
        !ec && size > scenefile::LoadBudget::kBytes) {
        why = "the file holds " + std::to_string(size) + " bytes, more than " +
              scenefile::LoadBudget::name();
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

// The prefab files the scene names in "include": prefabs/NAME.json beside it, each read once.
std::vector<scenefile::IncludedFile> readIncluded(const scenefile::Json& root,
                                                  const std::filesystem::path& scenesDir,
                                                  const std::string& file,
                                                  scenefile::LoadBudget& budget,
                                                  std::vector<SceneError>& errors) {
    std::vector<scenefile::IncludedFile> included;
    const auto list = root.is_object() ? root.find("include") : root.end();
    // A scene without "include" is normal and gives no error. A root that is not an object also
    // ends here, with an empty list.
    if (list == root.end()) return included;
    if (!list->is_array()) {
        scenefile::report(errors, {file, "/include", "expected an array of prefab file names"});
        return included;
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        const scenefile::Json& name = (*list)[i];
        const std::string at = scenefile::pointerTo("/include", i);
        // The name is checked before it becomes part of a path. A bad entry is reported and
        // skipped, so one pass can report problems in several entries.
        if (!name.is_string() || !isAssetName(name.get_ref<const std::string&>())) {
            scenefile::report(errors, {file, at,
                                       "expected the name of a prefab file (letters, digits, '_' "
                                       "and '-': prefabs/NAME.json beside the scene)"});
            continue;
        }
        const std::string location = "prefabs/" + name.get<std::string>() + ".json";
        // Only files that could be read are in the list, so a missing file named twice is reported
        // as missing both times, not as a duplicate.
        if (std::any_of(included.begin(), included.end(),
                        [&](const auto& f) { return f.location == location; })) {
            scenefile::report(errors, {file, at, location + " is included twice"});
            continue;
        }
        std::string why;
        const std::optional<std::string> text = readText(scenesDir / location, "prefab file", why);
        if (!text) {
            scenefile::report(errors, {file, at, location + ": " + why});
            continue;
        }
        budget.spend(text->size());
        // The entry is added before its JSON is parsed, because readJson fills the root in place.
        // A file with broken JSON therefore stays in the list, and naming it again counts as a
        // duplicate.
        scenefile::IncludedFile& f = included.emplace_back(scenefile::IncludedFile{location, {}});
        if (std::optional<scenefile::JsonError> e = scenefile::readJson(*text, f.root, budget)) {
            const bool line = e->location.starts_with("line");
            scenefile::report(errors,
                              {file, location + (line ? ": " : "#") + e->location, e->reason});
        }
    }
    return included;
}

}  // namespace

std::string SceneError::text() const {
    return location.empty() ? file + ": " + reason : file + ": " + location + ": " + reason;
}

SceneFile::SceneFile(std::filesystem::path path)
    : path_(std::move(path)), plan_(std::make_unique<Plan>()) {}

// Starting at the Read step makes read() return at once, so the scene's own file isn't opened. The
// path still names the scene in errors and locates its prefabs folder.
SceneFile::SceneFile(std::filesystem::path path, std::string text) : SceneFile(std::move(path)) {
    plan_->text = std::move(text);
    plan_->step = Plan::Read;
}

// Defined here because Plan must be a complete type where the unique_ptr destroys it.
SceneFile::~SceneFile() = default;

bool SceneFile::prepared() const { return !plan_->failed && plan_->step == Plan::Resolved; }

std::size_t SceneFile::objectCount() const { return plan_->objects.objectCount(); }

bool SceneFile::read() {
    if (plan_->failed) return false;
    if (plan_->step >= Plan::Read) return true;
    std::string why;
    std::optional<std::string> text = readText(path_, "scene file", why);
    if (!text) {
        errors_.push_back({path_.string(), "", why});
        plan_->failed = true;
        return false;
    }
    plan_->text = std::move(*text);
    plan_->step = Plan::Read;
    return true;
}

bool SceneFile::parse() {
    // Each step first runs the one before it, so calling resolve() alone reads and parses too, and
    // repeating a finished step costs nothing.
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
    // The JSON tree now holds the content, so the raw text is released before the objects are
    // planned.
    plan_->text = {};
    // Errors in the included files don't stop the scene itself from being parsed and placed; they
    // are gathered in the same list. Any entry in it fails the step, and the plan then never
    // reaches Parsed.
    const std::vector<scenefile::IncludedFile> included =
        readIncluded(root, path_.parent_path(), file, plan_->budget, errors_);
    plan_->objects.place(scenefile::parseScene(file, root, included, plan_->budget, errors_), file,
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
    // Building too early is a mistake of the caller, so it throws instead of adding to the file's
    // errors.
    if (!prepared())
        throw std::logic_error("scene file " + path_.string() + " built before it was prepared");
    return plan_->objects.build(world, path_.string());
}

// No world is involved, so nothing is built. The result of preparing shows in the returned list,
// which is a copy that outlives the local SceneFile.
std::vector<SceneError> validateSceneFile(const std::filesystem::path& path) {
    SceneFile file(path);
    file.prepare();
    return file.errors();
}

}  // namespace engine
