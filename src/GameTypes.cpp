/*
 * Registers the engine's component types first, then each game subsystem's, all from the single
 * call registerAllTypes.
 */
#include "GameTypes.h"

#include "platform/EngineTypes.h"

namespace game {

void registerAllTypes() {
    engine::registerEngineTypes();
    registerLevelTypes();
    registerObjectivesTypes();
    registerPresentationTypes();
    registerTownTypes();
    registerFrontendTypes();
    registerAdsTypes();
    registerReplayTypes();
}

}  // namespace game
