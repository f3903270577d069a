#pragma once
// The sound device behind every audio source. Headless runs use the null mixer, which plays
// nothing and records every play for tests; the desktop client installs one on SDL_mixer.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace engine {

// Music (the background track) and effects (every other sound) have volumes of their own, set
// in the menu's settings.
enum class SoundGroup { Effects, Music };

struct PlayRecord {
    std::string clip;
    float volume;     // the source's volume (0..1) times the one-shot's volume
    double gameTime;  // when it was played
    bool loop;
    std::string source;  // path of the object that played it
    SoundGroup group;
};

class Mixer {
public:
    virtual ~Mixer() = default;
    // Plays a clip; returns a voice id for stop() (0 if nothing plays). It sounds at `volume` times
    // its group's volume, which also follows later changes of that volume.
    virtual int play(const AudioClip& clip, float volume, bool loop, const std::string& source,
                     SoundGroup group = SoundGroup::Effects) = 0;
    virtual void stop(int voice) = 0;
    // A playing voice's new volume (0..1, before its group's): a loop that fades or swells.
    virtual void setVolume(int voice, float volume) = 0;
    virtual void setListenerVolume(float v) = 0;
    virtual void setGroupVolume(SoundGroup group, float v) = 0;  // 0..1
    // Holds every voice where it is, and those played while held, and lets them go on.
    virtual void pause() = 0;
    virtual void resume() = 0;
};

class NullMixer : public Mixer {
public:
    int play(const AudioClip& clip, float volume, bool loop, const std::string& source,
             SoundGroup group = SoundGroup::Effects) override;
    void stop(int voice) override { stopped.push_back(voice); }
    void setVolume(int voice, float volume) override { volumes[voice] = volume; }
    void setListenerVolume(float v) override { listenerVolume = v; }
    void setGroupVolume(SoundGroup group, float v) override {
        (group == SoundGroup::Music ? musicVolume : effectsVolume) = v;
    }
    void pause() override { paused = true; }
    void resume() override { paused = false; }

    std::vector<PlayRecord> plays;
    std::vector<int> stopped;      // voice ids, as play() returned them
    std::map<int, float> volumes;  // each voice's volume now: as played, then as set
    float listenerVolume = 1;
    float musicVolume = 1, effectsVolume = 1;
    bool paused = false;
};

// Why the whole mixer is held: while any of them holds, nothing sounds.
enum class AudioHold { FullScreenAd, FocusLost };

// The process's audio: the mixer in use and the global listener volume (0..1).
class Audio {
public:
    Mixer& mixer() { return *mixer_; }
    // The new mixer starts at the listener volume in force.
    void setMixer(std::unique_ptr<Mixer> m);
    // The null mixer's record when it is the one in use, else nullptr.
    NullMixer* recorder() { return dynamic_cast<NullMixer*>(mixer_.get()); }
    float listenerVolume() const { return listenerVolume_; }
    void setListenerVolume(float v);  // kept within 0..1
    float groupVolume(SoundGroup group) const { return groupVolume_[index(group)]; }
    void setGroupVolume(SoundGroup group, float v);  // kept within 0..1
    // Holds or lets go the mixer for one reason; it resumes once no reason holds it, so that the
    // window getting the focus back under an ad keeps the ad's silence.
    void hold(AudioHold reason, bool held);
    bool held() const { return holds_ != 0; }

private:
    std::unique_ptr<Mixer> mixer_ = std::make_unique<NullMixer>();
    float listenerVolume_ = 1;
    static int index(SoundGroup group) { return group == SoundGroup::Music ? 1 : 0; }
    float groupVolume_[2] = {1, 1};
    unsigned holds_ = 0;  // a bit per AudioHold
};

Audio& audio();

}  // namespace engine
