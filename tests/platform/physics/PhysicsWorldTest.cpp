/*
 * Runs a PhysicsWorld through short scenarios and checks what a caller can observe: trigger
 * events, velocities, poses, ray hits and log entries. The small helpers build body definitions,
 * which a test adds to its own fresh world, then steps by a fixed time and reads back. Forces,
 * velocities and setPose go in before a step, and the events for that step come back from step
 * itself. Three groups are tables of cases that run one shared body each, while the rest script a
 * single scene or loop over local rows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/physics/detail/PhysicsWorld.h"
#include "support/RowName.h"

namespace engine {
namespace {

// 0.02 seconds, so 50 steps make one second. The step counts and expected distances below are
// worked out from this value.
constexpr float kDt = 1.0f / 50.0f;

// A wide static slab whose top face is the plane y = 0.
BodyDef groundDef(float friction = 0.5f) {
    // The half height of 0.5 together with the centre at -0.5 puts the top face at 0. Change one
    // and the other must follow, because resting heights such as 0.5 for a unit box count on it.
    BodyDef def;
    def.halfExtents = {50, 0.5f, 50};
    def.position = {0, -0.5f, 0};
    def.friction = friction;
    return def;
}

// Size and shape stay at the BodyDef defaults; the tests rely on these giving a box one unit wide,
// whose centre rests 0.5 above the ground. A mass of 0 makes the body static.
BodyDef boxDef(Vec3 position, float mass = 1) {
    BodyDef def;
    def.mass = mass;
    def.position = position;
    return def;
}

// Angle in radians between two rotations, from 0 to pi, taken from the w of the relative rotation,
// which is cos(angle / 2). The fabs makes q and -q count as the same rotation, and the fmin keeps
// a w rounded above 1 from turning acos into NaN. Near zero the result is coarse: in float, turns
// under about 5e-4 round to w = 1 and read as 0, and the next smaller w already gives about 7e-4.
// A bound like 1e-5 therefore asks for w to be exactly 1.
float turnAngle(Quat from, Quat to) {
    Quat d = (to * from.conjugate()).normalized();
    return 2 * std::acos(std::fmin(1.0f, std::fabs(d.w)));
}

// --- triggers ---------------------------------------------------------------------------------

struct TriggerCase {
    const char* name;
    BodyDef zone;   // id 7, at the origin
    BodyDef mover;  // id 3, placed by setPose
    // Events expected from a step in which the mover enters the zone. Each pair names the trigger
    // first and the body that came into it second.
    std::vector<TriggerBegin> onEntry;
};

// A box reaching from -1 to 1 on each axis, centred at the origin unless the caller moves it.
BodyDef zoneDef(bool trigger, bool kinematic = false) {
    BodyDef def;
    def.halfExtents = {1, 1, 1};
    def.trigger = trigger;
    def.kinematic = kinematic;
    return def;
}

// Sets both halfExtents and radius so that one definition serves either shape. Gravity is off so
// that a dynamic mover does not sink away between two setPose calls, and x = 10 starts it well
// outside the zone.
BodyDef moverDef(float mass, bool kinematic, bool trigger, ShapeKind shape = ShapeKind::Box) {
    BodyDef def;
    def.shape = shape;
    def.halfExtents = {0.25f, 0.25f, 0.25f};
    def.radius = 0.25f;
    def.mass = mass;
    def.kinematic = kinematic;
    def.trigger = trigger;
    def.useGravity = false;
    def.position = {10, 0, 0};
    return def;
}

// Takes the definition by value, so the caller's copy keeps its owner and the call can wrap
// zoneDef or moverDef inside a table row.
BodyDef owned(BodyDef def, std::uint64_t owner) {
    def.owner = owner;
    return def;
}

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.name; }

class TriggerEntry : public testing::TestWithParam<TriggerCase> {};

// Walks the mover through six places in one world: near, in, still in, out, in again, still in.
// Only the third and last kinds of arrival differ from the entries: staying inside or leaving must
// report nothing, so each of the two entries yields its events exactly once.
TEST_P(TriggerEntry, ReportedOncePerOverlapThatBegins) {
    const TriggerCase& c = GetParam();
    PhysicsWorld world;
    ASSERT_TRUE(world.addBody(7, c.zone));
    ASSERT_TRUE(world.addBody(3, c.mover));
    const std::vector<TriggerBegin> none;
    struct Move {
        Vec3 position;
        // True only where the mover was outside after the previous step and is inside now; being
        // inside is not enough.
        bool enters;
    };
    // The first place leaves the turned mover's box 0.02 short of the zone: near, not inside.
    const Move moves[] = {{{1.36f, 0, 0}, false}, {{0.5f, 0, 0}, true}, {{0, 0.2f, 0}, false},
                          {{10, 0, 0}, false},    {{0, 0, 0}, true},    {{0, 0, 0}, false}};
    for (const Move& move : moves) {
        // The 30 degree turn widens the box along x to 0.25 * (cos 30 + sin 30) = 0.34. At x =
        // 1.36 its edge is then at about 1.02, just past the zone's face at 1, so a test with
        // loose bounds or margins would report too early.
        world.setPose(3, {move.position, Quat::euler(0, 30, 0)});
        EXPECT_EQ(world.step(kDt), move.enters ? c.onEntry : none)
            << "mover at x " << move.position.x << " y " << move.position.y;
    }
}

// The rows vary what each side is: static, kinematic or dynamic, solid or trigger, box or sphere.
// Where both are triggers, each reports the other, and the expected list is ordered by trigger id,
// so 3 comes before 7. Vectors are compared in order, so a swapped pair fails.
INSTANTIATE_TEST_SUITE_P(
    PhysicsWorld, TriggerEntry,
    testing::Values(
        TriggerCase{"DynamicBodyTeleportedIntoStaticTrigger",
                    zoneDef(true),
                    moverDef(1, false, false),
                    {{7, 3}}},
        TriggerCase{"KinematicBodyPlacedInStaticTrigger",
                    zoneDef(true),
                    moverDef(1, true, false),
                    {{7, 3}}},
        TriggerCase{
            "StaticBodyMovedIntoStaticTrigger", zoneDef(true), moverDef(0, false, false), {{7, 3}}},
        TriggerCase{"SphereIntoKinematicTrigger",
                    zoneDef(true, true),
                    moverDef(1, false, false, ShapeKind::Sphere),
                    {{7, 3}}},
        TriggerCase{"TriggerIntoTriggerReportsBothWaysInOrder",
                    zoneDef(true),
                    moverDef(1, true, true, ShapeKind::Sphere),
                    {{3, 7}, {7, 3}}},
        TriggerCase{
            "TriggerIntoSolidReportsTheTrigger", zoneDef(false), moverDef(1, true, true), {{3, 7}}},
        TriggerCase{"SolidIntoSolidReportsNothing", zoneDef(false), moverDef(1, true, false), {}},
        TriggerCase{"SameOwnerNeverReports",
                    owned(zoneDef(true), 5),
                    owned(moverDef(1, true, true), 5),
                    {}}),
    testsupport::RowName());

// A zone keeps what it found for a pair of bodies that did not move; every way a body can move
// or come back makes the pair count again. Zone 7 and a bench (static, id 4) that lies in it
// from the start; a ball (dynamic, id 3) rolls along far away all the while.
TEST(PhysicsWorldTrigger, StillPairsKeepTheirOverlapAndMovedOnesAreTestedAgain) {
    PhysicsWorld world;
    ASSERT_TRUE(world.addBody(7, zoneDef(true)));
    // Mass 0 makes the bench static. At x = 0.5 it spans 0.25 to 0.75, wholly inside the zone,
    // without any setPose call.
    BodyDef bench = moverDef(0, false, false);
    bench.position = {0.5f, 0, 0};
    ASSERT_TRUE(world.addBody(4, bench));
    BodyDef ball = moverDef(1, false, false, ShapeKind::Sphere);
    ASSERT_TRUE(world.addBody(3, ball));
    // With gravity off the ball keeps drifting along z at x = 10, so the world has a moving body
    // in it while the zone and bench stand still. It stays clear of the zone even after that moves
    // to x = 5.
    world.setLinearVelocity(3, {0, 0, 1});
    const std::vector<TriggerBegin> none, bench7{{7, 4}};
    EXPECT_EQ(world.step(kDt), bench7) << "there from the start";
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<TriggerBegin> began;
    };
    // The rows share one world and build on each other, so their order matters: the zone can come
    // to the bench at x = 5 only because the row before left it there. An end of overlap gives no
    // event, which is why the rows that part the pair expect none.
    const Step steps[] = {
        {"nothing moves", [] {}, none},
        {"the bench leaves",
         [&] {
             world.setPose(4, {{5, 0, 0}, {}});
         },
         none},
        {"the zone comes to the bench",
         [&] {
             world.setPose(7, {{5, 0, 0}, {}});
         },
         bench7},
        {"the zone stays", [] {}, none},
        {"the bench is taken away and put back under its id",
         [&] {
             // Both calls fall between two steps, so no step sees the bench missing. The overlap
             // must still count as new, since the body under id 4 is a different one.
             world.removeBody(4);
             BodyDef again = bench;
             // The saved definition still holds x = 0.5, while the zone now stands at x = 5;
             // without this the bench would return outside it.
             again.position = {5, 0, 0};
             world.addBody(4, again);
         },
         bench7},
        {"the bench is switched off", [&] { world.setEnabled(4, false); }, none},
        {"and on again", [&] { world.setEnabled(4, true); }, bench7},
        {"the zone turns kinematic in place", [&] { world.setKinematic(7, true); }, none},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(world.step(kDt), step.began) << step.what;
    }
}

TEST(PhysicsWorldTrigger, FallingBallEntersOnceAndAgainAfterDisableOrRemove) {
    PhysicsWorld world;
    ASSERT_TRUE(world.addBody(1, groundDef()));
    BodyDef zone = zoneDef(true);
    // The zone spans y from 0.1 to 2.1. A ball resting at 0.5 reaches from 0 to 1, so it stays
    // inside once landed.
    zone.halfExtents = {2, 1, 2};
    zone.position = {0, 1.1f, 0};  // clear of the ground, reaching a resting ball
    ASSERT_TRUE(world.addBody(2, zone));
    BodyDef ball = boxDef({0.3f, 6, 0});
    ball.shape = ShapeKind::Sphere;
    ASSERT_TRUE(world.addBody(3, ball));

    const std::vector<TriggerBegin> entry{{2, 3}};
    std::vector<TriggerBegin> entries;
    // Three seconds of steps, with events gathered over all of them: a second report while the
    // ball settles would make the list longer than one entry.
    for (int i = 0; i < 150; ++i)
        for (const TriggerBegin& began : world.step(kDt)) entries.push_back(began);
    EXPECT_EQ(entries, entry);
    EXPECT_NEAR(world.pose(3).position.y, 0.5f, 0.05f);  // resting on the ground, in the zone

    // Switching the ball off ends its overlap without an event, and the next step after switching
    // it on reports the entry afresh.
    world.setEnabled(3, false);
    EXPECT_TRUE(world.step(kDt).empty());
    world.setEnabled(3, true);
    EXPECT_EQ(world.step(kDt), entry);
    world.setEnabled(3, false);  // gone and back within one step still arrives anew
    world.setEnabled(3, true);
    EXPECT_EQ(world.step(kDt), entry);
    world.removeBody(3);
    ASSERT_TRUE(world.addBody(3, ball));  // a new body under the old id
    // The definition puts the new ball back at y = 6, above the zone, so it is placed inside
    // before the step that must report it.
    world.setPose(3, {{0.3f, 0.5f, 0}, {}});
    EXPECT_EQ(world.step(kDt), entry);
}

// --- drag and constraints ---------------------------------------------------------------------

struct DragCase {
    const char* name;
    BodyDef body;
    Vec3 startVelocity;
    // Member pointers for the setter and the matching getter let one test body cover linear and
    // angular drag. The two must belong together, as the value read is compared with the value
    // set.
    void (PhysicsWorld::*setVelocity)(std::uint64_t, Vec3);
    Vec3 (PhysicsWorld::*velocity)(std::uint64_t) const;
    // How far the body went between two poses: a distance for the sliding box, an angle in radians
    // for the spinning one.
    std::function<float(const Pose& start, const Pose& end)> travel;
};

// Rests on the ground slab with friction 0, so that drag alone slows it. The test gives the slab
// friction 0 as well.
BodyDef frictionlessBox(float drag, float angularDrag) {
    BodyDef def = boxDef({0, 0.5f, 0});
    def.friction = 0;
    def.drag = drag;
    def.angularDrag = angularDrag;
    return def;
}

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class Drag : public testing::TestWithParam<DragCase> {};

// Starts the body at 10 units per second, then compares the speed after each step with the drag
// formula, and finally the ground covered with the sum of those speeds.
TEST_P(Drag, FollowsTheFormulaAndStopsWithinTwoUnits) {
    const DragCase& c = GetParam();
    PhysicsWorld world;
    ASSERT_TRUE(world.addBody(1, groundDef(0)));
    ASSERT_TRUE(world.addBody(2, c.body));
    const Pose start = world.pose(2);
    (world.*c.setVelocity)(2, c.startVelocity);
    float expected = 10;
    for (int i = 0; i < 100; ++i) {
        world.step(kDt);
        // Drag 5 over 0.02 seconds divides the speed by 1.1 each step: 10, 9.09, 8.26 and so on.
        // The 5 here must match the drag passed to frictionlessBox in the cases.
        expected *= 1.0f / (1.0f + 5.0f * kDt);
        // Projecting onto the start direction keeps the sign, so a body that reversed would fail.
        // The small constant in the tolerance matters late in the run: after 100 steps the speed
        // is about 7e-4, and the relative part alone would allow only 7e-8.
        float v = dot((world.*c.velocity)(2), c.startVelocity.normalized());
        ASSERT_NEAR(v, expected, 1e-4f * expected + 1e-6f) << "step " << i;
    }
    // 10 units per second, a factor 1/1.1 per step: 0.2 * (1/1.1 + 1/1.1^2 + ...) = 2.
    float travelled = c.travel(start, world.pose(2));
    // A hundred steps cover all but about 1.5e-4 of the limit of 2. For the spinning box 2 radians
    // is still below pi, so turnAngle does not fold it back.
    EXPECT_GT(travelled, 1.95f);
    EXPECT_LT(travelled, 2.0f + 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(PhysicsWorld, Drag,
                         testing::Values(DragCase{"LinearDragSlidingBox",
                                                  frictionlessBox(5, 0),
                                                  {10, 0, 0},
                                                  &PhysicsWorld::setLinearVelocity,
                                                  &PhysicsWorld::linearVelocity,
                                                  [](const Pose& a, const Pose& b) {
                                                      return distance(a.position, b.position);
                                                  }},
                                         DragCase{"AngularDragSpinningBox",
                                                  frictionlessBox(0, 5),
                                                  {0, 10, 0},
                                                  &PhysicsWorld::setAngularVelocity,
                                                  &PhysicsWorld::angularVelocity,
                                                  [](const Pose& a, const Pose& b) {
                                                      return turnAngle(a.rotation, b.rotation);
                                                  }}),
                         testsupport::RowName());

struct HeldCase {
    const char* name;
    BodyDef body;
    // Undoes whatever held the body, so that the same pushes can then be shown to move it.
    std::function<void(PhysicsWorld&, std::uint64_t)> release;
};

// Hangs at y = 3 in a world with no ground, so nothing but the hold can keep it up. The 20 degree
// turn makes sure a rotation reset to identity would be noticed.
BodyDef heldBox(bool kinematic, int constraints) {
    BodyDef def = boxDef({0, 3, 0});
    def.kinematic = kinematic;
    def.constraints = constraints;
    def.rotation = Quat::euler(0, 20, 0);
    return def;
}

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class HeldBody : public testing::TestWithParam<HeldCase> {};

// Tries to move the held body by velocities, forces and gravity, then releases it and repeats only
// the pushes. The second half proves that the pushes were strong enough to matter.
TEST_P(HeldBody, IgnoresForcesAndGravityUntilReleased) {
    const HeldCase& c = GetParam();
    PhysicsWorld world;
    ASSERT_TRUE(world.addBody(4, c.body));
    const Pose start = world.pose(4);
    auto push = [&] {
        world.applyForce(4, {100, 0, 0});
        // The force acts off centre and so also turns the body: offset (0.5, 0.5, 0) crossed with
        // (0, 0, 100) gives a torque of (50, -50, 0). The point is fixed in world space and does
        // not follow the body after release.
        world.applyForceAtPoint(4, {0, 0, 100}, start.position + Vec3{0.5f, 0.5f, 0});
        world.step(kDt);
    };
    for (int i = 0; i < 50; ++i) {
        world.setLinearVelocity(4, {1, 2, 3});
        world.setAngularVelocity(4, {1, 2, 3});
        push();
    }
    const Pose held = world.pose(4);
    // Exact equality is intended: a held body must not drift by even a rounding error over 50
    // steps.
    EXPECT_EQ(held.position, start.position);
    EXPECT_LT(turnAngle(start.rotation, held.rotation), 1e-5f);

    c.release(world, 4);
    for (int i = 0; i < 10; ++i) push();
    const Pose freed = world.pose(4);
    EXPECT_LT(freed.position.y, start.position.y - 0.1f);  // falls
    EXPECT_GT(freed.position.x, start.position.x + 0.1f);  // pushed
    EXPECT_GT(turnAngle(start.rotation, freed.rotation), 0.1f);
}

INSTANTIATE_TEST_SUITE_P(PhysicsWorld, HeldBody,
                         testing::Values(HeldCase{"Kinematic", heldBox(true, FreezeNone),
                                                  [](PhysicsWorld& w, std::uint64_t id) {
                                                      w.setKinematic(id, false);
                                                  }},
                                         HeldCase{"FullyFrozen", heldBox(false, FreezeAll),
                                                  [](PhysicsWorld& w, std::uint64_t id) {
                                                      w.removeAllConstraints(id);
                                                  }}),
                         testsupport::RowName());

// Pushes the same box with and without frozen rotation. The free row shows that the push does tip
// the box, which gives the frozen row its meaning.
TEST(PhysicsWorldConstraints, FrozenRotationKeepsASlidingBoxUpright) {
    struct Row {
        int constraints;
        bool turns;
    };
    for (Row row : {Row{FreezeNone, true}, Row{FreezeRotation, false}}) {
        SCOPED_TRACE(row.turns ? "free" : "rotation frozen");
        PhysicsWorld world;
        ASSERT_TRUE(world.addBody(1, groundDef()));
        BodyDef box = boxDef({0, 0.5f, 0});
        box.rotation = Quat::euler(0, 45, 0);
        box.constraints = row.constraints;
        ASSERT_TRUE(world.addBody(2, box));
        for (int i = 0; i < 50; ++i) {
            // Pushed along its top edge: friction at the bottom and the high push tip it over.
            world.applyForceAtPoint(2, {15, 0, 0}, world.pose(2).position + Vec3{0, 0.5f, 0});
            world.step(kDt);
        }
        const Pose end = world.pose(2);
        // Checked for both rows, so a box that stays upright merely because it never slid does not
        // pass.
        EXPECT_GT(end.position.x, 1.0f);
        const float turned = turnAngle(box.rotation, end.rotation);
        if (row.turns)
            EXPECT_GT(turned, 0.2f);
        else
            EXPECT_LT(turned, 1e-5f);
    }
}

// Lets a box coast for one second in empty space, where it must keep its height exactly and cover
// 3 units at speed 3.
TEST(PhysicsWorldConstraints, CoastsWithoutFallingWhenHeightFrozenOrGravityOff) {
    struct Row {
        const char* name;
        int constraints;
        bool useGravity;
    };
    for (Row row : {Row{"height frozen while moving", FreezePositionY | FreezeRotation, true},
                    Row{"no gravity", FreezeNone, false}}) {
        SCOPED_TRACE(row.name);
        PhysicsWorld world;
        BodyDef box = boxDef({0, 3, 0});
        box.useGravity = row.useGravity;
        ASSERT_TRUE(world.addBody(1, box));
        world.setLinearVelocity(1, {3, row.useGravity ? -4.0f : 0.0f, 0});
        // Set after the velocity on purpose: the first row is already moving down at 4 when its
        // height is frozen, so the constraint must stop motion under way and not just later
        // pushes.
        world.setConstraints(1, row.constraints);
        for (int i = 0; i < 50; ++i) world.step(kDt);
        EXPECT_EQ(world.pose(1).position.y, 3.0f);
        EXPECT_NEAR(world.pose(1).position.x, 3.0f, 1e-4f);
        EXPECT_EQ(world.constraints(1), row.constraints);
    }
}

// The platform's top is at 0.5, so the box rests with its centre at 1. Once asleep it must be
// woken when its support is switched off, or it would hang in the air.
TEST(PhysicsWorldEnable, BoxRestingOnADisabledPlatformFalls) {
    PhysicsWorld world;
    BodyDef platform;
    platform.halfExtents = {2, 0.5f, 2};
    ASSERT_TRUE(world.addBody(1, platform));
    ASSERT_TRUE(world.addBody(2, boxDef({0, 1, 0})));
    for (int i = 0; i < 250; ++i) world.step(kDt);  // long past the time Bullet lets bodies sleep
    EXPECT_NEAR(world.pose(2).position.y, 1.0f, 0.02f);

    world.setEnabled(1, false);
    EXPECT_FALSE(world.enabled(1));
    for (int i = 0; i < 25; ++i) world.step(kDt);
    EXPECT_LT(world.pose(2).position.y, 0.0f);
}

// --- determinism, ray casts, errors -----------------------------------------------------------

std::vector<float> runPile() {
    PhysicsWorld world;
    world.addBody(1, groundDef());
    std::uint64_t id = 10;
    for (int layer = 0; layer < 4; ++layer)
        for (int i = 0; i < 3; ++i) {
            // Bodies one unit wide stand 0.7 apart, so neighbours in a layer start out overlapping
            // and the solver has many contacts to resolve. Layers are 1.1 apart in height and
            // shifted by 0.2 in z, which makes the pile topple.
            BodyDef def = boxDef({i * 0.7f - 0.7f, 0.6f + layer * 1.1f, layer * 0.2f});
            def.shape = (i + layer) % 2 ? ShapeKind::Sphere : ShapeKind::Box;
            def.rotation = Quat::euler(layer * 7.0f, i * 13.0f, 0);
            def.drag = 0.1f * i;
            world.addBody(id++, def);
        }
    std::vector<float> poses;
    for (int stepIndex = 0; stepIndex < 200; ++stepIndex) {
        // One hard push at the bottom corner body after a second, so that applied forces are part
        // of what must repeat.
        if (stepIndex == 50) world.applyForceAtPoint(10, {300, 0, 0}, {0, 2, 0});
        world.step(kDt);
    }
    // Seven floats for each body in id order, 10 to 21; the caller's index arithmetic depends on
    // this layout.
    for (std::uint64_t body = 10; body < id; ++body) {
        Pose p = world.pose(body);
        poses.insert(poses.end(), {p.position.x, p.position.y, p.position.z, p.rotation.x,
                                   p.rotation.y, p.rotation.z, p.rotation.w});
    }
    return poses;
}

TEST(PhysicsWorldDeterminism, TwoRunsOfAPileAgreeBitForBit) {
    const std::vector<float> first = runPile();
    const std::vector<float> second = runPile();
    ASSERT_EQ(first.size(), second.size());
    // Comparing bytes is stricter than comparing floats: 0 and -0 differ here, though == would
    // call them equal.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    // Index 78 is the y of the twelfth body, id 21. It guards against two runs that agree only
    // because nothing moved.
    EXPECT_LT(first[1 + 7 * 11], 1.0f);  // the top of the pile, from 3.9, is on the ground
}

// Stacks a trigger, a solid and the ground under one downward ray, then removes the solid from
// view by its owner.
TEST(PhysicsWorldRaycast, HitsTheNearestSolidPassingTriggersAndTheCaster) {
    PhysicsWorld world;
    ASSERT_TRUE(world.addBody(1, groundDef()));
    BodyDef zone = zoneDef(true);
    zone.position = {0, 5, 0};
    ASSERT_TRUE(world.addBody(2, zone));
    BodyDef bus = boxDef({0, 1.5f, 0}, 0);
    bus.center = {0, 0.5f, 0};  // box from y 1.5 to 2.5
    bus.owner = 9;
    ASSERT_TRUE(world.addBody(3, bus));
    // The box is offset by center, but the pose reported is that of the body itself, without the
    // offset.
    EXPECT_EQ(world.pose(3).position, bus.position);

    // On its way down the ray meets the trigger at y = 6 first, and must go through it to the bus
    // at 2.5.
    auto onBus = world.raycast({0, 10, 0}, {0, -10, 0});
    ASSERT_TRUE(onBus.has_value());
    EXPECT_EQ(onBus->body, 3u);
    EXPECT_NEAR(onBus->point.y, 2.5f, 1e-4f);
    EXPECT_NEAR(onBus->normal.y, 1.0f, 1e-4f);

    // The last argument names an owner whose bodies the ray ignores. The bus has owner 9, so the
    // ground behind it is hit.
    auto onGround = world.raycast({0, 10, 0}, {0, -10, 0}, 9);
    ASSERT_TRUE(onGround.has_value());
    EXPECT_EQ(onGround->body, 1u);
    EXPECT_NEAR(onGround->point.y, 0.0f, 1e-4f);

    // The segment ends at y = 6.5, above even the trigger's top at 6.
    EXPECT_FALSE(world.raycast({0, 10, 0}, {0, 6.5f, 0}).has_value());  // stops short of all

    world.setPose(3, {{20, 1.5f, 0}, {}});  // seen by queries at once, before the next step
    // The ground reaches x = 50, so a stale bus position would show up as a hit on body 1 instead
    // of an empty result.
    auto moved = world.raycast({20, 10, 0}, {20, -10, 0});
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->body, 3u);
}

TEST(PhysicsWorldTeleport, KinematicBodyArrivesWithoutFlingingWhatItTouches) {
    PhysicsWorld world;
    ASSERT_TRUE(world.addBody(1, groundDef()));
    ASSERT_TRUE(world.addBody(2, boxDef({0, 0.5f, 0})));
    BodyDef student = boxDef({12, 0.5f, 0});
    student.kinematic = true;
    ASSERT_TRUE(world.addBody(3, student));
    for (int i = 0; i < 10; ++i) world.step(kDt);  // the box settles

    // The faces overlap by 0.01. The jump is 11.01 units in one step; read as motion, that would
    // be a speed of about 550, enough to throw the box away.
    world.setPose(3, {{0.99f, 0.5f, 0}, {}});  // lands just touching the box's side
    world.step(kDt);
    EXPECT_EQ(world.linearVelocity(3), Vec3{});
    // Some speed is allowed, since the solver may push the overlapping box out gently.
    EXPECT_LT(world.linearVelocity(2).length(), 1.0f);
}

// Makes one bad call per row in a fresh world that already holds body 1, and expects exactly one
// matching log entry.
TEST(PhysicsWorldErrors, BadCallsAreLoggedAndLeaveTheWorldRunning) {
    struct Row {
        const char* name;
        std::function<void(PhysicsWorld&)> call;
        const char* logged;
    };
    const Row rows[] = {
        {"duplicate id", [](PhysicsWorld& w) { EXPECT_FALSE(w.addBody(1, boxDef({}))); },
         "addBody body 1: id already in use"},
        {"negative mass", [](PhysicsWorld& w) { EXPECT_FALSE(w.addBody(2, boxDef({}, -1))); },
         "addBody body 2: mass"},
        {"flat sphere",
         [](PhysicsWorld& w) {
             BodyDef def;
             def.shape = ShapeKind::Sphere;
             def.radius = 0;
             EXPECT_FALSE(w.addBody(2, def));
         },
         "addBody body 2: sphere radius"},
        {"unknown body", [](PhysicsWorld& w) { w.setPose(42, {}); },
         "setPose body 42: no such body"},
        {"no time step", [](PhysicsWorld& w) { EXPECT_TRUE(w.step(0).empty()); }, "time step"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PhysicsWorld world;
        ASSERT_TRUE(world.addBody(1, boxDef({0, 5, 0})));
        // The log outlives each world, so the check compares the count before and after the call
        // instead of expecting 1.
        const int before = log().count(row.logged);
        row.call(world);
        EXPECT_EQ(log().count(row.logged), before + 1);
        // Id 2 is the one the refused addBody calls use; a failed add must leave nothing behind
        // under it.
        EXPECT_FALSE(world.hasBody(2));
        world.step(kDt);
        EXPECT_LT(world.pose(1).position.y, 5.0f);  // the world still runs
    }
}

}  // namespace
}  // namespace engine
