/*
 * Interpolates an object's position, scale or alpha along named clips, each made of one or more
 * tracks. Play checks the tracks that share the name, removes the conflicting entries from
 * playing_ and writes the starting values at once. After that, update advances each entry, writes
 * its value through apply and drops the finished ones. An entry holds only a track index and a
 * time, so kinds, lengths and end values are read from the public arrays again on each use.
 */
#include "platform/anim/Animation.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/Playback.h"

namespace engine {

std::string Animation::trackProblem(int track) const {
    // The sizes are tested before kinds[track] is read below. loops is left out because isLooping
    // takes a missing entry as false.
    if (track >= kinds.size() || track >= lengths.size() || track >= from.size() ||
        track >= to.size())
        return "lacks its kind, length, from or to";
    const std::string& kind = kinds[track];
    if (kind != "position" && kind != "scale" && kind != "alpha")
        return "animates '" + kind + "', not position, scale or alpha";
    return {};
}

void Animation::Play(std::string_view clip) {
    std::vector<int> tracks;
    for (int i = 0; i < clips.size(); ++i)
        if (clips[i] == clip) tracks.push_back(i);
    const std::string name(clip);
    if (tracks.empty()) {
        log().error(describe() + ": no clip '" + name + "' to play");
        return;
    }
    // Checks come before the erase below: if one track of two is bad, neither starts and whatever
    // was running goes on.
    for (int t : tracks)
        if (std::string problem = trackProblem(t); !problem.empty()) {
            log().error(describe() + ": clip '" + name + "' " + problem);
            return;
        }
    // Dropping the clip's own entries makes a replay restart instead of running twice. Others go
    // track by track: if a clip moves position and scale and the new one drives scale, its
    // position track keeps running.
    std::erase_if(playing_, [&](const Playing& p) {
        return clips[p.track] == clip || std::any_of(tracks.begin(), tracks.end(), [&](int t) {
                   return kinds[t] == kinds[p.track];
               });
    });
    for (int t : tracks) {
        playing_.push_back({t, 0});
        apply(playing_.back());
    }
}

void Animation::Stop(std::string_view clip) {
    std::erase_if(playing_, [&](const Playing& p) { return clips[p.track] == clip; });
}

bool Animation::IsPlaying(std::string_view clip) const {
    return std::any_of(playing_.begin(), playing_.end(),
                       [&](const Playing& p) { return clips[p.track] == clip; });
}

float Animation::clipTime(std::string_view clip) const {
    // The first entry found answers for the whole clip. For a looping track the time is the
    // wrapped one, from 0 up to twice its length.
    for (const Playing& p : playing_)
        if (clips[p.track] == clip) return static_cast<float>(p.time);
    return 0;
}

void Animation::started() {
    // A clip played before the component started is not replaced by the default one.
    if (!defaultClip.empty() && playing_.empty()) Play(defaultClip);
}

void Animation::update() {
    const double dt = deltaTime();
    for (Playing& p : playing_) {
        p.time += dt;
        // A loop repeats every two lengths (there and back): wrapping keeps its time precise.
        const double period = 2.0 * lengths[p.track];
        if (isLooping(p.track) && period > 0) p.time = std::fmod(p.time, period);
        apply(p);
    }
    // Removal follows apply, so a 0.5 s clip that reaches 0.52 s writes its exact end value before
    // it goes.
    std::erase_if(playing_, [this](const Playing& p) {
        return !isLooping(p.track) && clipProgress(p.time, lengths[p.track]) >= 1;
    });
}

void Animation::apply(const Playing& p) {
    const float length = lengths[p.track];
    float t = clipProgress(p.time, length);
    if (isLooping(p.track) && length > 0) {
        // With length 0.5, a time of 0.2 gives phase 0.4 and t 0.4; a time of 0.7 gives phase 1.4
        // and t 0.6, on the way back.
        const double phase = p.time / length;  // 0..2 after wrapping
        t = static_cast<float>(phase <= 1 ? phase : 2 - phase);
    }
    const Vec3 a = from[p.track];
    const Vec3 v = a + (to[p.track] - a) * t;
    const std::string& kind = kinds[p.track];
    SceneObject& o = object();
    if (kind == "position") {
        o.setLocalPosition(v);
    } else if (kind == "scale") {
        o.setLocalScale(v);
    } else {
        setAnimatedAlpha(o, v.x);
    }
}

}  // namespace engine
