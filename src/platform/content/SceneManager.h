#pragma once
// Scenes by name, from assets/scenes/NAME.json. A load requested during a frame takes effect at
// the end of that frame: the objects of the current scene are destroyed (persistent ones stay)
// and the new scene is built. An asynchronous load reads, validates and prepares the scene over
// several frames, reporting progress, and switches at the end of the frame in which it is done.
// A name may be an alias the game has added for another scene, which then serves it.
//
// A scene name is a plain name of the scenes folder (letters, digits, '_' and '-'): every load
// and check refuses anything else, such as a path, with an error naming it, and loads nothing.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/SceneFile.h"
#include "platform/core/Engine.h"

namespace engine {

struct AsyncLoad {
    float progress = 0;   // 0 .. 1
    bool isDone = false;  // the new scene replaces the current one at the end of this frame
    bool failed = false;  // missing or invalid (errors in the log), or replaced by a later request
};

class SceneManager : public Service {
public:
    explicit SceneManager(std::filesystem::path scenesDir);

    // Requests a load at the end of the frame; the last request of a frame wins.
    void loadScene(std::string_view name);
    // Reads the file at the end of this frame, parses and validates it at the end of the next,
    // resolves it at the end of the one after (progress 0.3, 0.6, 0.9), then reports done for one
    // frame and switches at the end of that frame.
    std::shared_ptr<const AsyncLoad> loadSceneAsync(std::string_view name);
    // Replaces the current scene at once (start-up, tests) and drops any pending request.
    // Returns false, with the error in the log, when the scene file is missing or invalid, or
    // when the world is busy (a frame's passes or a hook: use loadScene); the current scene and
    // any pending request then stay.
    bool loadNow(std::string_view name);

    const std::string& activeScene() const { return active_; }
    const std::filesystem::path& scenesDir() const { return dir_; }
    // Every scene manager of the process serves `to` when asked for `from`, as the registry's
    // types hold for every world; a later alias of the same name replaces the earlier one.
    static void addAlias(std::string from, std::string to);
    static std::string resolveAlias(std::string_view name);  // the aliased scene, or `name`
    static bool isSceneName(std::string_view name);  // letters, digits, '_', '-'; 1 to 64 of them
    // scenesDir/NAME.json; empty when `name` is no scene name.
    std::filesystem::path fileOf(std::string_view name) const;

    // Checks a scene without building it: the errors a load would log; none when it would load.
    std::vector<SceneError> validate(std::string_view name) const;
    static std::vector<SceneError> validateFile(const std::filesystem::path& file) {
        return validateSceneFile(file);
    }

    void endOfFrame() override;

private:
    struct Impl;
    bool refusesName(std::string_view name) const;  // logs why a name is no scene name
    bool load(const std::string& name, SceneFile& file);
    void switchTo(const std::string& name, const SceneFile& file);
    void report(const std::string& name, const SceneFile& file) const;
    std::filesystem::path dir_;
    std::string active_;
    std::shared_ptr<Impl> impl_;
};

// The current world's scene manager (added by the client at start); throws std::logic_error when
// the world has none.
SceneManager& scenes();

}  // namespace engine
