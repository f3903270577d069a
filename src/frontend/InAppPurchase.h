#pragma once
// The bus garage: browse the buses one at a time, buy locked ones with coins, pick the one to
// drive. Index i of Player, CameraPoint, PlayerKey and PlayerPrice is the same bus. The price
// text shows the price of a bus still for sale, "Owned" for a bought one and "Driving" for the
// chosen one; the back key leaves for the screen the garage was opened from.

#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

class InAppPurchase : public engine::Component {
public:
    engine::Ref<engine::Camera> MainCamera;
    engine::Ref<engine::Canvas> MainCanvas;
    engine::CheckedArray<engine::Ref<engine::SceneObject>> Player;
    engine::CheckedArray<engine::Ref<engine::SceneObject>> CameraPoint;
    engine::CheckedArray<std::string> PlayerKey;
    engine::CheckedArray<int> PlayerPrice;
    int CurrentObject = 0;
    engine::Ref<engine::Text> PriceText;
    engine::Ref<engine::Text> TotalCoinsText;
    engine::Ref<engine::Button> UnlockButton;
    engine::Ref<engine::Button> PlayButton;
    engine::Ref<engine::SceneObject> WatchVideoPopup;
    engine::AudioClip ButtonClickSound;

    void created() override;
    void started() override;
    void update() override;

    void NextButton();
    void BackButton();
    void f_UnlockButton();
    void f_PlayButton();
    void addCoins();
    void b_ClickSound();
    // Leaves for the screen the garage was opened from (its back button and the back key).
    void LeaveGarage();

    // The number of buses: the camera stands, or fewer when the four lists disagree (a content
    // error reported when the garage is created).
    int busCount() const;

    static void reflect(engine::TypeBuilder<InAppPurchase>& t);

private:
    void show(int bus);
    void refreshButtons();
    void showPrice();
    void showCoins(int coins);
};
