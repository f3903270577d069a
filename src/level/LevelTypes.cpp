/*
 * Registers the level's types with the engine's registry, each under a text name equal to its
 * class name.
 */
#include "GameTypes.h"
#include "level/CLProgress.h"
#include "level/GameManager.h"
#include "level/LevelResult.h"
#include "level/Manager.h"
#include "level/TimerScript.h"
#include "platform/core/Engine.h"

void registerLevelTypes() {
    engine::Registry& r = engine::registry();
    // The names are plain string literals, so renaming a class leaves its registered name
    // unchanged.
    r.add<GameManager>("GameManager");
    r.add<Manager>("Manager");
    r.add<CLProgress>("CLProgress");
    r.add<TimerScript>("TimerScript");
    r.add<LevelResult>("LevelResult");
}
