/*
 * Runs the garage around one index, CurrentObject: the next and back buttons move it, and camera,
 * bus model, buttons, price and description are then redrawn from it. Ownership, coins and the
 * chosen bus live in the preference store and are read again at each redraw, so the screen keeps
 * no copy of its own. Buying writes to that store and refreshes the affected parts, and playing
 * records the index before leaving. The free mode flag decides which scene follows, both when
 * playing and when leaving.
 */
#include "frontend/InAppPurchase.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "GameKeys.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/CanvasGroup.h"

using namespace engine;

namespace {

using Figures = std::array<float, InAppPurchase::kHandlingCount>;

// A bus's handling figures, in the bars' order; none for a model that does not drive.
std::optional<Figures> handlingOf(const SceneObject& bus) {
    const Ref<VehicleController> v = bus.getComponent<VehicleController>();
    const Ref<Rigidbody> body = bus.getComponent<Rigidbody>();
    // Both components are needed, because the mass comes from the body and the other four figures
    // from the controller.
    if (!v || !body) return std::nullopt;
    // The order must match the Handling enum, since showAbout uses one index for the figure and
    // for its bar.
    return Figures{v->topSpeed, v->acceleration, v->brakeDeceleration, v->maxSteerAngle, body->mass};
}

}  // namespace

void InAppPurchase::reflect(TypeBuilder<InAppPurchase>& t) {
    t.field("MainCamera", &InAppPurchase::MainCamera)
        .field("MainCanvas", &InAppPurchase::MainCanvas)
        .field("Player", &InAppPurchase::Player)
        .field("CameraPoint", &InAppPurchase::CameraPoint)
        .field("PlayerKey", &InAppPurchase::PlayerKey)
        .field("PlayerPrice", &InAppPurchase::PlayerPrice)
        .field("CurrentObject", &InAppPurchase::CurrentObject)
        .field("PriceText", &InAppPurchase::PriceText)
        .field("TotalCoinsText", &InAppPurchase::TotalCoinsText)
        .field("UnlockButton", &InAppPurchase::UnlockButton)
        .field("PlayButton", &InAppPurchase::PlayButton)
        .field("WatchVideoPopup", &InAppPurchase::WatchVideoPopup)
        .field("ButtonClickSound", &InAppPurchase::ButtonClickSound)
        .field("PlayerName", &InAppPurchase::PlayerName)
        .field("PlayerAbout", &InAppPurchase::PlayerAbout)
        .field("NameText", &InAppPurchase::NameText).optional()
        .field("AboutText", &InAppPurchase::AboutText).optional()
        .field("HandlingBars", &InAppPurchase::HandlingBars)
        .op("NextButton", &InAppPurchase::NextButton)
        .op("BackButton", &InAppPurchase::BackButton)
        .op("LeaveGarage", &InAppPurchase::LeaveGarage)
        .op("f_UnlockButton", &InAppPurchase::f_UnlockButton)
        .op("f_PlayButton", &InAppPurchase::f_PlayButton)
        .op("addCoins", &InAppPurchase::addCoins)
        .op("b_ClickSound", &InAppPurchase::b_ClickSound);
}

int InAppPurchase::busCount() const {
    // The shortest list sets the count, so an index below it is valid in all four. Lengths 6, 6, 5
    // and 6 give 5 buses.
    return std::min({Player.size(), CameraPoint.size(), PlayerKey.size(), PlayerPrice.size()});
}

// A mismatch is reported but not repaired: the lists stay as they are, and browsing stops at
// busCount().
void InAppPurchase::created() {
    if (Player.size() == CameraPoint.size() && Player.size() == PlayerKey.size() &&
        Player.size() == PlayerPrice.size())
        return;
    log().error("garage '" + object().path() +
                "': Player, CameraPoint, PlayerKey and PlayerPrice differ in length (" +
                std::to_string(Player.size()) + ", " + std::to_string(CameraPoint.size()) + ", " +
                std::to_string(PlayerKey.size()) + ", " + std::to_string(PlayerPrice.size()) +
                "); only the first " + std::to_string(busCount()) + " buses can be shown");
}

void InAppPurchase::started() {
    showCoins(prefs().getInt(keys::kTotalMoney));
    Player[0]->setActive(true);
    SceneObject& stand = CameraPoint[0].get();
    MainCamera->object().setPose(stand.position(), stand.rotation());
    // The first bus belongs to the player without a purchase. It is marked before showPrice()
    // reads the same key, which would otherwise show a price; after progress is erased, the next
    // visit marks it again.
    prefs().setInt(PlayerKey[0], 1);
    showPrice();
    showAbout();
    UnlockButton->object().setActive(false);
}

void InAppPurchase::update() {
    if (input().backKeyDown()) LeaveGarage();
}

// Free mode came from the main menu; otherwise the garage was opened from level selection.
void InAppPurchase::LeaveGarage() {
    scenes().loadScene(prefs().getInt(keys::kFreeMode) != 0 ? "MainMenu" : "LevelSelector");
}

