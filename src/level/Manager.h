#pragma once
// The bus spawner of the game scene: places the chosen bus at the level's spawn point, points the
// minimap at it, starts the level's mission script, and runs the fuel gauge of level 4 and the
// checkpoint counter of level 5 every frame.

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/ui/Image.h"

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
    void spawnCar();

    // The ten mission scripts.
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
};

// The player's bus: element Currentcar of Cars of the level controller's bus spawner, looked up
// afresh at every use.
engine::Ref<engine::SceneObject> playerBus();
// The bus spawner on the level controller's object.
Manager& levelManager();
