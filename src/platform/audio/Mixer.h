#pragma once
// The sound device behind every audio source. Headless runs use the null mixer, which plays
// nothing and records every play for tests; the desktop client installs one on SDL_mixer.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace engine {

struct PlayRecord {
    std::string clip;
    float volume;     // the source's volume (0..1) times the one-shot's volume
    double gameTime;  // when it was played
    bool loop;
    std::string source;  // path of the object that played it
};

class Mixer {
public:
    virtual ~Mixer() = default;
    // Plays a clip; returns a voice id for stop() (0 if nothing plays).
    virtual int play(const AudioClip& clip, float volume, bool loop, const std::string& source) = 0;
    virtual void stop(int voice) = 0;
    virtual void setListenerVolume(float v) = 0;
};

class NullMixer : public Mixer {
public:
    int play(const AudioClip& clip, float volume, bool loop, const std::string& source) override;
    void stop(int voice) override { stopped.push_back(voice); }
    void setListenerVolume(float v) override { listenerVolume = v; }

    std::vector<PlayRecord> plays;
    std::vector<int> stopped;  // voice ids, as play() returned them
    float listenerVolume = 1;
};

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

private:
    std::unique_ptr<Mixer> mixer_ = std::make_unique<NullMixer>();
    float listenerVolume_ = 1;
};

Audio& audio();

}  // namespace engine