// Expects an index in range and different from CurrentObject: the old bus is hidden last, so
// passing the same index would leave it hidden. NextButton and BackButton pass a neighbour and
// check the end of the list first.
void InAppPurchase::show(int bus) {
    int left = CurrentObject;
    CurrentObject = bus;
    SceneObject& stand = CameraPoint[CurrentObject].get();
    MainCamera->object().setPose(stand.position(), stand.rotation());
    Player[CurrentObject]->setActive(true);
    Player[left]->setActive(false);
}

void InAppPurchase::NextButton() {
    b_ClickSound();
    // Browsing does not wrap round: at the last bus the view stays and the buttons are merely
    // refreshed.
    if (CurrentObject < busCount() - 1) show(CurrentObject + 1);
    refreshButtons();
}

void InAppPurchase::BackButton() {
    b_ClickSound();
    if (CurrentObject > 0) show(CurrentObject - 1);
    refreshButtons();
}

void InAppPurchase::refreshButtons() {
    // Exactly 1 means owned, the value that started() and f_UnlockButton write; with any other
    // value the bus is for sale. The unlock and play buttons are therefore never both shown after
    // a refresh.
    bool owned = prefs().getInt(PlayerKey[CurrentObject]) == 1;
    UnlockButton->object().setActive(!owned);
    PlayButton->object().setActive(owned);
    showPrice();
    showAbout();
}

void InAppPurchase::showAbout() {
    if (NameText) NameText->setTextUtf8(CurrentObject < PlayerName.size() ? PlayerName[CurrentObject] : "");
    if (AboutText)
        AboutText->setTextUtf8(CurrentObject < PlayerAbout.size() ? PlayerAbout[CurrentObject] : "");
    // Without bars there is nothing to compare, so the pass over all the buses is skipped.
    if (HandlingBars.empty()) return;
    std::vector<Figures> all;
    for (int i = 0; i < busCount(); ++i)
        if (const std::optional<Figures> f = handlingOf(Player[i].get())) all.push_back(*f);
    // The bus in view is also in the list above if it drives at all, so its share below stays
    // between 0 and 1.
    const std::optional<Figures> shown = handlingOf(Player[CurrentObject].get());
    for (int k = 0; k < kHandlingCount && k < HandlingBars.size(); ++k) {
        if (!shown) {
            // A model that does not drive gets empty bars, which differ from the short bar of the
            // weakest driving bus.
            HandlingBars[k]->setFillAmount(0);
            continue;
        }
        float least = (*shown)[k], most = (*shown)[k];
        for (const Figures& f : all) {
            least = std::min(least, f[k]);
            most = std::max(most, f[k]);
        }
        // With top speeds 20, 25 and 30 and the 25 bus in view, the share is 5 / 10 = 0.5 and the
        // bar is filled to 0.2 + 0.8 * 0.5 = 0.6. When all the buses are equal the share is 1, a
        // full bar, which also avoids dividing by zero.
        const float share = most > least ? ((*shown)[k] - least) / (most - least) : 1;
        HandlingBars[k]->setFillAmount(kShortestBar + (1 - kShortestBar) * share);
    }
}

void InAppPurchase::showPrice() {
    // Ownership is tested first, so a bus not yet bought shows its price even if its index is the
    // one stored as active.
    if (prefs().getInt(PlayerKey[CurrentObject]) != 1)
        PriceText->setTextUtf8(std::to_string(PlayerPrice[CurrentObject]));
    else
        PriceText->setTextUtf8(prefs().getInt(keys::kActivePlayer) == CurrentObject ? "Driving"
                                                                                    : "Owned");
}

void InAppPurchase::f_UnlockButton() {
    b_ClickSound();
    int price = PlayerPrice[CurrentObject];
    int balance = prefs().getInt(keys::kTotalMoney);
    // A balance equal to the price is enough: 500 coins buy a bus for 500 and leave 0. With less,
    // the popup opens, the main canvas stops taking clicks, and neither coins nor ownership
    // change.
    if (balance < price) {
        WatchVideoPopup->setActive(true);
        MainCanvas->object().component<CanvasGroup>().interactable = false;
        return;
    }
    prefs().setInt(PlayerKey[CurrentObject], 1);
    UnlockButton->object().setActive(false);
    PlayButton->object().setActive(true);
    showCoins(keys::addToBalance(-price));
    // Comes after the key is written, because showPrice() reads it to replace the price with
    // "Owned" or "Driving".
    showPrice();
}

void InAppPurchase::f_PlayButton() {
    b_ClickSound();
    // The bus is stored as its index in the lists, not as its PlayerKey, so reordering the lists
    // changes which bus a saved choice means.
    prefs().setInt(keys::kActivePlayer, CurrentObject);
    scenes().loadScene(prefs().getInt(keys::kFreeMode) != 0 ? "Loading" : "LevelSelector");
}

void InAppPurchase::addCoins() {
    showCoins(keys::addToBalance(500));
}

void InAppPurchase::showCoins(int coins) { TotalCoinsText->setTextUtf8(std::to_string(coins)); }

void InAppPurchase::b_ClickSound() {
    object().component<AudioSource>().playOneShot(ButtonClickSound, 0.7f);
}
