#pragma once
// A sound by name, from assets/sounds/NAME.wav, or NAME.ogg for one kept compressed (the music).

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace engine {

// The rate every sound is made at and the mixer runs at, so that no sound is resampled when the
// game starts.
inline constexpr int kSoundRate = 22050;

struct AudioClip {
    static constexpr std::string_view kAssetKind = "audio";
    std::string name;  // empty: no clip
    friend bool operator==(const AudioClip&, const AudioClip&) = default;

    // The clip's file in `soundsDir`: NAME.wav, else NAME.ogg when that is there.
    std::filesystem::path fileIn(const std::filesystem::path& soundsDir) const {
        std::filesystem::path file = soundsDir / (name + ".wav");
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error)) return file;
        std::filesystem::path compressed = soundsDir / (name + ".ogg");
        return std::filesystem::is_regular_file(compressed, error) ? compressed : file;
    }
};

}  // namespace engine
