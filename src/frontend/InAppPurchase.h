#pragma once
// The bus garage: browse the buses one at a time, buy locked ones with coins, pick the one to
// drive. Index i of Player, CameraPoint, PlayerKey and PlayerPrice is the same bus. The price
// text shows the price of a bus still for sale, "Owned" for a bought one and "Driving" for the
// chosen one; the back key leaves for the screen the garage was opened from. The bus in view is
// named and described, and its handling drawn as bars beside the other buses': top speed, pull,
// brakes, turning and weight, read from its own VehicleController and Rigidbody, the figures it
// drives with.

#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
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
    // Optional, each for the bus in view: its name and what it is (index i is bus i; a bus past
    // the end of a list shows none), and one bar per handling figure in kHandling's order.
    engine::CheckedArray<std::string> PlayerName;
    engine::CheckedArray<std::string> PlayerAbout;
    engine::Ref<engine::Text> NameText;
    engine::Ref<engine::Text> AboutText;
    engine::CheckedArray<engine::Ref<engine::Image>> HandlingBars;

    // The handling figures the bars show, in order. The bus with the least of one shows a short
    // bar, the one with the most a full bar.
    enum Handling { TopSpeed, Pull, Brakes, Turning, Weight, kHandlingCount };
    static constexpr float kShortestBar = 0.2f;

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
    void showAbout();
    void showCoins(int coins);
};
