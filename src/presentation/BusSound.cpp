/*
 * On each update the bus's speed and the driving input become smoothed revs, and these set the
 * loudness of the engine loops. All loops go through setLoop and stopLoop, whose Loop records
 * remember the mixer voice and its last volume, so the mixer is called only on a change. Door
 * events come from outside through doorMoved() and setChatter(); chatter_ carries the latter into
 * later updates.
 */
#include "presentation/BusSound.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/Mixer.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"

namespace {
// The throttle's share of the revs: a bus pulling away revs before it is fast.
constexpr float kThrottleRevs = 0.25f;
// The engine's loudness at idle, as a share of its loudness at full throttle.
constexpr float kIdleLoudness = 0.45f;
// Revs at which each engine loop is recorded: idle, middle, high.
constexpr float kLoopRevs[3] = {0, 0.5f, 1};
}  // namespace

void BusSound::doorMoved() { oneShot(door, volume); }

void BusSound::setChatter(bool on) {
    // Remembered so that update() keeps adjusting the voices; a loop started here while the game
    // stands is brought to 0 by the next update.
    chatter_ = on;
    if (on)
        setLoop(voices_, voices, voicesVolume);
    else
        stopLoop(voices_);
}

void BusSound::setLoop(Loop& loop, const engine::AudioClip& clip, float v) {
    if (clip.name.empty()) return;
    // Voice 0 means nothing is playing, so if play() gives 0 the next call tries again.
    if (loop.voice == 0) {
        loop.voice = engine::audio().mixer().play(clip, v, true, object().path());
        loop.volume = v;
    } else if (loop.volume != v) {
        engine::audio().mixer().setVolume(loop.voice, v);
        loop.volume = v;
    }
}

void BusSound::stopLoop(Loop& loop) {
    if (loop.voice != 0) engine::audio().mixer().stop(loop.voice);
    // Back to voice 0 and volume -1, so the next setLoop starts a new voice.
    loop = {};
}

void BusSound::oneShot(const engine::AudioClip& clip, float v) {
    if (isActiveAndEnabled() && !clip.name.empty())
        engine::audio().mixer().play(clip, v, false, object().path());
}

void BusSound::update() {
    const bool standing = engine::world().timeScale() == 0;
    const engine::SceneObject& bus = object();
    const engine::VehicleController& car = bus.component<engine::VehicleController>();
    const bool driven = car.driven() && !standing;
    const engine::DrivingAxes in = driven ? engine::input().driving() : engine::DrivingAxes{};
    const float speed =
        std::abs(engine::dot(bus.component<engine::Rigidbody>().velocity(), bus.forward()));

    // Speed gives up to 0.75 and throttle up to 0.25: half of top speed at full throttle makes
    // 0.375 + 0.25 = 0.625. The floor of 1 under topSpeed prevents a division by zero.
    const float target =
        std::clamp(speed / std::max(car.topSpeed, 1.0f), 0.0f, 1.0f) * (1 - kThrottleRevs) +
        std::clamp(in.throttle, 0.0f, 1.0f) * kThrottleRevs;
    // Closes a share of the gap per frame: at 3 per second and 1/60 s, 5%. The cap of 1 stops a
    // long frame from overshooting the target.
    revs_ += (target - revs_) * std::min(1.0f, engine::deltaTime() * revsPerSecond);
    // With volume 0.8 this runs from 0.36 at idle to 0.8 at full throttle or full revs.
    const float loudness =
        standing ? 0
                 : volume * (kIdleLoudness + (1 - kIdleLoudness) * std::max(in.throttle, revs_));
    const engine::AudioClip* loops[3] = {&engineIdle, &engineMid, &engineHigh};
    // At revs 0.625 the weights are 0, 0.75 and 0.25, giving factors 0, 0.87 and 0.5, whose
    // squares add up to 1. A loop of weight 0 keeps its voice at volume 0 instead of being
    // stopped.
    for (int i = 0; i < 3; ++i) {
        // Equal-power crossfade between the two loops nearest the revs.
        const float weight =
            std::max(0.0f, 1 - std::abs(revs_ - kLoopRevs[i]) / (kLoopRevs[1] - kLoopRevs[0]));
        setLoop(engine_[i], *loops[i], loudness * std::sqrt(weight));
    }
    setLoop(street_, street, standing ? 0 : streetVolume);

    // Without the chatter_ test, setLoop would start the voices with no children boarding.
    if (chatter_) setLoop(voices_, voices, standing ? 0 : voicesVolume);

    if (driven && engine::input().horn())
        setLoop(horn_, horn, volume);
    else
        stopLoop(horn_);
    if (driven && std::abs(in.steer) >= hardSteer)
        setLoop(indicator_, indicator, volume);
    else
        stopLoop(indicator_);

    const bool hard = driven && in.brake >= hardBrake;
    // Speed counts only in the frame the brake crosses hardBrake. A press begun at or below
    // hissSpeed stays silent even if the bus gets faster while it is held.
    if (hard && !braking_ && speed > hissSpeed) oneShot(brakeHiss, volume);
    braking_ = hard;
}

void BusSound::deactivated() {
    // Goes through pointers so that stopLoop resets the members themselves and not copies. revs_
    // is not reset.
    for (Loop* loop :
         {&engine_[0], &engine_[1], &engine_[2], &street_, &voices_, &horn_, &indicator_})
        stopLoop(*loop);
    chatter_ = false;
    braking_ = false;
}

void BusSound::reflect(engine::TypeBuilder<BusSound>& t) {
    t.field("engineIdle", &BusSound::engineIdle)
        .field("engineMid", &BusSound::engineMid)
        .field("engineHigh", &BusSound::engineHigh)
        .field("brakeHiss", &BusSound::brakeHiss)
        .field("horn", &BusSound::horn)
        .field("indicator", &BusSound::indicator)
        .field("door", &BusSound::door)
        .field("voices", &BusSound::voices)
        .field("street", &BusSound::street)
        .field("volume", &BusSound::volume)
        .range(0, 1)
        .field("streetVolume", &BusSound::streetVolume)
        .range(0, 1)
        .field("voicesVolume", &BusSound::voicesVolume)
        .range(0, 1)
        .field("hardBrake", &BusSound::hardBrake)
        .range(0, 1)
        .field("hissSpeed", &BusSound::hissSpeed)
        .range(0, 100)
        .field("hardSteer", &BusSound::hardSteer)
        .range(0, 1)
        .field("revsPerSecond", &BusSound::revsPerSecond)
        .positive(100);
}
