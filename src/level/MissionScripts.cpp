// The ten mission scripts. Every script hides the driving controls, writes the level's
// instruction and starts the level's cut scene 0.1 s later; the table says what a level adds.

#include "level/GameManager.h"
#include "level/Manager.h"
#include "platform/anim/Animation.h"
#include "platform/minimap/MiniMap.h"
#include "platform/ui/Text.h"

struct Manager::Mission {
    const char* instruction;  // exact, odd punctuation included
    // Levels 3, 6 and 8: the destination whose minimap marker is hidden while the cut scene plays;
    // the object itself goes off 7 s later and the marker returns 3 s after that.
    engine::Ref<engine::SceneObject> GameManager::*destination = nullptr;
    bool markerOffBeforeCutScene = false;  // level 6 hides it just before the cut scene, not after
    bool countdown = false;  // level 8: the countdown comes on just before the marker returns
    bool fuelGauge = false;  // level 4: the gauge's pop stops at once, the gauge shows 16 s later
};

namespace {

using Mission = Manager::Mission;

const Mission kMissions[GameManager::kLevelCount] = {
    {.instruction = "Go and pick up the students!!"},
    {.instruction = "Drop the kids at the school!"},
    {.instruction = "Park the bus at the parking spot!!",
     .destination = &GameManager::destination3},
    {.instruction = "Your bus is low on fuel.Get to the fuel station and re-fill!",
     .fuelGauge = true},
    {.instruction = "Pick up the students and drop them off at the school"},
    {.instruction = "Your bus needs a color change. Go to the workshop and get the color changed!",
     .destination = &GameManager::destination6,
     .markerOffBeforeCutScene = true},
    {.instruction = "Pickup the kids from the school and drop them off at their homes!"},
    {.instruction = "Reach the school in time.Don't keep the kids waiting!!",
     .destination = &GameManager::destination8,
     .countdown = true},
    {.instruction = "Pickup the kids from the school and drop them off at their homes"},
    {.instruction = "Park the bus at the parking spot"},
};

constexpr double kCutSceneDelay = 0.1;
constexpr double kDestinationHidden = 7;  // after the cut scene starts
constexpr double kMarkerHidden = 3;       // after the destination goes off
constexpr double kFuelGaugeDelay = 16;    // after the cut scene starts

// Looked up at each use: the destination may be switched by the level's zones in between.
engine::MiniMapMarker& marker(GameManager& gm, const Mission& m) {
    return (gm.*m.destination)->component<engine::MiniMapMarker>();
}

}  // namespace

engine::Sequence Manager::runMission(const Mission& m) {
    if (m.fuelGauge) fuelBar->component<engine::Animation>().Stop("FuelPopCenter");
    gameManager_->rccCanvas->setActive(false);
    gameManager_->instructionText->component<engine::Text>().setTextUtf8(m.instruction);
    co_await engine::seconds(kCutSceneDelay);

    if (m.destination && m.markerOffBeforeCutScene) marker(*gameManager_, m).setActive(false);
    CutScenes[openLevel]->setActive(true);
    if (m.destination && !m.markerOffBeforeCutScene) marker(*gameManager_, m).setActive(false);

    if (m.destination) {
        co_await engine::seconds(kDestinationHidden);
        (gameManager_.get().*m.destination)->setActive(false);
        co_await engine::seconds(kMarkerHidden);
        if (m.countdown) gameManager_->timer->setActive(true);
        marker(*gameManager_, m).setActive(true);
    }
    if (m.fuelGauge) {
        co_await engine::seconds(kFuelGaugeDelay);
        fuelBar->setActive(true);
    }
}

engine::Sequence Manager::controlLevel1() { return runMission(kMissions[0]); }
engine::Sequence Manager::controlLevel2() { return runMission(kMissions[1]); }
engine::Sequence Manager::controlLevel3() { return runMission(kMissions[2]); }
engine::Sequence Manager::controlLevel4() { return runMission(kMissions[3]); }
engine::Sequence Manager::controlLevel5() { return runMission(kMissions[4]); }
engine::Sequence Manager::controlLevel6() { return runMission(kMissions[5]); }
engine::Sequence Manager::controlLevel7() { return runMission(kMissions[6]); }
engine::Sequence Manager::controlLevel8() { return runMission(kMissions[7]); }
engine::Sequence Manager::controlLevel9() { return runMission(kMissions[8]); }
engine::Sequence Manager::controlLevel10() { return runMission(kMissions[9]); }
