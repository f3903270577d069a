#pragma once
// The bus spawner of the game scene: places the chosen bus at the level's spawn point, points the
// minimap at it, starts the level's mission script, and runs the fuel gauge of level 4 and the
// checkpoint counter of level 5 every frame.

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/ui/Image.h"

class GameManager;

class Manager : public engine::Component {
public:
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::SceneObject> fader;
    engine::CheckedArray<engine::Ref<engine::SceneObject>> CutScenes;
    engine::CheckedArray<engine::Ref<engine::SceneObject>> Cars;
    engine::Ref<engine::SceneObject> newBus;
    engine::CheckedArray<engine::Ref<engine::SceneObject>> spawnPoints;
    engine::Ref<engine::SceneObject> fuelBar;
    engine::Ref<engine::Image> fillerImage;
    int Currentcar = 0;
    int openLevel = 0;

    void started() override;
    void update() override;
    // Run once, from the start hook; it starts the level's mission script, which must run once.
    void spawnCar();

    // The ten mission scripts, started by name from spawnCar: controlLevelN runs for level N.
    engine::Sequence controlLevel1();
    engine::Sequence controlLevel2();
    engine::Sequence controlLevel3();
    engine::Sequence controlLevel4();
    engine::Sequence controlLevel5();
    engine::Sequence controlLevel6();
    engine::Sequence controlLevel7();
    engine::Sequence controlLevel8();
    engine::Sequence controlLevel9();
    engine::Sequence controlLevel10();

    static void reflect(engine::TypeBuilder<Manager>& t);

    struct Mission;  // one row of the mission table (MissionScripts.cpp)

private:
    // The shape all ten scripts share, with the row's extras.
    engine::Sequence runMission(const Mission& mission);
    // Puts `bus` at `spawnPoint`, shows it, and points the minimap at it.
    void placeBus(engine::Ref<engine::SceneObject> bus,
                  engine::Ref<engine::SceneObject> spawnPoint);
    void drainFuel();

    // The level controller of this scene, taken when the spawner starts.
    engine::Ref<GameManager> gameManager_;
};

// The player's bus: element Currentcar of Cars of the level controller's bus spawner, looked up
// afresh at every use. playerBus() is for the level's own components, which run only beside a
// bus (its absence is a fault and throws); findPlayerBus() is empty where there is no bus to find
// (no level controller, no spawner, no such bus).
engine::Ref<engine::SceneObject> playerBus();
engine::Ref<engine::SceneObject> findPlayerBus();
// The bus spawner on the level controller's object.
Manager& levelManager();
