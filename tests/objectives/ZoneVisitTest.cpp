// The one rule of a zone visited by the bus, which the guidance and the autopilot share: the bus's
// body, 0.2 m in from its sides, overlaps the zone's trigger seen from above, heights overlapping.

#include <gtest/gtest.h>

#include <vector>

#include "objectives/CheckPointScript.h"
#include "objectives/ObjectiveZones.h"
#include "objectives/ObjectivesTest.h"
#include "platform/physics/Collider.h"
#include "platform/physics/GroundBox.h"

namespace objectivestest {
namespace {

using engine::GroundBox;
using engine::Vec3;

class ZoneVisitTest : public WorldTest {
protected:
    // A checkpoint without a marker: open until the bus has been in it. Its trigger is 6 x 4 x 6 m,
    // standing on the ground at the origin.
    ZoneVisitTest() {
        root = make("Level");
        engine::Ref<engine::SceneObject> zone = make("Checkpoint", root);
        engine::BoxCollider& box = add<engine::BoxCollider>(zone);
        box.isTrigger = true;
        box.size = {6, 4, 6};
        box.center = {0, 2, 0};
        add<CheckPointScript>(zone);
        zones = collectObjectiveZones(root);
    }

    engine::Ref<engine::SceneObject> root;
    std::vector<ObjectiveZone> zones;
};

TEST_F(ZoneVisitTest, TheBusBodyMustReachPastItsOwnEdgeIntoTheZone) {
    ASSERT_EQ(zones.size(), 1u);
    struct Row {
        const char* name;
        GroundBox bus;
        bool inside;
    };
    // A bus 2.5 x 10 m, 3 m high, driving along z towards the zone's south edge (z = -3).
    const Row rows[] = {
        {"centre well outside, its nose 0.5 m in", {{0, 0, -7.5f}, 1.25f, 5, 0, 0, 3}, true},
        {"its nose only 0.1 m in", {{0, 0, -7.9f}, 1.25f, 5, 0, 0, 3}, false},
        {"alongside, its side 0.1 m over the edge", {{4.15f, 0, 0}, 1.25f, 5, 0, 0, 3}, false},
        {"turned across the corner", {{4, 0, 4}, 1.25f, 5, 45, 0, 3}, true},
        {"over it on a bridge", {{0, 0, 0}, 1.25f, 5, 0, 4.5f, 7.5f}, false},
        {"a bus without a body: a point at its centre", {{1, 0.5f, 1}, 0, 0, 0, 0.5f, 0.5f}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(busInZone(zones[0], r.bus), r.inside);
        std::vector<ObjectiveZone> fresh = zones;
        bool inAny = false;
        const std::vector<int> open = visitOpenZones(fresh, r.bus, inAny);
        EXPECT_EQ(inAny, r.inside);
        EXPECT_EQ(fresh[0].visited, r.inside);
        EXPECT_EQ(open.empty(), r.inside) << "a zone without a marker closes once visited";
    }
}

TEST_F(ZoneVisitTest, TheBusIsSeenByItsSolidBodyOrAsAPoint) {
    engine::Ref<engine::SceneObject> bus = make("Bus");
    bus->setPosition({10, 0, 0});
    EXPECT_EQ(busGroundBox(*bus), (GroundBox{{10, 0, 0}, 0, 0, 0, 0, 0})) << "no body yet";
    engine::Ref<engine::SceneObject> shell = make("Body", bus);
    add<engine::BoxCollider>(shell).isTrigger = true;  // a sensor is no body
    engine::BoxCollider& body = add<engine::BoxCollider>(make("Chassis", bus));
    body.size = {2.5f, 3, 10};
    body.center = {0, 1.5f, 0};
    const GroundBox seen = busGroundBox(*bus);
    EXPECT_FLOAT_EQ(seen.halfX, 1.25f);
    EXPECT_FLOAT_EQ(seen.halfZ, 5);
    EXPECT_FLOAT_EQ(seen.top, 3);
    EXPECT_EQ(busBodyOf(bus), body.self<engine::Collider>());
}

}  // namespace
}  // namespace objectivestest
