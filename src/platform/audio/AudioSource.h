#pragma once
// Plays clips from a scene object: a looping music track, or one-shot sounds at a volume.
// A disabled source plays nothing.

#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"

namespace engine {

class AudioSource : public Component {
public:
    AudioClip clip;
    bool loop = false;
    bool playOnStart = false;
    float volume = 1;

    void play();
    void stop();
    bool isPlaying() const { return voice_ != 0; }
    void playOneShot(const AudioClip& oneShot, float volumeScale = 1);

    void started() override;
    void activated() override;
    void deactivated() override;

    static void reflect(TypeBuilder<AudioSource>& t) {
        t.field("clip", &AudioSource::clip)
            .field("loop", &AudioSource::loop)
            .field("playOnStart", &AudioSource::playOnStart)
            .field("volume", &AudioSource::volume);
    }

private:
    int voice_ = 0;
    bool resumeOnActivate_ = false;
};

}  // namespace engine
