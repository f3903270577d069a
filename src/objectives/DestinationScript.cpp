#include "objectives/DestinationScript.h"

#include <vector>

#include "level/GameManager.h"
#include "level/Manager.h"
#include "objectives/StopListener.h"
#include "objectives/StudentWalk.h"
#include "platform/anim/Animation.h"
#include "platform/minimap/MiniMap.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {
constexpr float kBrakeDrag = 5.0f;
constexpr float kDrivingDrag = 0.05f;
constexpr float kRefuelPerSecond = 0.18f;

engine::Rigidbody& busBody() { return playerBus()->component<engine::Rigidbody>(); }
void brake() { busBody().drag = kBrakeDrag; }
void freeze() { busBody().isKinematic = true; }
void fade(const char* state) { levelManager().animator->play(state); }
}  // namespace

void DestinationScript::update() {
    if (!fuel) return;
    engine::Image& filler = levelManager().fillerImage.get();
    if (filler.fillAmount() < 1) {
        filler.setFillAmount(filler.fillAmount() + engine::deltaTime() * kRefuelPerSecond);
    }
}

void DestinationScript::triggerEntered(engine::Ref<engine::SceneObject> other) {
    if (stopStarted_) return;
    brake();
    if (other != playerBus()) return;
    if (!destination) {
        stopStarted_ = true;
        startSequence("controlDestination");
    } else if (!levelEndStarted_) {
        levelEndStarted_ = true;
        startSequence("endLevel");
    }
}

engine::Sequence DestinationScript::controlDestination() {
    object().component<engine::MiniMapMarker>().isActive = false;
    destMesh->setActive(false);
    fade("Fade_Out");
    co_await engine::seconds(2);

    playerBus()->setActive(false);
    engine::Ref<engine::SceneObject> replacement = ArronObjects[0];
    replacement->setActive(true);
    Manager& manager = levelManager();
    manager.Cars[manager.Currentcar] = replacement;
    GameManager::Instance->miniMap->component<engine::MiniMap>().follow(replacement);
    StopListener::tellPlayerBus([](StopListener& bus) { bus.busExchanged(); });
    fade("Fade_In");
    co_await engine::seconds(1);

    engine::Ref<GameManager> gm = GameManager::Instance;
    gm->instructionText->component<engine::Text>().setTextUtf8(statement);
    gm->openInstructionPanel();
    next->setActive(true);
    busBody().drag = kDrivingDrag;
}

void DestinationScript::swapObjects() {
    for (const engine::Ref<engine::SceneObject>& o : ArroffObjects) o->setActive(false);
    int turn = 0;
    for (const engine::Ref<engine::SceneObject>& o : ArronObjects) {
        if (o->getComponent<StudentWalk>())
            StudentWalk::sendOff(o, turn++);
        else
            o->setActive(true);
    }
}

// --- The level ends -----------------------------------------------------------------------
//
// Each level closes with its own row of steps, read top to bottom; a wait suspends the sequence
// for that many seconds of game time. "Pay" opens the success panel (sound, 300 coins, progress);
// destroying the zone ends the sequence and is always the last step.

