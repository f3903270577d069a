/*
 * Registers the engine's own component types first, then those of the game's five subsystems.
 */
#include "GameTypes.h"

#include "platform/EngineTypes.h"

namespace game {

void registerAllTypes() {
    engine::registerEngineTypes();
    registerLevelTypes();
    registerObjectivesTypes();
    registerPresentationTypes();
    registerFrontendTypes();
    registerAdsTypes();
}

}  // namespace game
