#pragma once
// The legacy clip player: clips played and stopped by name. A clip animates the object's local
// position, local scale or alpha (canvas group, else image) from `from` to `to` over `length`
// seconds of game time, once or looping back and forth (ping-pong), as parallel arrays:
//   "clips": ["FuelPopCenter"], "kinds": ["scale"], "lengths": [0.5], "loops": [false],
//   "from": [[1,1,1]], "to": [[1.4,1.4,1]]
// For alpha only the x of `from` and `to` counts.

#include <string>

#include "platform/core/Engine.h"

namespace engine {

class Animation : public Component {
public:
    CheckedArray<std::string> clips;
    CheckedArray<std::string> kinds;  // "position", "scale" or "alpha"
    CheckedArray<float> lengths;
    CheckedArray<bool> loops;
    CheckedArray<Vec3> from;
    CheckedArray<Vec3> to;

    void Play(std::string_view clip);  // an unknown clip throws MissingReference
    void Stop(std::string_view clip);
    bool IsPlaying(std::string_view clip) const;
    float clipTime(std::string_view clip) const;

    void update() override;

    static void reflect(TypeBuilder<Animation>& t) {
        t.field("clips", &Animation::clips)
            .field("kinds", &Animation::kinds)
            .field("lengths", &Animation::lengths)
            .field("loops", &Animation::loops)
            .field("from", &Animation::from)
            .field("to", &Animation::to);
    }

private:
    struct Playing {
        int clip;
        float time;
    };
    int clipIndex(std::string_view clip) const;
    void apply(const Playing& p);
    std::vector<Playing> playing_;
};

}  // namespace engine
