#pragma once
// The legacy clip player: clips played and stopped by name. Each entry of the parallel arrays is
// a track that animates the object's local position, local scale or alpha (canvas group, else
// image) from `from` to `to` over `length` seconds of game time, once (holding its end value) or
// looping back and forth (ping-pong). Entries sharing a clip name make one clip of several tracks:
//   "clips": ["FuelPopCenter", "FuelPopCenter"], "kinds": ["position", "scale"],
//   "lengths": [0.5, 0.5], "loops": [false, false],
//   "from": [[0, -300, 0], [1, 1, 1]], "to": [[0, 0, 0], [1.4, 1.4, 1]]
// For alpha only the x of `from` and `to` counts; `loops` may be shorter (missing: no loop).

#include <string>
#include <vector>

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
    std::string
        defaultClip;  // played when the component starts (a gauge's idle pulse); empty: none

    // Plays a clip from its start, stopping the tracks of other clips that drive the same
    // properties. An unknown or incomplete clip is logged and nothing changes, so that the
    // mission script that asked runs on.
    void Play(std::string_view clip);
    void Stop(std::string_view clip);  // the properties keep the values they have
    bool IsPlaying(std::string_view clip) const;
    float clipTime(std::string_view clip) const;  // game seconds into the clip, 0 when stopped

    void started() override;
    void update() override;

    static void reflect(TypeBuilder<Animation>& t) {
        t.field("clips", &Animation::clips)
            .field("kinds", &Animation::kinds)
            .field("lengths", &Animation::lengths)
            .field("loops", &Animation::loops)
            .field("from", &Animation::from)
            .field("to", &Animation::to)
            .field("defaultClip", &Animation::defaultClip)
            .op("Play", &Animation::playByName)
            .op("Stop", &Animation::stopByName);
    }

private:
    struct Playing {
        int track;
        double time;
    };
    void playByName(std::string clip) { Play(clip); }
    void stopByName(std::string clip) { Stop(clip); }
    bool isLooping(int track) const { return track < loops.size() && loops[track]; }
    std::string trackProblem(int track) const;  // empty when the track can play
    void apply(const Playing& p);
    std::vector<Playing> playing_;
};

}  // namespace engine
