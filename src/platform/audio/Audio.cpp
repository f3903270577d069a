/*
 * Connects audio sources to the installed mixer and keeps the process-wide volumes and holds.
 * Audio stores these itself, so setMixer can bring a new mixer to the same state. An AudioSource
 * remembers the voice of its main track, with 0 for none, and its lifecycle methods decide when
 * that track plays or stops.
 */
#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"

namespace engine {

namespace {
// NaN is tested first because clamp's comparisons are all false for it and would let it through.
float unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

int NullMixer::play(const AudioClip& clip, float volume, bool loop, const std::string& source,
                    SoundGroup group) {
    plays.push_back({clip.name, volume, detail::currentGameTime(), loop, source, group});
    // Ids are the play count after the push, so the first is 1 and 0 stays free to mean no voice.
    const int voice = static_cast<int>(plays.size());
    volumes[voice] = volume;
    return voice;
}

void Audio::setMixer(std::unique_ptr<Mixer> m) {
    // The mixer must not be null, since it is used right away.
    mixer_ = std::move(m);
    mixer_->setListenerVolume(listenerVolume_);
    for (SoundGroup group : {SoundGroup::Effects, SoundGroup::Music})
        mixer_->setGroupVolume(group, groupVolume(group));
    if (held()) mixer_->pause();
}

void Audio::hold(AudioHold reason, bool held) {
    const bool wasHeld = this->held();
    const unsigned bit = 1u << static_cast<unsigned>(reason);
    holds_ = held ? holds_ | bit : holds_ & ~bit;
    // The mixer is told only when the overall state flips. An ad sets the bits to 1 and lost focus
    // to 3; focus returning leaves 1, still paused, and the ad's end gives 0 and resumes.
    if (this->held() && !wasHeld) mixer_->pause();
    if (!this->held() && wasHeld) mixer_->resume();
}

void Audio::setGroupVolume(SoundGroup group, float v) {
    groupVolume_[index(group)] = unit(v);
    mixer_->setGroupVolume(group, groupVolume_[index(group)]);
}

void Audio::setListenerVolume(float v) {
    listenerVolume_ = unit(v);
    mixer_->setListenerVolume(listenerVolume_);
}

Audio& audio() {
    static Audio instance;
    return instance;
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) return;
    // Stopping comes before the empty-clip test, so playing with no clip silences the old track.
    stop();
    if (clip.name.empty()) return;
    voice_ = audio().mixer().play(clip, unit(volume), loop, object().path(), group());
}

void AudioSource::stop() {
    if (voice_ != 0) audio().mixer().stop(voice_);
    voice_ = 0;
}

void AudioSource::playOneShot(const AudioClip& oneShot, float volumeScale) {
    if (!isActiveAndEnabled() || oneShot.name.empty()) return;
    // The voice id is dropped, so stop and isPlaying don't concern one-shots. The scale has no
    // upper limit: 0.5 times 1.5 plays at 0.75.
    audio().mixer().play(oneShot, unit(volume) * std::max(0.0f, volumeScale), false,
                         object().path(), group());
}

void AudioSource::started() {
    if (playOnStart) play();
}

void AudioSource::activated() {
    // Before the start, playing is left to started, so the track isn't begun twice.
    if (hasStarted() && (resumeOnActivate_ || playOnStart)) play();
}

void AudioSource::deactivated() {
    // Must be read before stop, which clears the voice that isPlaying looks at.
    resumeOnActivate_ = isPlaying() && loop;
    stop();
}

}  // namespace engine
