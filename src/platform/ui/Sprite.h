#pragma once
// A picture by name, from assets/sprites/ (drawn by the desktop client; compared by name in tests).

#include <string>
#include <string_view>

namespace engine {

struct Sprite {
    static constexpr std::string_view kAssetKind = "sprite";
    std::string name;  // empty: no sprite
    friend bool operator==(const Sprite&, const Sprite&) = default;
};

}  // namespace engine