namespace {

struct Step {
    enum Kind {
        Wait,           // `seconds` of game time
        Brake,          // drag 5 on the bus
        Freeze,         // the bus kinematic
        HideMarker,     // the zone's visible marker off
        FadeOut,        // the screen to black
        FadeIn,         // and clear again
        Swap,           // ArroffObjects off, then ArronObjects on, behind the dark screen
        StopFuelPop,    // the fuel gauge's "FuelPopAnimation" stops
        FuelPopCenter,  // and "FuelPopCenter" plays
        Refuel,         // the zone refills the gauge every frame from now on
        HideFuelBar,
        StopTimer,     // the countdown object off
        Pay,           // openSuccessPanel
        HideControls,  // unless the player has already driven on from the success panel
        FinalPanel,    // level 10: the best time, the dark backdrop and the final panel
        Destroy,       // the zone's own object
    };
    Kind kind;
    double seconds = 0;
};

using Row = std::vector<Step>;
const Row kSuccess = {{Step::Pay}, {Step::Destroy}};
Row operator+(Row a, const Row& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Props are exchanged behind the dark screen; level 6 darkens it twice.
Row swapBehindTheFade(bool twice, double shown) {
    Row r = {{Step::HideMarker}, {Step::FadeOut}, {Step::Wait, 1.5}};
    if (twice) r = r + Row{{Step::FadeOut}, {Step::Wait, 1.5}};
    return r + Row{{Step::Swap}, {Step::FadeIn}, {Step::Wait, shown}};
}

const Row kClosings[GameManager::kLevelCount] = {
    /* 1 */ {{Step::Brake},
             {Step::Wait, 4},
             {Step::Pay},
             {Step::Wait, 5},
             {Step::HideControls},
             {Step::Destroy}},
    /* 2 */ swapBehindTheFade(false, 6) + kSuccess,
    /* 3 */ swapBehindTheFade(false, 5) + kSuccess,
    /* 4 */
    Row{{Step::Brake},
        {Step::HideMarker},
        {Step::StopFuelPop},
        {Step::FadeOut},
        {Step::Wait, 0.5},
        {Step::Freeze},
        {Step::FuelPopCenter},
        {Step::FadeIn},
        {Step::Wait, 1},
        {Step::Refuel},
        {Step::Wait, 5},
        {Step::HideFuelBar},
        {Step::Wait, 1}} +
        kSuccess,
    /* 5 */ swapBehindTheFade(false, 5) + kSuccess,
    /* 6 */ swapBehindTheFade(true, 5) + kSuccess,
    /* 7 */ Row{{Step::Brake}, {Step::Wait, 0.5}, {Step::Freeze}, {Step::Wait, 4}} + kSuccess,
    /* 8 */
    Row{{Step::HideMarker},
        {Step::Brake},
        {Step::Wait, 0.5},
        {Step::Freeze},
        {Step::StopTimer},
        {Step::FadeOut},
        {Step::Wait, 2},
        {Step::FadeIn}} +
        kSuccess,
    /* 9 */ Row{{Step::HideMarker}, {Step::Wait, 3}} + kSuccess,
    /* 10 */ swapBehindTheFade(false, 5) + Row{{Step::FinalPanel}, {Step::Destroy}},
};

}  // namespace

void DestinationScript::closingStep(int kind) {
    GameManager& gm = GameManager::Instance.get();
    switch (static_cast<Step::Kind>(kind)) {
        case Step::Brake:
            brake();
            break;
        case Step::Freeze:
            freeze();
            break;
        case Step::HideMarker:
            destMesh->setActive(false);
            break;
        case Step::FadeOut:
            fade("Fade_Out");
            break;
        case Step::FadeIn:
            fade("Fade_In");
            break;
        case Step::Swap:
            swapObjects();
            break;
        case Step::StopFuelPop:
            levelManager().fuelBar->component<engine::Animation>().Stop("FuelPopAnimation");
            break;
        case Step::FuelPopCenter:
            levelManager().fuelBar->component<engine::Animation>().Play("FuelPopCenter");
            break;
        case Step::Refuel:
            fuel = true;
            break;
        case Step::HideFuelBar:
            levelManager().fuelBar->setActive(false);
            break;
        case Step::StopTimer:
            gm.timer->setActive(false);
            break;
        case Step::Pay:
            gm.openSuccessPanel();
            break;
        case Step::HideControls:
            if (gm.SuccessPanel->activeSelf()) gm.hideRccCanvas();
            break;
        case Step::FinalPanel:
            gm.openFinalPanel();
            break;
        case Step::Destroy:
            engine::destroy(objectRef());
            break;
        case Step::Wait:
            break;
    }
}

engine::Sequence DestinationScript::endLevel() {
    GameManager& gm = GameManager::Instance.get();
    gm.levelEnded = true;  // from here on nothing can fail the level
    gm.rccCanvas->setActive(false);
    // No level of the game: the controls are hidden and the zone stays.
    if (!GameManager::isMissionLevel(gm.lvl)) co_return;
    for (const Step& step : kClosings[gm.lvl - 1]) {
        if (step.kind == Step::Wait)
            co_await engine::seconds(step.seconds);
        else
            closingStep(step.kind);
    }
}

void DestinationScript::reflect(engine::TypeBuilder<DestinationScript>& t) {
    t.field("destination", &DestinationScript::destination)
        .field("next", &DestinationScript::next)
        .optional()
        .field("statement", &DestinationScript::statement)
        .field("destMesh", &DestinationScript::destMesh)
        .field("fuel", &DestinationScript::fuel)
        .field("ArroffObjects", &DestinationScript::ArroffObjects)
        .field("ArronObjects", &DestinationScript::ArronObjects)
        .sequence("controlDestination", &DestinationScript::controlDestination)
        .sequence("endLevel", &DestinationScript::endLevel);
}
