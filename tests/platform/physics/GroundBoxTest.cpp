// Boxes seen from above: whether two turned boxes overlap, a point within one, the rectangle
// round one, and the box a collider covers.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/GroundBox.h"
#include "support/EngineTest.h"
#include "support/Near.h"
#include "support/RowName.h"

namespace {

using engine::GroundBox;
using engine::GroundRect;
using engine::Vec3;

GroundBox box(float x, float z, float halfX, float halfZ, float yaw = 0) {
    return {{x, 0, z}, halfX, halfZ, yaw, 0, 4};
}

struct OverlapCase {
    std::string name;
    GroundBox a, b;
    bool overlap;
};

class Overlap : public testing::TestWithParam<OverlapCase> {};

TEST_P(Overlap, ComparesTurnedBoxesSeenFromAbove) {
    const OverlapCase& c = GetParam();
    EXPECT_EQ(engine::overlaps(c.a, c.b), c.overlap);
    EXPECT_EQ(engine::overlaps(c.b, c.a), c.overlap) << "the test is symmetric";
}

INSTANTIATE_TEST_SUITE_P(
    GroundBoxs, Overlap,
    testing::Values(
        OverlapCase{"SideBySideWithAGap", box(0, 0, 1, 1), box(2.1f, 0, 1, 1), false},
        OverlapCase{"SideBySideOverlapping", box(0, 0, 1, 1), box(1.9f, 0, 1, 1), true},
        OverlapCase{"OneInsideTheOther", box(0, 0, 5, 5), box(1, -1, 0.5f, 0.5f), true},
        // A diamond whose bounding box reaches the square's corner while the diamond does not.
        OverlapCase{"DiamondShortOfACorner", box(0, 0, 1, 1), box(1.75f, 1.75f, 1, 1, 45), false},
        OverlapCase{"DiamondOverACorner", box(0, 0, 1, 1), box(1.6f, 1.6f, 1, 1, 45), true},
        // A long bus turned across a thin checkpoint that its own box would miss.
        OverlapCase{"TurnedBusAcrossALine", box(0, 0, 1.25f, 5, 90), box(4, 0, 0.2f, 3), true},
        OverlapCase{"BusAlongBesideALine", box(0, 0, 1.25f, 5), box(4, 0, 0.2f, 3), false}),
    testsupport::RowName());

TEST(GroundBoxTest, ContainsAPointInItsOwnTurnedFrame) {
    // 10 long along its own z, turned to lie along world x.
    const GroundBox f = box(10, 0, 1, 5, 90);
    EXPECT_TRUE(f.contains(14.5f, 0));
    EXPECT_TRUE(f.contains(10, 0.9f));
    EXPECT_FALSE(f.contains(10, 1.5f));
    EXPECT_TRUE(f.contains(10, 1.5f, 0.6f)) << "a margin grows it on every side";
    EXPECT_FALSE(f.contains(15.5f, 0));
    EXPECT_NEAR(engine::yawOf({1, 0, 0}), 90, 1e-4);
    EXPECT_NEAR(engine::yawOf({0, 0, -1}), 180, 1e-4);
}

TEST(GroundBoxTest, BoundsAreTheRectangleRoundTheTurnedBox) {
    const GroundRect along = box(10, 0, 1, 5).bounds();
    EXPECT_FLOAT_EQ(along.minX, 9);
    EXPECT_FLOAT_EQ(along.maxZ, 5);
    const GroundRect across = box(10, 0, 1, 5, 90).bounds();
    EXPECT_NEAR(across.minX, 5, 1e-5);
    EXPECT_NEAR(across.maxX, 15, 1e-5);
    EXPECT_NEAR(across.minZ, -1, 1e-5);
    const GroundRect diamond = GroundRect::around({0, 0, 0}, 1, 1, 45);
    EXPECT_NEAR(diamond.maxX, std::sqrt(2.0f), 1e-5) << "a square turned by 45 degrees";
    EXPECT_NEAR(diamond.minZ, -std::sqrt(2.0f), 1e-5);
}

class ColliderGroundBox : public testsupport::EngineTest {};

TEST_F(ColliderGroundBox, ScaledTurnedAndPlacedAsItsObjectIs) {
    engine::Ref<engine::SceneObject> parent = w.createObject("Depot");
    parent->setLocalScale({2, 1, 2});
    engine::Ref<engine::SceneObject> o = w.createObject("Shed", parent);
    o->setLocalPosition({1, 0, 0});
    o->setLocalRotation(engine::Quat::axisAngle({0, 1, 0}, 90));
    engine::BoxCollider& c = o->addComponent<engine::BoxCollider>().get();
    c.size = {1, 3, 4};
    c.center = {0, 1.5f, 1};
    EXPECT_EQ(o->worldScale(), (Vec3{2, 1, 2}));
    const GroundBox b = engine::groundBox(c);
    // Its own z (the 4 m side, doubled) lies along world x; the centre is 2 m along it.
    testsupport::expectNear(b.centre, {4, 1.5f, 0}, 1e-4f, "centre");
    EXPECT_FLOAT_EQ(b.halfX, 1);
    EXPECT_FLOAT_EQ(b.halfZ, 4);
    EXPECT_NEAR(b.yawDegrees, 90, 1e-4);
    EXPECT_FLOAT_EQ(b.bottom, 0);
    EXPECT_FLOAT_EQ(b.top, 3);

    engine::SphereCollider& s = o->addComponent<engine::SphereCollider>().get();
    s.radius = 0.5f;
    const GroundBox round = engine::groundBox(s);
    EXPECT_FLOAT_EQ(round.halfX, 1) << "grown by the largest scale";
    EXPECT_FLOAT_EQ(round.halfZ, 1);
    EXPECT_FLOAT_EQ(round.top - round.bottom, 2);
}

}  // namespace
