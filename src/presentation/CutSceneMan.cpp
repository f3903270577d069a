/*
 * Looks up the level controller by name at start and, separately, runs a timed fade that ends in
 * the instruction panel. The two do not depend on each other: manageEnvironment reaches the panel
 * through GameManager::Instance, not through gameManObj.
 */
#include "presentation/CutSceneMan.h"

#include "level/GameManager.h"

using namespace engine;

void CutSceneMan::reflect(TypeBuilder<CutSceneMan>& t) {
    t.field("CutScene", &CutSceneMan::CutScene)
        .field("animation", &CutSceneMan::animation)
        .optional()
        .field("animator", &CutSceneMan::animator)
        .field("blackImg", &CutSceneMan::blackImg)
        .field("animCount", &CutSceneMan::animCount)
        .field("gameManObj", &CutSceneMan::gameManObj)
        .optional()
        .field("manager", &CutSceneMan::manager)
        .optional()
        .sequence("manageEnvironment", &CutSceneMan::manageEnvironment);
}

void CutSceneMan::created() { animCount = 1; }

void CutSceneMan::started() {
    // Replaces whatever the scene file gave for gameManObj and manager.
    gameManObj = world().find("GameManager");
    // Fails with a message that names the object, before the next line uses the handle.
    if (!gameManObj) throw MissingReference("no active scene object named 'GameManager'");
    manager = gameManObj->component<Manager>().self<Manager>();
}

Sequence CutSceneMan::manageEnvironment(float /*waitTime*/) {
    animator->setTrigger("FadeOut");
    // The waits run one after the other, so the panel opens 4 seconds after the trigger.
    co_await seconds(2);
    co_await seconds(2);
    GameManager::Instance->openInstructionPanel();
}
