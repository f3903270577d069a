/*
 * Plays named WAV clips on SDL_mixer channels and hands callers integer voice ids in place of
 * channel numbers. open() brings the audio device up before it constructs the object, and the
 * destructor takes it down again. play() picks a channel and records its voice, volume and group
 * in three vectors indexed by channel; calls that take a voice map it back through channelOf().
 * Group volumes are multiplied into each channel's level, while the listener volume goes to
 * SDL_mixer's master volume.
 */
#include "platform/audio/SdlMixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

namespace engine {

namespace {
// Clamping comes first, so a product above 1 stays at full level and a negative one becomes 0
// rather than Mix_Volume's "query" argument. 0.5 gives 64 of 128.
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
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log().warning(std::string("sound: the audio device cannot be opened (") + Mix_GetError() +
                      "); playing silently");
        // No object exists yet whose destructor could undo the subsystem start, so it is undone
        // here.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    return std::unique_ptr<SdlMixer>(new SdlMixer(std::move(soundsDir)));
}

SdlMixer::SdlMixer(std::filesystem::path soundsDir)
    : soundsDir_(std::move(soundsDir)),
      voiceOnChannel_(kChannels, 0),
      volumeOnChannel_(kChannels, 0),
      groupOnChannel_(kChannels, SoundGroup::Effects) {}

SdlMixer::~SdlMixer() {
    // Order matters: channels stop before the chunks they read from are freed, and the chunks go
    // before the device closes.
    Mix_HaltChannel(-1);
    for (auto& [name, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlMixer::chunk(const std::string& name, const std::string& source) {
    auto [it, inserted] = chunks_.try_emplace(name, nullptr);
    if (inserted) {
        const std::filesystem::path file = soundsDir_ / (name + ".wav");
        // The file is closed here rather than by SDL_mixer, which leaks it when it cannot
        // make out the format.
        if (SDL_RWops* rw = SDL_RWFromFile(file.string().c_str(), "rb")) {
            it->second = Mix_LoadWAV_RW(rw, 0);
            SDL_RWclose(rw);
        }
        if (!it->second)
            log().warning("sound: the clip '" + name + "' played by '" + source +
                          "' cannot be read from " + file.string() + " (" + Mix_GetError() +
                          "); it stays silent");
    }
    return it->second;
}

int SdlMixer::play(const AudioClip& clip, float volume, bool loop, const std::string& source,
                   SoundGroup group) {
    Mix_Chunk* c = chunk(clip.name, source);
    if (!c) return 0;
    // -1 asks for a free channel in any SDL_mixer group; these groups have nothing to do with
    // SoundGroup.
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
    // The unscaled volume is kept, so a later group change starts from it again: 0.5 in a group at
    // 0.5 plays at level 32, and at 64 once the group returns to 1.
    volumeOnChannel_[slot] = volume;
    groupOnChannel_[slot] = group;
    Mix_Volume(channel, deviceLevel(volume * groupVolume(group)));
    if (Mix_PlayChannel(channel, c, loop ? -1 : 0) < 0) {
        log().warning("sound: '" + clip.name + "' played by '" + source +
                      "' cannot start: " + Mix_GetError());
        return 0;
    }
    // Mix_Pause(-1) in pause() reached just the channels active then, so a later sound is paused
    // by itself.
    if (paused_) Mix_Pause(channel);
    voiceOnChannel_[static_cast<std::size_t>(channel)] = nextVoice_;
    return nextVoice_++;
}

// Unused channels hold 0, so without the first test voice 0 would match one of them. A finished
// channel keeps its old id until play() reuses it, hence the Mix_Playing check; a paused channel
// still counts as playing.
int SdlMixer::channelOf(int voice) const {
    if (voice <= 0) return -1;
    const auto it = std::find(voiceOnChannel_.begin(), voiceOnChannel_.end(), voice);
    if (it == voiceOnChannel_.end()) return -1;
    const int channel = static_cast<int>(it - voiceOnChannel_.begin());
    return Mix_Playing(channel) ? channel : -1;
}

void SdlMixer::stop(int voice) {
    if (const int channel = channelOf(voice); channel >= 0) Mix_HaltChannel(channel);
}

void SdlMixer::setVolume(int voice, float volume) {
    const int channel = channelOf(voice);
    if (channel < 0) return;
    const auto slot = static_cast<std::size_t>(channel);
    volumeOnChannel_[slot] = volume;
    Mix_Volume(channel, deviceLevel(volume * groupVolume(groupOnChannel_[slot])));
}

bool SdlMixer::isPlaying(int voice) const { return channelOf(voice) >= 0; }

int SdlMixer::deviceVolume(int voice) const {
    const int channel = channelOf(voice);
    // A volume of -1 makes Mix_Volume report the level without changing it.
    return channel < 0 ? -1 : Mix_Volume(channel, -1);
}

void SdlMixer::setGroupVolume(SoundGroup group, float v) {
    (group == SoundGroup::Music ? musicVolume_ : effectsVolume_) = v;
    for (int channel = 0; channel < kChannels; ++channel) {
        const auto slot = static_cast<std::size_t>(channel);
        // Idle channels can be skipped because play() sets the level afresh when it takes one.
        if (groupOnChannel_[slot] == group && Mix_Playing(channel))
            Mix_Volume(channel, deviceLevel(volumeOnChannel_[slot] * v));
    }
}

void SdlMixer::setListenerVolume(float v) { Mix_MasterVolume(deviceLevel(v)); }

void SdlMixer::pause() {
    paused_ = true;
    Mix_Pause(-1);
}

void SdlMixer::resume() {
    paused_ = false;
    Mix_Resume(-1);
}

int SdlMixer::masterVolume() { return Mix_MasterVolume(-1); }

}  // namespace engine
