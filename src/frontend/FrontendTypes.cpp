/*
 * Adds the front end's component types to the engine's registry, each under a string equal to its
 * class name, and gives the level selection scene a second name.
 */
#include "GameTypes.h"
#include "frontend/CLManager.h"
#include "frontend/EraseConfirm.h"
#include "frontend/InAppPurchase.h"
#include "frontend/KeyBindings.h"
#include "frontend/LoadingBeforeMenu.h"
#include "frontend/LoadingScript.h"
#include "frontend/MainMenu.h"
#include "frontend/MenuManager.h"
#include "frontend/MusicOn.h"
#include "platform/content/SceneManager.h"

// Has to run before CLManager::reset loads "LevelSlector", since the alias is made here.
void registerFrontendTypes() {
    engine::Registry& r = engine::registry();
    r.add<MainMenu>("MainMenu");
    r.add<MusicOn>("MusicOn");
    r.add<LoadingBeforeMenu>("LoadingBeforeMenu");
    r.add<MenuManager>("MenuManager");
    r.add<LoadingScript>("LoadingScript");
    r.add<CLManager>("CLManager");
    r.add<InAppPurchase>("InAppPurchase");
    r.add<EraseConfirm>("EraseConfirm");
    r.add<KeyBindings>("KeyBindings");
    // The level menus ask for the level selection by the misspelt name its scene once had.
    engine::SceneManager::addAlias("LevelSlector", "LevelSelector");
}
