#pragma once
// A bus as the game scene makes one, on flat ground under real physics, with the driving controls
// shown so that the input drives it, and the recording mixer: the fixture of the tests of the
// bus's sounds and moving pieces. Each test adds the pieces it looks at.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "GameTypes.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/BulletPhysics.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/DrivingControls.h"
#include "platform/vehicle/VehicleController.h"
#include "support/EngineTest.h"
#include "support/Frames.h"

namespace presentationtest {

using testsupport::kFrame;

class DrivenBus : public testsupport::EngineTest {
protected:
    DrivenBus() {
        game::registerAllTypes();
        engine::input().reset();
        engine::audio().setMixer(std::make_unique<engine::NullMixer>());
        w.addService<engine::BulletPhysics>();
        engine::Ref<engine::SceneObject> ground = w.createObject("Ground");
        ground->setPosition({0, -0.5f, 0});
        ground->addComponent<engine::BoxCollider>()->size = {2000, 1, 2000};
        controls = w.createObject("RccCanvas");
        controls->addComponent<engine::DrivingControls>();
        bus = w.createObject("Bus");
        engine::Rigidbody& rb = bus->addComponent<engine::Rigidbody>().get();
        rb.mass = 2000;
        rb.drag = 0.05f;
        engine::BoxCollider& box = bus->addComponent<engine::BoxCollider>().get();
        box.center = {0, 1.5f, 0};
        box.size = {2.5f, 3, 10};
        bus->addComponent<engine::VehicleController>();
    }
    ~DrivenBus() override { engine::input().reset(); }

    engine::Ref<engine::SceneObject> piece(const std::string& name, engine::Vec3 at,
                                           engine::Ref<engine::SceneObject> parent = {}) {
        engine::Ref<engine::SceneObject> o = w.createObject(name);
        o->setParent(parent ? parent : bus, false);
        o->setLocalPosition(at);
        return o;
    }

    engine::NullMixer& mixer() { return *engine::audio().recorder(); }
    long count(const std::string& clip) {
        return std::count_if(mixer().plays.begin(), mixer().plays.end(),
                             [&](const engine::PlayRecord& p) { return p.clip == clip; });
    }
    // The voice of the latest play of `clip`, or 0 when it never played or has been stopped.
    int voiceOf(const std::string& clip) {
        for (int v = static_cast<int>(mixer().plays.size()); v >= 1; --v) {
            if (mixer().plays[static_cast<std::size_t>(v - 1)].clip != clip) continue;
            const auto& stopped = mixer().stopped;
            return std::find(stopped.begin(), stopped.end(), v) == stopped.end() ? v : 0;
        }
        return 0;
    }
    bool sounding(const std::string& clip) { return voiceOf(clip) != 0; }

    void frames(int n) { testsupport::runFrames(w, n); }
    void runFor(double seconds) { testsupport::runFor(w, seconds); }
    void drive(float throttle, float steer = 0, float brake = 0) {
        engine::input().setDriving({throttle, brake, steer});
    }
    float speed() const { return bus->component<engine::Rigidbody>().velocity().length(); }

    engine::Ref<engine::SceneObject> controls, bus;
};

}  // namespace presentationtest
