/*
 * Loads scenes by name through a single pending request that endOfFrame() consumes. loadScene()
 * and loadSceneAsync() only fill that slot, while loadNow() empties it and loads at once. A plain
 * request is prepared and switched in one endOfFrame() call; a background one advances a step per
 * call, carrying its half-prepared file along. Both end in switchTo(), which is reached only after
 * the file's steps succeeded, so a failed load leaves the old scene untouched.
 */
#include "platform/content/SceneManager.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/core/detail/WorldBuild.h"

namespace engine {

struct SceneManager::Impl {
    struct Request {
        std::string name;
        std::shared_ptr<AsyncLoad> progress;  // background loads only
        std::unique_ptr<SceneFile> file;      // background loads: the steps done so far
        // Index of the next case in endOfFrame(): 0 to 2 prepare the file, 3 announces, 4
        // switches.
        int step = 0;
    };
    std::optional<Request> pending;

    // A new request, or none, replaces the pending one.
    void replace(std::optional<Request> next) {
        if (pending) {
            if (pending->progress) {
                // The caller may still hold this progress object, so it has to learn that its
                // scene won't come. isDone is cleared too, as a request can be replaced in the
                // very frame that announces it.
                pending->progress->failed = true;
                pending->progress->isDone = false;
            }
            log().info("scene '" + pending->name + "': load request replaced" +
                       (next ? " by '" + next->name + "'" : std::string()));
        }
        pending = std::move(next);
    }
};

SceneManager::SceneManager(std::filesystem::path scenesDir)
    : dir_(std::move(scenesDir)), impl_(std::make_shared<Impl>()) {}

namespace {
// A table inside a function is built on first use, so aliases can be added during static
// initialisation. std::less<> lets find() take a string_view without making a string.
std::map<std::string, std::string, std::less<>>& aliases() {
    static std::map<std::string, std::string, std::less<>> table;
    return table;
}
}  // namespace

void SceneManager::addAlias(std::string from, std::string to) {
    aliases().insert_or_assign(std::move(from), std::move(to));
}

std::string SceneManager::resolveAlias(std::string_view name) {
    const auto it = aliases().find(name);
    return it == aliases().end() ? std::string(name) : it->second;
}

bool SceneManager::isSceneName(std::string_view name) { return isAssetName(name); }

namespace {
std::string nameError(std::string_view name) {
    return notAnAssetName(name, "scene") + ": nothing loaded";
}
}  // namespace

bool SceneManager::refusesName(std::string_view name) const {
    if (isSceneName(name)) return false;
    log().error("scene " + nameError(name));
    return true;
}

std::filesystem::path SceneManager::fileOf(std::string_view name) const {
    if (!isSceneName(name)) return {};
    return dir_ / (resolveAlias(name) + ".json");
}

std::vector<SceneError> SceneManager::validate(std::string_view name) const {
    if (!isSceneName(name)) return {SceneError{dir_.string(), "", nameError(name)}};
    return validateFile(fileOf(name));
}

void SceneManager::loadScene(std::string_view name) {
    if (refusesName(name)) return;
    // A null progress marks a plain request for endOfFrame(); the file isn't opened until then.
    impl_->replace(Impl::Request{resolveAlias(name), nullptr, nullptr});
}

std::shared_ptr<const AsyncLoad> SceneManager::loadSceneAsync(std::string_view name) {
    auto progress = std::make_shared<AsyncLoad>();
    if (refusesName(name)) {
        // A refused name still yields an object, already failed, and leaves the pending request
        // alone.
        progress->failed = true;
        return progress;
    }
    impl_->replace(
        Impl::Request{resolveAlias(name), progress, std::make_unique<SceneFile>(fileOf(name))});
    return progress;
}

bool SceneManager::loadNow(std::string_view name) {
    if (!detail::allowsImmediateChange(world(), "loadNow of scene '" + std::string(name) + "'"))
        return false;
    if (refusesName(name)) return false;
    // Both refusals come before this, so they keep the pending request; from here it is dropped,
    // even if the file then fails to load.
    impl_->replace(std::nullopt);
    SceneFile file(fileOf(name));
    return load(resolveAlias(name), file);
}

void SceneManager::endOfFrame() {
    if (!impl_->pending) return;
    Impl::Request& r = *impl_->pending;
    if (!r.progress) {
        // The name is moved out and the slot emptied before loading, because a hook may put a new
        // request there.
        std::string name = std::move(r.name);
        impl_->pending.reset();
        SceneFile file(fileOf(name));
        load(name, file);
        return;
    }
    AsyncLoad& progress = *r.progress;
    bool ok = true;
    switch (r.step) {
        case 0:
            ok = r.file->read();
            break;
        case 1:
            ok = r.file->parse();
            break;
        case 2:
            ok = r.file->resolve();
            break;
        case 3:
            progress.isDone = true;
            break;
        default: {
            // Taken out first: hooks of either scene may request the next load.
            Impl::Request done = std::move(r);
            impl_->pending.reset();
            switchTo(done.name, *done.file);
            return;
        }
    }
    // The report and the failed flag come before the reset, which destroys r and perhaps the last
    // owner of progress. The progress value stays at the last finished step: 0.3 if parsing fails.
    if (!ok) {
        report(r.name, *r.file);
        progress.failed = true;
        impl_->pending.reset();
        return;
    }
    // Requested in frame 1, a load shows 0.3 after that frame, then 0.6, 0.9 and 1.0 after frame
    // 4, and switches at the end of frame 5. The switching case returns early, so the index stays
    // below 4.
    static constexpr float kProgress[] = {0.3f, 0.6f, 0.9f, 1.0f};
    progress.progress = kProgress[r.step++];
}

bool SceneManager::load(const std::string& name, SceneFile& file) {
    if (!file.prepare()) {
        report(name, file);
        return false;
    }
    switchTo(name, file);
    return true;
}

void SceneManager::switchTo(const std::string& name, const SceneFile& file) {
    World& w = world();
    // Collected first, so that destroying doesn't disturb the walk over the world's roots.
    std::vector<Ref<SceneObject>> doomed;
    for (const Ref<SceneObject>& r : w.roots())
        if (const SceneObject* o = r.tryGet(); o && !o->persistent()) doomed.push_back(r);
    // All marked first, so that every destroyed() hook of the old scene runs in one batch.
    for (const Ref<SceneObject>& r : doomed) w.destroy(r);
    if (!doomed.empty()) detail::destroyNow(w, doomed.front());
    // Set between teardown and build: code run by the build already sees the new name in
    // activeScene().
    active_ = name;
    file.build(w);
    log().info("scene '" + name + "' loaded: " + std::to_string(file.objectCount()) + " objects");
}

void SceneManager::report(const std::string& name, const SceneFile& file) const {
    for (const SceneError& e : file.errors()) log().error(e.text());
    std::size_t n = file.errors().size();
    log().error(
        "scene '" + name + "' not loaded (" + std::to_string(n) + (n == 1 ? " error" : " errors") +
        "); " +
        (active_.empty() ? std::string("no scene was loaded before") : "'" + active_ + "' stays"));
}

SceneManager& scenes() {
    if (SceneManager* s = world().service<SceneManager>()) return *s;
    throw std::logic_error("no scene manager in this world");
}

}  // namespace engine
