#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"

namespace engine {

int NullMixer::play(const AudioClip& clip, float volume, bool loop, const std::string& source) {
    plays.push_back({clip.name, volume, detail::currentGameTime(), loop, source});
    return static_cast<int>(plays.size());
}

void Audio::setListenerVolume(float v) {
    listenerVolume_ = v;
    mixer_->setListenerVolume(v);
}

Audio& audio() {
    static Audio instance;
    return instance;
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) return;
    stop();
    if (clip.name.empty()) return;
    voice_ = audio().mixer().play(clip, volume, loop, object().path());
}

void AudioSource::stop() {
    if (voice_ != 0) audio().mixer().stop(voice_);
    voice_ = 0;
}

void AudioSource::playOneShot(const AudioClip& oneShot, float volumeScale) {
    if (!isActiveAndEnabled() || oneShot.name.empty()) return;
    audio().mixer().play(oneShot, volume * volumeScale, false, object().path());
}

void AudioSource::started() {
    if (playOnStart) play();
}

void AudioSource::activated() {
    // A music source switched off and on again starts its track again, as the switch expects.
    if (hasStarted() && (resumeOnActivate_ || playOnStart)) play();
}

void AudioSource::deactivated() {
    resumeOnActivate_ = isPlaying() && loop;
    stop();
}

}  // namespace engine
