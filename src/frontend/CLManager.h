#pragma once
// Level selection: open levels show their icon, locked ones a lock; choosing an open level stores
// its number and goes on to the loading scene.

#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/ui/Sprite.h"

class CLManager : public engine::Component {
public:
    int levelID = 0;
    std::string levelKey = "Level";
    engine::CheckedArray<engine::Sprite> levelIcons;
    engine::CheckedArray<engine::Sprite> lockImages;
    engine::Ref<engine::SceneObject> levelCanvas;
    engine::AudioClip ButtonClickSound;

    void started() override;
    void update() override;

    void LevelSelect(int selectedLevel);
    void carSelectionScreen();
    void reset();
    void b_ClickSound();

    static void reflect(engine::TypeBuilder<CLManager>& t);
};
