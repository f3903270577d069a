#pragma once
// The one list of every component type of the engine and the game, registered by name for scene
// files, buttons, scheduled calls and the script driver. Each subsystem registers its own types
// in its folder (src/level/LevelTypes.cpp, ...).

void registerLevelTypes();
void registerObjectivesTypes();
void registerPresentationTypes();
void registerTownTypes();
void registerFrontendTypes();
void registerAdsTypes();
void registerReplayTypes();

namespace game {
void registerAllTypes();
}
