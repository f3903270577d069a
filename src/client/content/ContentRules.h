#pragma once
// Inside the content check only: the rules it holds a scene to, and what a rule sees of the scene.
// The engine's rules (what any scene needs) are in ContentCheck.cpp, with the table of every rule;
// the bus game's own are in GameContentRules.cpp.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "client/content/ContentCheck.h"
#include "platform/core/Engine.h"

namespace client {

// One scene under check, built: its objects, and where the rules report.
class SceneCheck {
public:
    SceneCheck(std::string file, std::filesystem::path assetsDir,
               std::vector<ContentProblem>& problems);

    // Holds every object, and each of its components, to the rules of the table.
    void run(const std::vector<engine::Ref<engine::SceneObject>>& roots);

    const std::filesystem::path& assetsDir() const { return assetsDir_; }
    // Depth first, in file order: the order the scene's objects are reported in.
    const std::vector<const engine::SceneObject*>& objects() const { return objects_; }

    void problem(const engine::SceneObject& o, std::string reason);
    void problem(std::string where, std::string reason);

    // Whether the sprite or sound exists in the assets folder; asked of the disk once a file.
    bool assetExists(const engine::AssetValue& a);

    // What the game's rules note for the check across scenes: the garage's buses and the game
    // scene's, by name.
    std::vector<std::string> garageBuses, gameBuses;
    std::vector<std::string> garageHandling, gameHandling;  // handlingOf each of those buses
    std::string garagePath;

private:
    std::string file_;
    std::filesystem::path assetsDir_;
    std::vector<ContentProblem>& problems_;
    std::vector<const engine::SceneObject*> objects_;
    std::map<std::string, bool> assetFound_;
};

// A rule of the check, held to each object of a scene (onObject), or to each of its components of
// one registered type (onComponent; every component when `type` is null). A rule on a type gets
// components of that type only.
struct ContentRule {
    void (*onObject)(SceneCheck&, const engine::SceneObject&);
    const char* type;
    void (*onComponent)(SceneCheck&, const engine::SceneObject&, const engine::Component&);
};

// --- Helpers the rules share ---

bool contains(const engine::CheckedArray<std::string>& names, std::string_view name);
bool carries(const engine::SceneObject& o, std::string_view typeName);
// Adds `o` and everything below it, depth first in file order.
void collect(const engine::Ref<engine::SceneObject>& o,
             std::vector<const engine::SceneObject*>& out);

// --- The bus game's own rules (GameContentRules.cpp) ---

void checkOwnNeeds(SceneCheck& s, const engine::SceneObject& o);
void checkGarage(SceneCheck& s, const engine::SceneObject& o, const engine::Component& c);
void checkLevelSelection(SceneCheck& s, const engine::SceneObject& o, const engine::Component& c);
void checkLoading(SceneCheck& s, const engine::SceneObject& o, const engine::Component& c);
void checkMenu(SceneCheck& s, const engine::SceneObject& o, const engine::Component& c);
void checkVideoOffer(SceneCheck& s, const engine::SceneObject& o, const engine::Component& c);
void checkLevelLists(SceneCheck& s, const engine::SceneObject& o, const engine::Component& c);
void checkLevelHours(SceneCheck& s, const engine::SceneObject& o, const engine::Component& c);
void checkFaderStates(SceneCheck& s, const engine::SceneObject& o, const engine::Component& c);
void checkFuelBarClips(SceneCheck& s, const engine::SceneObject& o, const engine::Component& c);
void checkSpawnedBuses(SceneCheck& s, const engine::SceneObject& o, const engine::Component& c);
void checkStop(SceneCheck& s, const engine::SceneObject& o, const engine::Component& c);
void checkParking(SceneCheck& s, const engine::SceneObject& o, const engine::Component& c);
void checkCutSceneTrigger(SceneCheck& s, const engine::SceneObject& o, const engine::Component& c);
void checkPromotionIds(SceneCheck& s, const engine::SceneObject& o, const engine::Component& c);

// Across scenes: the scenes the game loads by name are all in `scenesDir`.
void checkLoadedScenes(const std::filesystem::path& scenesDir,
                       std::vector<ContentProblem>& problems);
// Across scenes: the garage's bus i is the bus the game scene drives for index i, with the
// handling figures it drives with (the bodies set them once, but each scene's own frame could
// still set a figure they leave alone).
struct GarageBuses {
    std::string file, path;
    std::vector<std::string> buses;
    std::vector<std::string> handling;  // of each bus (handlingOf)
};
// A bus's handling figures as the garage shows them: its VehicleController's and its mass.
std::string handlingOf(const engine::SceneObject* bus);
void checkGarageOrder(const std::vector<std::string>& gameBuses,
                      const std::vector<std::string>& gameHandling,
                      const std::vector<GarageBuses>& garages,
                      std::vector<ContentProblem>& problems);

}  // namespace client
