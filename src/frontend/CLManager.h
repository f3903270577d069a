#pragma once
// Level selection: open levels show their icon, locked ones a lock; choosing an open level stores
// its number and goes on to the loading scene. Finished levels carry a badge, a locked one says
// on screen what to finish first, and the reset asks before it erases.

#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

class CLManager : public engine::Component {
public:
    int levelID = 0;
    std::string levelKey = "Level";
    engine::CheckedArray<engine::Sprite> levelIcons;
    engine::CheckedArray<engine::Sprite> lockImages;
    engine::Ref<engine::SceneObject> levelCanvas;
    engine::AudioClip ButtonClickSound;
    // Optional: the coin balance; the notice a locked level's click writes (its object shown
    // then); one badge per level button, shown when that level is finished; one text per level
    // button with the level's stars, shown (its object) once the level is finished.
    engine::Ref<engine::Text> coinsText;
    engine::Ref<engine::Text> lockedNotice;
    engine::CheckedArray<engine::Ref<engine::SceneObject>> doneBadges;
    engine::CheckedArray<engine::Ref<engine::Text>> starTexts;

    void started() override;
    void update() override;

    void LevelSelect(int selectedLevel);
    void Back();  // the on-screen back button: to the main menu, as the back key goes
    void carSelectionScreen();
    void reset();
    void b_ClickSound();

    static void reflect(engine::TypeBuilder<CLManager>& t);

private:
    std::string lockedMessage(int selectedLevel) const;
};
