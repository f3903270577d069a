#pragma once
// What the driver hears from the bus: the engine, whose note and loudness follow the speed and
// the throttle; the air brakes hissing on a hard brake; the horn while it is held; the
// indicators ticking while the wheel is turned hard; the door and the children's voices at the
// stops; and the quiet street around. It sits on each bus beside its VehicleController, and only
// the active bus sounds.
//
// SDL_mixer cannot change a sound's pitch, so the engine is three loops recorded at idle, middle
// and high revs, crossfaded by the engine's revs: the note rises with the speed without resampling
// a sound on the audio thread, and the same decisions play out on the recording mixer in tests.
//
// Everything stands silent while the game stands (time scale 0: the pause, instruction and
// failure panels): the loops drop to nothing and the horn and indicators stop. The whole mixer is
// held under a full-screen ad and while the window has lost the focus (Audio::hold). Every sound
// is an effect, at the effects volume of the settings.

#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"

class BusSound : public engine::Component {
public:
    engine::AudioClip engineIdle, engineMid, engineHigh;  // loops at rising revs
    engine::AudioClip brakeHiss;                          // once per hard brake
    engine::AudioClip horn;                               // a loop, while held
    engine::AudioClip indicator;                          // a loop of ticks, while steering hard
    engine::AudioClip door;                               // once as it opens and as it closes
    engine::AudioClip voices;                             // a loop, while children board
    engine::AudioClip street;                             // a loop, all the time
    float volume = 0.8f;                                  // the engine's at full throttle
    float streetVolume = 0.25f;
    float voicesVolume = 0.7f;
    float hardBrake = 0.9f;   // brake input from which the brakes hiss...
    float hissSpeed = 2;      // ...when the bus is faster than this (m/s)
    float hardSteer = 0.6f;   // steer input (either way) from which the indicators tick
    float revsPerSecond = 3;  // how fast the revs follow the speed and throttle (per second)

    // The engine's revs now, 0 (idle) to 1 (top speed at full throttle).
    float revs() const { return revs_; }

    // Told by the bus's BusDoor: the door sound, once, as it opens or closes; the children's
    // voices, on while they board.
    void doorMoved();
    void setChatter(bool on);

    void update() override;
    void deactivated() override;  // every loop stops with the bus

    static void reflect(engine::TypeBuilder<BusSound>& t);

private:
    struct Loop {
        int voice = 0;
        float volume = -1;  // as last given to the mixer
    };
    void setLoop(Loop& loop, const engine::AudioClip& clip, float volume);
    void stopLoop(Loop& loop);
    void oneShot(const engine::AudioClip& clip, float volume);

    float revs_ = 0;
    Loop engine_[3], street_, voices_, horn_, indicator_;
    bool braking_ = false;  // a hard brake is held (the hiss plays once per press)
    bool chatter_ = false;  // children board, the door open
};
