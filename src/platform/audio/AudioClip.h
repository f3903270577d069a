#pragma once
// A sound by name, from assets/sounds/NAME.wav.

#include <string>
#include <string_view>

namespace engine {

struct AudioClip {
    static constexpr std::string_view kAssetKind = "audio";
    std::string name;  // empty: no clip
    friend bool operator==(const AudioClip&, const AudioClip&) = default;
};

}  // namespace engine
