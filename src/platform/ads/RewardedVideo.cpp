/*
 * Plays a rewarded video through the installed network and turns its single result into an action
 * in the scene. Show() starts the video and hands over a callback; the callback passes the result
 * to videoEnded(), which calls an operation looked up by type and name, or shows a notice. The
 * playing_ flag links the two, so a second Show() before the result does nothing.
 */
#include "platform/ads/RewardedVideo.h"

#include "platform/app/App.h"

namespace engine {

namespace {

// Calls the operation `op`, which takes no argument, on the `type` component of `target`.
void callBound(const SceneObject& target, const std::string& type, const std::string& op) {
    const TypeInfo* info = registry().find(type);
    if (!info) throw MissingReference("no component type named '" + type + "'");
    for (const Ref<Component>& c : target.components())
        if (Component* p = c.tryGet(); p && info->isInstance(*p)) {
            // Looked up on the component's own type, not on the named one; only the first matching
            // component is called.
            const OpInfo* operation = p->type().findOp(op);
            if (!operation) throw MissingReference(type + " has no operation '" + op + "'");
            operation->call(*p, Value{});
            return;
        }
    throw MissingReference("no " + type + " on '" + target.path() + "'");
}

}  // namespace

void RewardedVideo::Show() {
    if (playing_) return;
    if (!adNetworks().video) throw MissingReference("no video-ad network installed");
    // Set after the network check, so that a throw there doesn't block later calls, and before the
    // request, so that a result delivered during showRewarded() still clears it.
    playing_ = true;
    adNetworks().video->showRewarded([self = self<RewardedVideo>()](VideoResult result) {
        // The control may be gone with its scene by the time the video ends: then nobody is paid.
        if (RewardedVideo* v = self.tryGet())
            world().guarded(*v, "videoEnded", [&] { v->videoEnded(result); });
    });
}

void RewardedVideo::videoEnded(VideoResult result) {
    // Cleared first, because callBound() can throw and the control must still be able to play
    // again.
    playing_ = false;
    switch (result) {
        case VideoResult::Watched:
            callBound(watchedTarget.get(), watchedType, watchedOp);
            // Reached only if the bound operation didn't throw.
            if (hideWhenWatched) object().setActive(false);
            break;
        case VideoResult::ClosedEarly:
            app().notify(closedEarlyText);
            break;
        case VideoResult::NotAvailable:
            if (notAvailableTarget)
                callBound(*notAvailableTarget, notAvailableType, notAvailableOp);
            else
                app().notify(notAvailableText);
            break;
    }
}

}  // namespace engine
