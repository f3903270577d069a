#pragma once
// Scenes by name, from assets/scenes/NAME.json. A load requested during a frame takes effect at
// the end of that frame: the objects of the current scene are destroyed (persistent ones stay)
// and the new scene is built. An asynchronous load reads, validates and prepares the scene over
// several frames, reporting progress, and switches at the end of the frame in which it is done.
// "LevelSlector" is served by the level selection scene.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Engine.h"

namespace engine {

struct AsyncLoad {
    float progress = 0;  // 0 .. 1
    bool isDone = false;
};

class SceneManager : public Service {
public:
    explicit SceneManager(std::filesystem::path scenesDir);

    // Requests a load at the end of the frame.
    void loadScene(std::string_view name);
    std::shared_ptr<const AsyncLoad> loadSceneAsync(std::string_view name);
    // Replaces the current scene at once (start-up, tests). Returns false, with the error in the
    // log, when the scene file is missing or invalid; the current scene then stays.
    bool loadNow(std::string_view name);

    const std::string& activeScene() const { return active_; }
    const std::filesystem::path& scenesDir() const { return dir_; }
    static std::string resolveAlias(std::string_view name);  // "LevelSlector" -> "LevelSelector"

    void endOfFrame() override;

private:
    struct Impl;
    std::filesystem::path dir_;
    std::string active_;
    std::shared_ptr<Impl> impl_;
};

// The world's scene manager (added by the client at start).
SceneManager& scenes();

}  // namespace engine
