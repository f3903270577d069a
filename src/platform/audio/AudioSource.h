#pragma once
// Plays clips from a scene object: a looping music track, or one-shot sounds at a volume.
// A disabled source (or one on an inactive object) plays nothing, and disabling a source stops
// its track; enabling it again plays the track again when it was looping or plays on start.

#include "platform/audio/AudioClip.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Engine.h"

namespace engine {

class AudioSource : public Component {
public:
    AudioClip clip;
    bool loop = false;
    bool playOnStart = false;
    float volume = 1;    // 0..1 (played clamped)
    bool music = false;  // plays at the music volume of the settings, not the effects volume

    void play();  // plays `clip` from its start
    void stop();
    bool isPlaying() const { return voice_ != 0; }  // the track was started and not stopped
    // Plays a clip once beside the track, at the source's volume times `volumeScale` (from 0).
    void playOneShot(const AudioClip& oneShot, float volumeScale = 1);

    void started() override;
    void activated() override;
    void deactivated() override;

    static void reflect(TypeBuilder<AudioSource>& t) {
        t.field("clip", &AudioSource::clip)
            .field("loop", &AudioSource::loop)
            .field("playOnStart", &AudioSource::playOnStart)
            .field("volume", &AudioSource::volume)
            .range(0, 1)
            .field("music", &AudioSource::music);
    }

private:
    SoundGroup group() const { return music ? SoundGroup::Music : SoundGroup::Effects; }
    int voice_ = 0;
    bool resumeOnActivate_ = false;
};

}  // namespace engine
