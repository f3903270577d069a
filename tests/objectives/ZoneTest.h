#pragma once
// The game scene of the level tests, with what the zones need on top: rigid bodies on the buses,
// a stored balance, and helpers to place zones in the running level and to drive into them.

#include <string>

#include "level/LevelFixture.h"
#include "objectives/ObjectivesTest.h"
#include "platform/physics/Rigidbody.h"

namespace objectivestest {

using engine::Ref;
using engine::SceneObject;

inline constexpr float kDrivingDrag = 0.05f;
inline constexpr float kBrakeDrag = 5.0f;
inline constexpr int kStartingCoins = 200;

class ZoneTest : public leveltest::LevelFixture {
protected:
    // Starts level `level` (a number outside 1..10 gives the free ride) with 200 coins stored and
    // every bus on a rigid body in driving trim, and runs its first half second, so that the
    // mission script's first steps are over and the level's later steps (from 7.1 s on) are ahead.
    void startZoneLevel(int level) {
        storeKeys(level);
        engine::prefs().setInt(keys::kTotalMoney, kStartingCoins);
        buildScene();
        for (Ref<SceneObject> bus : {s.bus0, s.bus1, s.newBus})
            bus->addComponent<engine::Rigidbody>()->drag = kDrivingDrag;
        frame();
        runFor(0.5);
    }

    // The running level's root, or the scene root in the free ride.
    Ref<SceneObject> root() const {
        const int level = gm().lvl;
        return GameManager::isMissionLevel(level) ? s.levels[level - 1] : Ref<SceneObject>{};
    }
    Ref<SceneObject> object(const std::string& name, Ref<SceneObject> parent, bool active = true) {
        Ref<SceneObject> o = w.createObject(name, parent);
        o->setActive(active);
        return o;
    }
    // A collider that is not the bus: a student walking through the zone.
    Ref<SceneObject> student() { return object("Student", root()); }

    static Ref<SceneObject> bus() { return playerBus(); }
    static engine::Rigidbody& body(Ref<SceneObject> bus) {
        return bus->component<engine::Rigidbody>();
    }
    void enter(Ref<SceneObject> zone, Ref<SceneObject> other) { w.sendTriggerEntered(zone, other); }
    std::string faderState() const { return faderAnimator().currentState(); }
    double now() const { return w.time().gameTime; }

    // Frames of `seconds` at scale 1: ends even when a panel stops the time.
    void runFor(double seconds) { frames(framesIn(seconds)); }
    std::map<std::string, double> watch(double seconds, const Watches& watches) {
        return testsupport::watch(w, seconds, watches);
    }
    double timeUntil(const std::function<bool()>& holds, double limit) {
        return testsupport::timeUntil(w, holds, limit);
    }
};

}  // namespace objectivestest
