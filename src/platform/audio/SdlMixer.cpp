/*
 * Turns play requests into SDL_mixer calls. Effects are loaded whole into a cache and mixed on a
 * fixed set of channels, while music goes through one separate stream. Both paths draw voice ids
 * from one rising counter, and later calls find a sound again by looking its id up against the
 * current music voice or the per-channel table. The per-channel arrays share one index, the
 * channel number, and keep each sound's own volume apart from its group's, so either can change
 * without losing the other. A voice id outlives its sound, so lookups also ask SDL_mixer whether
 * it is still playing.
 */
#include "platform/audio/SdlMixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Reflection.h"

namespace engine {

namespace {
// Maps 0..1 onto SDL_mixer's 0..128 and rounds to the nearest step: 0.3 gives 38.4, so 38.
// Clamping also matters because SDL_mixer reads a negative volume as a query, not as a level to
// set.
int deviceLevel(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
}  // namespace

std::unique_ptr<SdlMixer> SdlMixer::open(std::filesystem::path soundsDir) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log().warning(std::string("sound: no audio device (") + SDL_GetError() +
                      "); playing silently");
        return nullptr;
    }
    // At the rate the sounds are made at: a clip is ready to mix as read, and only the music's
    // stream is decoded, as it plays.
    if (Mix_OpenAudio(kSoundRate, MIX_DEFAULT_FORMAT, 2, 512) != 0) {
        log().warning(std::string("sound: the audio device cannot be opened (") + Mix_GetError() +
                      "); playing silently");
        // Undoes the successful SDL_InitSubSystem above, since no mixer object will exist whose
        // destructor could do it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<SdlMixer>(new SdlMixer(std::move(soundsDir)));
}

// The arrays have as many slots as open() allocates channels, so a channel number indexes them
// directly. Voice 0 marks a channel not used yet, as real ids start at 1.
SdlMixer::SdlMixer(std::filesystem::path soundsDir)
    : soundsDir_(std::move(soundsDir)),
      voiceOnChannel_(kChannels, 0),
      volumeOnChannel_(kChannels, 0),
      groupOnChannel_(kChannels, SoundGroup::Effects) {}

// Playback is halted before the clips are freed, and the clips are freed before the device closes,
// because SDL_mixer must not be left playing or owning freed data. Cache entries for unreadable
// clips are null and are skipped.
SdlMixer::~SdlMixer() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [name, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    for (auto& [name, m] : streams_)
        if (m) Mix_FreeMusic(m);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

namespace {
void reportUnreadable(const AudioClip& clip, const std::string& source,
                      const std::filesystem::path& file) {
    log().warning("sound: the clip '" + clip.name + "' played by '" + source +
                  "' cannot be read from " + file.string() + " (" + Mix_GetError() +
                  "); it stays silent");
}

// A clip's name that is no name (a path out of the sounds folder) opens nothing.
bool refusesName(const AudioClip& clip, const std::string& source) {
    if (isAssetName(clip.name)) return false;
    log().warning("sound: " + notAnAssetName(clip.name, AudioClip::kAssetKind) + " (played by '" +
                  source + "'); it stays silent");
    return true;
}
}  // namespace

Mix_Chunk* SdlMixer::chunk(const AudioClip& clip, const std::string& source) {
    // The null entry goes in before loading is tried. If the name is refused or the file fails to
    // load, it stays null, so later plays return at once without touching the disk or logging
    // again.
    auto [it, inserted] = chunks_.try_emplace(clip.name, nullptr);
    if (inserted && !refusesName(clip, source)) {
        const std::filesystem::path file = clip.fileIn(soundsDir_);
        // The file is closed here rather than by SDL_mixer, which leaks it when it cannot
        // make out the format.
        if (SDL_RWops* rw = SDL_RWFromFile(file.string().c_str(), "rb")) {
            it->second = Mix_LoadWAV_RW(rw, 0);
            SDL_RWclose(rw);
        }
        if (!it->second) reportUnreadable(clip, source, file);
    }
    return it->second;
}

Mix_Music* SdlMixer::stream(const AudioClip& clip, const std::string& source) {
    auto [it, inserted] = streams_.try_emplace(clip.name, nullptr);
    if (inserted && !refusesName(clip, source)) {
        const std::filesystem::path file = clip.fileIn(soundsDir_);
        // An opened stream keeps reading its file while it plays, so it stays in the cache until
        // the destructor rather than being freed when the track ends.
        it->second = Mix_LoadMUS(file.string().c_str());
        if (!it->second) reportUnreadable(clip, source, file);
    }
    return it->second;
}

// The music streams from its file, on SDL_mixer's one music stream: a second track played
// replaces the first.
int SdlMixer::playMusic(const AudioClip& clip, float volume, bool loop, const std::string& source) {
    Mix_Music* m = stream(clip, source);
    if (!m) return 0;
    musicVoiceVolume_ = volume;
    Mix_VolumeMusic(deviceLevel(volume * musicVolume_));
    // The counts differ between the two calls: Mix_PlayMusic takes the number of plays, so 1 is
    // once, while Mix_PlayChannel in play() takes the number of repeats, so 0 is once. In both, -1
    // loops without end.
    if (Mix_PlayMusic(m, loop ? -1 : 1) < 0) {
        log().warning("sound: '" + clip.name + "' played by '" + source +
                      "' cannot start: " + Mix_GetError());
        return 0;
    }
    if (paused_) Mix_PauseMusic();
    // From here the previous track's id no longer matches, so a late stop() for it leaves the new
    // track alone.
    musicVoice_ = nextVoice_;
    return nextVoice_++;
}

bool SdlMixer::isMusic(int voice) const {
    // The id stays stored after a track ends, hence the question to SDL_mixer. Paused music still
    // counts as playing.
    return voice > 0 && voice == musicVoice_ && Mix_PlayingMusic();
}

int SdlMixer::play(const AudioClip& clip, float volume, bool loop, const std::string& source,
                   SoundGroup group) {
    if (group == SoundGroup::Music) return playMusic(clip, volume, loop, source);
    Mix_Chunk* c = chunk(clip, source);
    if (!c) return 0;
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) {
        // Every channel is busy: the sound played first makes way (voice ids count up).
        channel =
            static_cast<int>(std::min_element(voiceOnChannel_.begin(), voiceOnChannel_.end()) -
                             voiceOnChannel_.begin());
        Mix_HaltChannel(channel);
    }
    // The volume is set before the sound starts, so that not one sample plays at the old level.
    const auto slot = static_cast<std::size_t>(channel);
    // The volume is kept without the group's factor, so that setGroupVolume can work out the level
    // afresh. A sound at 0.5 in a group at 0.5 reaches the device as 0.25, which is level 32.
    volumeOnChannel_[slot] = volume;
    groupOnChannel_[slot] = group;
    Mix_Volume(channel, deviceLevel(volume * groupVolume(group)));
    if (Mix_PlayChannel(channel, c, loop ? -1 : 0) < 0) {
        log().warning("sound: '" + clip.name + "' played by '" + source +
                      "' cannot start: " + Mix_GetError());
        return 0;
    }
    // Mix_Pause(-1) reached only the channels active at that time, so a sound started during a
    // pause has to be held by itself.
    if (paused_) Mix_Pause(channel);
    voiceOnChannel_[static_cast<std::size_t>(channel)] = nextVoice_;
    return nextVoice_++;
}

int SdlMixer::channelOf(int voice) const {
    if (voice <= 0) return -1;
    const auto it = std::find(voiceOnChannel_.begin(), voiceOnChannel_.end(), voice);
    if (it == voiceOnChannel_.end()) return -1;
    const int channel = static_cast<int>(it - voiceOnChannel_.begin());
    // A slot keeps its id after the sound ends, so a match alone doesn't prove that the voice
    // still sounds. Once the channel is reused, the slot holds a newer id and the old one isn't
    // found at all.
    return Mix_Playing(channel) ? channel : -1;
}

void SdlMixer::stop(int voice) {
    if (isMusic(voice)) Mix_HaltMusic();
    if (const int channel = channelOf(voice); channel >= 0) Mix_HaltChannel(channel);
}

void SdlMixer::setVolume(int voice, float volume) {
    if (isMusic(voice)) {
        musicVoiceVolume_ = volume;
        Mix_VolumeMusic(deviceLevel(volume * musicVolume_));
        return;
    }
    const int channel = channelOf(voice);
    if (channel < 0) return;
    const auto slot = static_cast<std::size_t>(channel);
    volumeOnChannel_[slot] = volume;
    Mix_Volume(channel, deviceLevel(volume * groupVolume(groupOnChannel_[slot])));
}

bool SdlMixer::isPlaying(int voice) const { return isMusic(voice) || channelOf(voice) >= 0; }

int SdlMixer::deviceVolume(int voice) const {
    // Passing -1 as the volume reads the level without changing it.
    if (isMusic(voice)) return Mix_VolumeMusic(-1);
    const int channel = channelOf(voice);
    return channel < 0 ? -1 : Mix_Volume(channel, -1);
}

void SdlMixer::setGroupVolume(SoundGroup group, float v) {
    (group == SoundGroup::Music ? musicVolume_ : effectsVolume_) = v;
    if (group == SoundGroup::Music && Mix_PlayingMusic())
        Mix_VolumeMusic(deviceLevel(musicVoiceVolume_ * v));
    // Sounds already playing are brought to the new level here; later ones pick it up in play().
    // Music never occupies a channel, so for that group the loop changes nothing.
    for (int channel = 0; channel < kChannels; ++channel) {
        const auto slot = static_cast<std::size_t>(channel);
        if (groupOnChannel_[slot] == group && Mix_Playing(channel))
            Mix_Volume(channel, deviceLevel(volumeOnChannel_[slot] * v));
    }
}

void SdlMixer::setListenerVolume(float v) { Mix_MasterVolume(deviceLevel(v)); }

void SdlMixer::pause() {
    // The flag is for sounds started later, which play() and playMusic() then hold. Channels
    // already paused still count as playing, so their voices stay valid and their channels aren't
    // handed out as free.
    paused_ = true;
    Mix_Pause(-1);
    Mix_PauseMusic();
}

void SdlMixer::resume() {
    paused_ = false;
    Mix_Resume(-1);
    Mix_ResumeMusic();
}

int SdlMixer::masterVolume() { return Mix_MasterVolume(-1); }

}  // namespace engine
