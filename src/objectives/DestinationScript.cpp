#include "objectives/DestinationScript.h"

#include "level/GameManager.h"
#include "level/Manager.h"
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
    for (const engine::Ref<engine::SceneObject>& o : ArronObjects) o->setActive(true);
}

engine::Sequence DestinationScript::endLevel() {
    engine::Ref<GameManager> gm = GameManager::Instance;
    gm->levelEnded = true;  // from here on nothing can fail the level
    gm->rccCanvas->setActive(false);
    // Pays the level, then removes the zone, which ends this sequence.
    auto success = [this, gm] {
        gm->openSuccessPanel();
        engine::destroy(objectRef());
    };
    const int level = gm->lvl;
    switch (level) {
        case 1:
            brake();
            co_await engine::seconds(4);
            gm->openSuccessPanel();
            co_await engine::seconds(5);
            // Unless the player has already driven on from the panel.
            if (gm->SuccessPanel->activeSelf()) gm->hideRccCanvas();
            engine::destroy(objectRef());
            break;
        case 2:
        case 3:
        case 5:
        case 6:
        case 10:
            // Props are exchanged behind the dark screen; level 6 darkens it twice.
            destMesh->setActive(false);
            fade("Fade_Out");
            co_await engine::seconds(1.5);
            if (level == 6) {
                fade("Fade_Out");
                co_await engine::seconds(1.5);
            }
            swapObjects();
            fade("Fade_In");
            co_await engine::seconds(level == 2 ? 6 : 5);
            if (level == 10) {
                // The last level shows the final panel: no sound, no coins, no progress.
                gm->recordBestTime();
                gm->blackImg->setActive(true);
                gm->SuccessPanel2->setActive(true);
                engine::destroy(objectRef());
            } else {
                success();
            }
            break;
        case 4: {
            brake();
            destMesh->setActive(false);
            engine::Ref<engine::SceneObject> fuelBar = levelManager().fuelBar;
            fuelBar->component<engine::Animation>().Stop("FuelPopAnimation");
            fade("Fade_Out");
            co_await engine::seconds(0.5);
            freeze();
            fuelBar->component<engine::Animation>().Play("FuelPopCenter");
            fade("Fade_In");
            co_await engine::seconds(1);
            fuel = true;
            co_await engine::seconds(5);
            fuelBar->setActive(false);
            co_await engine::seconds(1);
            success();
            break;
        }
        case 7:
            brake();
            co_await engine::seconds(0.5);
            freeze();
            co_await engine::seconds(4);
            success();
            break;
        case 8:
            destMesh->setActive(false);
            brake();
            co_await engine::seconds(0.5);
            freeze();
            gm->timer->setActive(false);
            fade("Fade_Out");
            co_await engine::seconds(2);
            fade("Fade_In");
            success();
            break;
        case 9:
            destMesh->setActive(false);
            co_await engine::seconds(3);
            success();
            break;
        default:
            // No level of the game: the controls are hidden and the zone stays.
            break;
    }
}

void DestinationScript::reflect(engine::TypeBuilder<DestinationScript>& t) {
    t.field("destination", &DestinationScript::destination)
        .field("next", &DestinationScript::next)
        .field("statement", &DestinationScript::statement)
        .field("destMesh", &DestinationScript::destMesh)
        .field("fuel", &DestinationScript::fuel)
        .field("ArroffObjects", &DestinationScript::ArroffObjects)
        .field("ArronObjects", &DestinationScript::ArronObjects)
        .sequence("controlDestination", &DestinationScript::controlDestination)
        .sequence("endLevel", &DestinationScript::endLevel);
}
