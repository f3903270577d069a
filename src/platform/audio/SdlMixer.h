#pragma once
// The desktop's sound device, on SDL_mixer at the rate the sounds are made at: each effect takes
// a mixing channel of its own, its clip read once (SOUNDS/NAME.wav) and kept; the music streams
// from its compressed file (SOUNDS/NAME.ogg) as it plays, so that nothing long is held whole.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Mixer.h"

struct Mix_Chunk;
struct _Mix_Music;

namespace engine {

class SdlMixer : public Mixer {
public:
    // Opens the default audio device; nullptr, with the reason in the log, when it cannot be
    // opened (the game then plays on silently with the null mixer).
    static std::unique_ptr<SdlMixer> open(std::filesystem::path soundsDir);
    ~SdlMixer() override;
    SdlMixer(const SdlMixer&) = delete;
    SdlMixer& operator=(const SdlMixer&) = delete;

    // A clip that cannot be read plays nothing (reported once per clip) and returns 0.
    int play(const AudioClip& clip, float volume, bool loop, const std::string& source,
             SoundGroup group = SoundGroup::Effects) override;
    void stop(int voice) override;
    void setVolume(int voice, float volume) override;
    void setListenerVolume(float v) override;
    void setGroupVolume(SoundGroup group, float v) override;
    void pause() override;
    void resume() override;

    // Whether a voice that play() returned is still sounding.
    bool isPlaying(int voice) const;
    // A voice's volume on the device (0..128), or -1 once it has ended.
    int deviceVolume(int voice) const;
    // The device's overall volume (0..128): the listener volume.
    static int masterVolume();

    static constexpr int kChannels = 32;

private:
    explicit SdlMixer(std::filesystem::path soundsDir);
    Mix_Chunk* chunk(const AudioClip& clip, const std::string& source);
    _Mix_Music* stream(const AudioClip& clip, const std::string& source);
    int playMusic(const AudioClip& clip, float volume, bool loop, const std::string& source);
    bool isMusic(int voice) const;   // the music's voice, still playing
    int channelOf(int voice) const;  // -1 when the voice has ended or was replaced

    std::filesystem::path soundsDir_;
    std::map<std::string, Mix_Chunk*> chunks_;  // nullptr: cannot be read, already reported
    std::map<std::string, _Mix_Music*> streams_;  // likewise
    int musicVoice_ = 0;
    float musicVoiceVolume_ = 1;
    std::vector<int> voiceOnChannel_;
    // What each channel's voice was played with, so that a group's new volume reaches it.
    std::vector<float> volumeOnChannel_;
    std::vector<SoundGroup> groupOnChannel_;
    float groupVolume(SoundGroup group) const {
        return group == SoundGroup::Music ? musicVolume_ : effectsVolume_;
    }
    float musicVolume_ = 1, effectsVolume_ = 1;
    int nextVoice_ = 1;
    bool paused_ = false;  // a sound played while paused starts paused
};

}  // namespace engine
