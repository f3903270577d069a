// Every scene the game ships validates against the game's registered types.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "platform/content/SceneManager.h"

namespace {

// Validates each .json file in the scenes folder and prints a failing file's errors one per line.
std::string joined(const std::vector<engine::SceneError>& errors) {
    std::string out;
    for (const auto& e : errors) out += e.text() + "\n";
    return out;
}

TEST(GameScenes, EveryShippedSceneValidates) {
    game::registerAllTypes();
    std::filesystem::path dir = std::filesystem::path(SCHOOLBUS_ASSETS_DIR) / "scenes";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        ++checked;
        std::vector<engine::SceneError> errors = engine::SceneManager::validateFile(entry.path());
        // EXPECT lets the loop go on, so one bad scene does not hide errors in later ones.
        EXPECT_TRUE(errors.empty()) << joined(errors);
    }
    // An empty folder counts as skipped, not passed; a missing one makes directory_iterator throw.
    if (checked == 0) GTEST_SKIP() << "no scene files in " << dir;
}

}  // namespace
