#include "platform/anim/Animation.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/Alpha.h"

namespace engine {

int Animation::clipIndex(std::string_view clip) const {
    for (int i = 0; i < clips.size(); ++i)
        if (clips[i] == clip) return i;
    return -1;
}

void Animation::Play(std::string_view clip) {
    int i = clipIndex(clip);
    if (i < 0) throw MissingReference("no animation clip '" + std::string(clip) + "' on '" + object().path() + "'");
    // Playing a clip replaces the clips that drive the same property.
    std::erase_if(playing_, [&](const Playing& p) { return kinds[p.clip] == kinds[i]; });
    playing_.push_back({i, 0});
    apply(playing_.back());
}

void Animation::Stop(std::string_view clip) {
    int i = clipIndex(clip);
    std::erase_if(playing_, [i](const Playing& p) { return p.clip == i; });
}

bool Animation::IsPlaying(std::string_view clip) const {
    int i = clipIndex(clip);
    return std::any_of(playing_.begin(), playing_.end(), [i](const Playing& p) { return p.clip == i; });
}

float Animation::clipTime(std::string_view clip) const {
    int i = clipIndex(clip);
    for (const Playing& p : playing_)
        if (p.clip == i) return p.time;
    return 0;
}

void Animation::update() {
    float dt = deltaTime();
    for (Playing& p : playing_) {
        p.time += dt;
        apply(p);
    }
    // A clip that does not loop stops at its end, holding its last value.
    std::erase_if(playing_, [this](const Playing& p) {
        bool loop = p.clip < loops.size() && loops[p.clip];
        return !loop && p.time >= lengths[p.clip];
    });
}

void Animation::apply(const Playing& p) {
    float length = lengths[p.clip];
    float t = 1;
    if (length > 0) {
        bool loop = p.clip < loops.size() && loops[p.clip];
        if (loop) {
            float phase = std::fmod(p.time / length, 2.0f);
            t = phase <= 1 ? phase : 2 - phase;
        } else {
            t = std::min(1.0f, p.time / length);
        }
    }
    Vec3 a = from[p.clip];
    Vec3 v = a + (to[p.clip] - a) * t;
    const std::string& kind = kinds[p.clip];
    SceneObject& o = object();
    if (kind == "position") {
        o.setLocalPosition(v);
    } else if (kind == "scale") {
        o.setLocalScale(v);
    } else if (kind == "alpha") {
        setAnimatedAlpha(o, v.x);
    } else {
        throw MissingReference("animation clip kind '" + kind + "' is not position, scale or alpha");
    }
}

}  // namespace engine
