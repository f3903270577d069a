#include "level/Manager.h"

#include <string>

#include "GameKeys.h"
#include "level/GameManager.h"
#include "platform/minimap/MiniMap.h"

namespace {
// Levels 7 to 10 (indices 6 to 9) are driven in the spawner's own bus.
constexpr int kFirstNewBusLevel = 6;
constexpr int kFuelLevel = 3;               // level 4
constexpr int kCheckpointLevel = 4;         // level 5
constexpr float kFuelPerSecond = -0.0016f;  // a full gauge lasts 625 s of game time
}  // namespace

void Manager::reflect(engine::TypeBuilder<Manager>& t) {
    t.field("animator", &Manager::animator)
        .field("fader", &Manager::fader)
        .field("CutScenes", &Manager::CutScenes)
        .field("Cars", &Manager::Cars)
        .field("newBus", &Manager::newBus)
        .field("spawnPoints", &Manager::spawnPoints)
        .field("fuelBar", &Manager::fuelBar)
        .field("fillerImage", &Manager::fillerImage)
        .field("Currentcar", &Manager::Currentcar)
        .field("openLevel", &Manager::openLevel)
        .sequence("controlLevel1", &Manager::controlLevel1)
        .sequence("controlLevel2", &Manager::controlLevel2)
        .sequence("controlLevel3", &Manager::controlLevel3)
        .sequence("controlLevel4", &Manager::controlLevel4)
        .sequence("controlLevel5", &Manager::controlLevel5)
        .sequence("controlLevel6", &Manager::controlLevel6)
        .sequence("controlLevel7", &Manager::controlLevel7)
        .sequence("controlLevel8", &Manager::controlLevel8)
        .sequence("controlLevel9", &Manager::controlLevel9)
        .sequence("controlLevel10", &Manager::controlLevel10);
}

engine::Ref<engine::SceneObject> playerBus() {
    Manager& m = levelManager();
    return m.Cars[m.Currentcar];
}

engine::Ref<engine::SceneObject> findPlayerBus() {
    const GameManager* gm = GameManager::Instance.tryGet();
    const Manager* m = gm ? gm->object().getComponent<Manager>().tryGet() : nullptr;
    if (!m || m->Currentcar < 0 || m->Currentcar >= m->Cars.size()) return {};
    return m->Cars[m->Currentcar];
}

Manager& levelManager() { return GameManager::Instance->object().component<Manager>(); }

void Manager::started() {
    gameManager_ = GameManager::Instance;
    animator = fader->component<engine::Animator>().self<engine::Animator>();
    Currentcar = engine::prefs().getInt(keys::kActivePlayer);
    if (Currentcar < 0 || Currentcar >= Cars.size()) {
        // The garage writes only its own indices; a scene with fewer buses still drives bus 0.
        engine::log().info("ActivePlayer " + std::to_string(Currentcar) + " is not one of the " +
                           std::to_string(Cars.size()) + " buses: bus 0 drives");
        Currentcar = 0;
    }
    // A stored level outside the missions is a free ride (-1), whatever its value.
    const int lvl = gameManager_->lvl;
    openLevel = GameManager::isMissionLevel(lvl) ? lvl - 1 : -1;
    spawnCar();
}

void Manager::placeBus(engine::Ref<engine::SceneObject> bus,
                       engine::Ref<engine::SceneObject> spawnPoint) {
    bus->setPose(spawnPoint->position(), spawnPoint->rotation());
    bus->setActive(true);
    gameManager_->miniMap->component<engine::MiniMap>().follow(bus);
}

void Manager::spawnCar() {
    const int level = openLevel + 1;
    if (!GameManager::isMissionLevel(level)) {
        // Free ride (logged by the controller): nothing opens the driving controls but us.
        placeBus(Cars[Currentcar], spawnPoints[0]);
        gameManager_->showRccCanvas();
        return;
    }
    placeBus(Cars[Currentcar], spawnPoints[openLevel]);
    if (openLevel >= kFirstNewBusLevel) {
        Cars[Currentcar]->setActive(false);
        placeBus(newBus, spawnPoints[openLevel]);
        Cars[Currentcar] = newBus;
    }
    startSequence("controlLevel" + std::to_string(level));
}

void Manager::update() {
    if (openLevel == kFuelLevel) drainFuel();
    if (openLevel == kCheckpointLevel) {
        GameManager& gm = gameManager_.get();
        gm.checkPointCounterText->setTextUtf8(std::to_string(gm.checkPointCounter));
    }
}

void Manager::drainFuel() {
    GameManager& gm = gameManager_.get();
    if (gm.levelEnded) return;  // the bus is at the pump, or the level is won
    engine::Image& filler = fillerImage.get();
    filler.setFillAmount(filler.fillAmount() + engine::deltaTime() * kFuelPerSecond);
    // openFailPanel raises Fail to 2, so an empty gauge fails the level once.
    if (filler.fillAmount() == 0 && gm.Fail == 1)
        gm.failLevel(fuelBar, "Out of fuel! Drive to the fuel station before the gauge runs dry.");
}
