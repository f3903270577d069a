/*
 * Runs the timed waits of the splash and the loading scene, each as a sequence begun in started.
 * On the splash, firstStage enables the MenuManager on the same object after 9 seconds, and wait
 * takes 9 more before it swaps the canvases. LoadingScript polls its load once a frame.
 */
#include "GameKeys.h"
#include "frontend/LoadingBeforeMenu.h"
#include "frontend/LoadingScript.h"
#include "frontend/MenuManager.h"
#include "platform/content/SceneManager.h"
#include "platform/prefs/PrefStore.h"

using namespace engine;

void LoadingBeforeMenu::reflect(TypeBuilder<LoadingBeforeMenu>& t) {
    t.field("loadingBar", &LoadingBeforeMenu::loadingBar)
        .sequence("firstStage", &LoadingBeforeMenu::firstStage);
}

void LoadingBeforeMenu::started() { startSequence("firstStage"); }

Sequence LoadingBeforeMenu::firstStage() {
    setTimeScale(1);
    loadingBar->setFillAmount(0);
    co_await seconds(9);
    // The MenuManager has to be disabled until now, or its own 9 seconds would run alongside
    // these.
    object().component<MenuManager>().setEnabled(true);
    setEnabled(false);
}

void MenuManager::reflect(TypeBuilder<MenuManager>& t) {
    t.field("MainCanvas", &MenuManager::MainCanvas)
        .field("LoadingCanvas", &MenuManager::LoadingCanvas)
        .sequence("wait", &MenuManager::wait);
}

void MenuManager::started() {
    setTimeScale(1);
    startSequence("wait");
}

Sequence MenuManager::wait() {
    co_await seconds(9);
    MainCanvas->setActive(true);
    LoadingCanvas->setActive(false);
    prefs().setInt(keys::kLoading, 1);
}

void LoadingScript::reflect(TypeBuilder<LoadingScript>& t) {
    t.field("loadingObj", &LoadingScript::loadingObj)
        .field("loadingFiller", &LoadingScript::loadingFiller)
        .field("sceneToLoad", &LoadingScript::sceneToLoad)
        .sequence("load", &LoadingScript::load);
}

void LoadingScript::started() {
    setTimeScale(1);
    startSequence("load");
}

Sequence LoadingScript::load() {
    co_await seconds(2);
    std::shared_ptr<const AsyncLoad> operation = scenes().loadSceneAsync(sceneToLoad);
    for (;;) {
        // Checked before the bar is touched: once loadingObj is destroyed, the sequence returns
        // and does not reach loadingFiller again.
        if (operation->isDone) {
            log().info("loading is complete");
            destroy(loadingObj);
            co_return;
        }
        // A progress of 0.45 fills 0.45 of the bar; 0.9 already fills it.
        loadingFiller->component<Image>().setFillAmount(barFill(operation->progress));
        co_await nextFrame();
    }
}
