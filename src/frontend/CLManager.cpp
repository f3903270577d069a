/*
 * Draws the level selection from stored progress and turns clicks into scene changes. On start the
 * saved number of finished levels goes into levelID, which picks icon or lock for each canvas
 * child and is what a later click is checked against. A click on an open level stores its number
 * under levelKey and loads the loading scene; a click on a locked one writes the notice and stays.
 * Badges and stars are asked for level by level, apart from levelID.
 */
#include "frontend/CLManager.h"

#include <algorithm>

#include "GameKeys.h"
#include "level/LevelStars.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "platform/content/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Image.h"

using namespace engine;

void CLManager::reflect(TypeBuilder<CLManager>& t) {
    t.field("levelID", &CLManager::levelID)
        .field("levelKey", &CLManager::levelKey)
        .field("levelIcons", &CLManager::levelIcons)
        .field("lockImages", &CLManager::lockImages)
        .field("levelCanvas", &CLManager::levelCanvas)
        .field("ButtonClickSound", &CLManager::ButtonClickSound)
        .field("coinsText", &CLManager::coinsText).optional()
        .field("lockedNotice", &CLManager::lockedNotice).optional()
        .field("doneBadges", &CLManager::doneBadges)
        .field("starTexts", &CLManager::starTexts)
        .op("LevelSelect", &CLManager::LevelSelect)
        .op("carSelectionScreen", &CLManager::carSelectionScreen)
        .op("Back", &CLManager::Back)
        .op("reset", &CLManager::reset)
        .op("b_ClickSound", &CLManager::b_ClickSound);
}

void CLManager::started() {
    // The stored progress is not trusted to be in range: below 0 counts as no level finished, past
    // the last level as every level finished (so that levelID + 1 cannot overflow).
    SceneObject& canvas = levelCanvas.get();
    levelID = std::clamp(prefs().getInt(keys::kSavedLevel), 0, canvas.childCount());
    for (int i = 0; i < canvas.childCount(); ++i) {
        Image& image = canvas.child(i)->component<Image>();
        // With 2 stored, children 0, 1 and 2 show their icons: two finished levels and the next
        // one. LevelSelect applies the same bound to numbers counted from 1, so the two must
        // change together.
        if (i <= levelID) {
            image.sprite = levelIcons[i];
            // At levelID 0 this branch is reached for child 0 alone, so the value is written once
            // per visit.
            if (levelID == 0) prefs().setInt(keys::kTutorial, 0);
        } else {
            image.sprite = lockImages[i];
        }
    }
    for (int i = 0; i < doneBadges.size(); ++i) doneBadges[i]->setActive(keys::finished(i + 1));
    for (int i = 0; i < starTexts.size(); ++i) {
        const int earned = stars::best(i + 1);
        starTexts[i]->setTextUtf8(stars::text(earned));
        starTexts[i]->object().setActive(earned > 0);
    }
    if (coinsText) coinsText->setTextUtf8(std::to_string(prefs().getInt(keys::kTotalMoney)));
}

// What a locked level's click says: the open levels that stand before it.
std::string CLManager::lockedMessage(int selectedLevel) const {
    // Holds for locked levels, where selectedLevel is at least levelID + 2 and last is therefore
    // never below next. With levelID 2, level 5 gives "levels 3 to 4" and level 4 gives "level 3".
    const int next = levelID + 1, last = selectedLevel - 1;
    return "Level " + std::to_string(selectedLevel) + " is locked: finish " +
           (next == last ? "level " + std::to_string(next)
                         : "levels " + std::to_string(next) + " to " + std::to_string(last)) +
           " first.";
}

void CLManager::update() {
    if (input().backKeyDown()) scenes().loadScene("MainMenu");
}

void CLManager::LevelSelect(int selectedLevel) {
    b_ClickSound();
    if (levelID + 1 < selectedLevel) {
        log().info("Level is Locked");
        if (lockedNotice) {
            lockedNotice->setTextUtf8(lockedMessage(selectedLevel));
            lockedNotice->object().setActive(true);
        }
        return;
    }
    prefs().setInt(levelKey, selectedLevel);
    scenes().loadScene("Loading");
    audio().setListenerVolume(1);
}

void CLManager::Back() {
    b_ClickSound();
    scenes().loadScene("MainMenu");
}

void CLManager::carSelectionScreen() {
    b_ClickSound();
    scenes().loadScene("Inapp");
}

void CLManager::reset() {
    keys::eraseAll();
    // Loading the scene afresh runs started() again, which redraws everything from the erased
    // progress. The name is an alias set up in registerFrontendTypes.
    scenes().loadScene("LevelSlector");
}

void CLManager::b_ClickSound() {
    object().component<AudioSource>().playOneShot(ButtonClickSound, 0.7f);
}
