#pragma once
// A control that earns its reward through a video: its operation Show (bound to a "Watch"
// button) plays a rewarded video of the video network, and what the video earns runs only once
// the player has watched it to its end. Like a button's, each outcome is an operation by name on
// a component of a target object:
//
//   watched         the video played to its end: the reward (WatchVideo.ifvideowatched,
//                   GameManager.addCoins)
//   not available   no video to show (WatchVideo.ifvideonotwatched); with nothing bound, a
//                   notice says so
//
// A video closed before its end earns nothing, and a notice tells the player why.

#include <string>

#include "platform/ads/AdNetworks.h"
#include "platform/core/Engine.h"

namespace engine {

class RewardedVideo : public Component {
public:
    Ref<SceneObject> watchedTarget;
    std::string watchedType;
    std::string watchedOp;
    Ref<SceneObject> notAvailableTarget;  // optional
    std::string notAvailableType;
    std::string notAvailableOp;
    // The reward comes once: the object of this control is hidden when it has been paid.
    bool hideWhenWatched = false;
    std::string closedEarlyText = "The video was closed before its end, so there is no reward.";
    std::string notAvailableText = "No video right now. Try again later!";

    // Plays the video; ignored while this control's video is still on screen.
    void Show();

    static void reflect(TypeBuilder<RewardedVideo>& t) {
        t.field("watchedTarget", &RewardedVideo::watchedTarget)
            .field("watchedType", &RewardedVideo::watchedType)
            .field("watchedOp", &RewardedVideo::watchedOp)
            .field("notAvailableTarget", &RewardedVideo::notAvailableTarget)
            .optional()
            .field("notAvailableType", &RewardedVideo::notAvailableType)
            .field("notAvailableOp", &RewardedVideo::notAvailableOp)
            .field("hideWhenWatched", &RewardedVideo::hideWhenWatched)
            .field("closedEarlyText", &RewardedVideo::closedEarlyText)
            .field("notAvailableText", &RewardedVideo::notAvailableText)
            .op("Show", &RewardedVideo::Show);
    }

private:
    void videoEnded(VideoResult result);  // what the network reports, once per Show

    bool playing_ = false;
};

}  // namespace engine
