#pragma once
// What tells the player where to go: an arrow floating over the bus that turns to point at the
// objective (the nearest zone the bus must enter next), the straight distance to it, and the
// bus's speed. It sits on the driving screen's canvas and shows it while the driving controls
// show, so that cut scenes, boarding scenes and panels hide the whole screen as they hide the
// controls. The arrow is built
// here from plain shapes, above the roof in the chase views and ahead of the windscreen in the
// driver's seat, where the roof is out of sight.

#include <limits>
#include <string>
#include <vector>

#include "objectives/ObjectiveZones.h"
#include "platform/core/Engine.h"
#include "platform/ui/Text.h"

class Guidance : public engine::Component {
public:
    engine::Ref<engine::Text> distanceText;  // "120 m"; its object shows while there is a goal
    engine::Ref<engine::Text> speedText;     // "36 km/h"; its object shows while driving
    engine::Vec3 arrowOver{0, 4.2f, 0};      // where the arrow floats, in the bus's own space
    engine::Vec3 arrowAhead{0, 1.4f, 16};    // the same, seen from the driver's seat
    // Degrees the arrow's tip rises, so that a camera behind it at about its height sees its
    // face rather than its edge.
    float arrowRise = 30;
    engine::Color arrowColor{0.18f, 0.85f, 0.35f, 1};

    // The zone the bus should make for now, or an empty handle.
    engine::Ref<engine::SceneObject> objective() const;
    // The arrow's object (built when the component starts).
    engine::Ref<engine::SceneObject> arrow() const { return arrow_; }

    void started() override;
    void lateUpdate() override;
    void deactivated() override;
    void destroyed() override;

    static void reflect(engine::TypeBuilder<Guidance>& t) {
        t.field("distanceText", &Guidance::distanceText)
            .field("speedText", &Guidance::speedText)
            .field("arrowOver", &Guidance::arrowOver)
            .field("arrowAhead", &Guidance::arrowAhead)
            .field("arrowRise", &Guidance::arrowRise)
            .field("arrowColor", &Guidance::arrowColor);
    }

private:
    // Finds the objective of the running level for a bus at `from` whose body covers `body` on
    // the ground; -1 when there is none.
    int findObjective(engine::Vec3 from, const engine::GroundBox& body);
    void hide();
    void showArrow(bool shown);

    engine::Ref<engine::SceneObject> root_;  // the level root whose zones zones_ holds
    std::vector<ObjectiveZone> zones_;
    std::vector<int> open_;  // this frame's open zones, kept to save an allocation a frame
    int objective_ = -1;
    // The figures the texts were last given (none yet: not a number).
    float shownDistance_ = std::numeric_limits<float>::quiet_NaN();
    float shownSpeed_ = std::numeric_limits<float>::quiet_NaN();
    engine::Ref<engine::SceneObject> arrow_;
};

// The distance as the driving screen shows it: whole metres ("120 m"), kilometres with one
// decimal from 1 km on ("1.4 km").
std::string formatDistance(float metres);
// A speed in metres per second as whole kilometres per hour ("36 km/h"), backwards as forwards.
std::string formatSpeed(float metresPerSecond);
// What each text shows of its value to the last digit: two values of one figure make the same
// text, so a text is made again only when its figure changes (most frames show what the last
// one did). From 1 km on, the distance itself stands for its figure.
float distanceFigure(float metres);
float speedFigure(float metresPerSecond);
