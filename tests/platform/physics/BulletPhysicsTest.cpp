/*
 * Runs the physics service on a real engine world and checks trigger reports, rigid bodies and
 * their link to scene objects. Scene sets up the service and a ground; a test then makes objects,
 * steps the world and compares the collected trigger entries as a whole list, so a missing,
 * doubled or misplaced entry fails. Objects are often stepped once before they are moved, because
 * a collider that first appears inside a zone counts as scenery, not as an arrival. Tests over
 * several variants take a table of named rows whose callbacks do the part that differs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/BulletPhysics.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TriggerLog.h"
#include "support/EngineTest.h"
#include "support/RowName.h"

namespace physicstest {
namespace {

using engine::BoxCollider;
using engine::BulletPhysics;
using engine::Quat;
using engine::Ref;
using engine::Rigidbody;
using engine::SceneObject;
using engine::SphereCollider;
using engine::Vec3;
using engine::World;

using Entries = std::vector<std::string>;

// The physics service on the test's world, a static ground whose top is y = 0, and one frame per
// fixed step.
class Scene {
public:
    explicit Scene(World& world) : w(world) {
        // The type is registered before any test adds the component, and the entry list is emptied
        // because the tests compare it as a whole.
        engine::registry().add<TriggerLog>("TriggerLog");
        triggerEntries().clear();
        physics = &w.addService<BulletPhysics>();
        // Size is the full edge length here, not the half extent: 1 high around y = -0.5 gives the
        // top at 0.
        box(object("Ground", {0, -0.5f, 0}), {200, 1, 200});
    }
    Ref<SceneObject> object(const std::string& name, Vec3 position, Ref<SceneObject> parent = {}) {
        Ref<SceneObject> o = w.createObject(name, parent);
        // Sets the world position after parenting, so a child's coordinates are given in the world
        // and not relative to its parent.
        o->setPosition(position);
        return o;
    }
    BoxCollider& box(Ref<SceneObject> o, Vec3 size, bool trigger = false) {
        BoxCollider& c = o->addComponent<BoxCollider>().get();
        // Returned by reference so that a caller can go on setting fields; those written before
        // the next step are in place when the body is made.
        c.size = size;
        c.isTrigger = trigger;
        return c;
    }
    Rigidbody& body(Ref<SceneObject> o, bool useGravity = true) {
        Rigidbody& rb = o->addComponent<Rigidbody>().get();
        rb.useGravity = useGravity;
        return rb;
    }
    // A static trigger zone 4 wide at the origin, reaching 0.1 into the ground, whose object
    // carries two logs.
    Ref<SceneObject> zone(const std::string& name = "Zone") {
        // Reaches from y -0.1 to 1.9 and 2 to either side in x and z, so a small mover at y = 1 is
        // well inside it at x = 0 and well clear at x = 6.
        Ref<SceneObject> o = object(name, {0, 0.9f, 0});
        box(o, {4, 2, 4}, true);
        addTriggerLog(o, "a");
        addTriggerLog(o, "b");
        return o;
    }
    void steps(int n) {
        // A frame of exactly one fixed step makes n frames n physics steps. At 0.02 s each, 25 of
        // them are half a second.
        for (int i = 0; i < n; ++i) w.frame(World::kFixedStep);
    }

    World& w;
    BulletPhysics* physics = nullptr;
};

class Physics : public testsupport::EngineTest {
protected:
    // The world comes from the base class, which is constructed first, so it is ready when the
    // scene takes its reference.
    Scene s{w};
};

template <class Row>
class PhysicsWith : public testsupport::EngineTest, public testing::WithParamInterface<Row> {
protected:
    Scene s{w};
};

// Records its entry like a TriggerLog, then hides what entered (a student boarding).
class Pickup : public TriggerLog {
public:
    void triggerEntered(Ref<SceneObject> other) override {
        // Recorded first, while the object is still active; hiding it comes after, in the middle
        // of the reporting of entries.
        TriggerLog::triggerEntered(other);
        other->setActive(false);
    }
    static void reflect(engine::TypeBuilder<Pickup>&) {}
};

// --- trigger entries --------------------------------------------------------------------------

struct MoverCase {
    const char* name;
    // Makes the entering collider at x = -6, y = 1 and returns its object, named "Mover".
    std::function<Ref<SceneObject>(Scene&)> make;
    // Brings the mover to x.
    std::function<void(Scene&, Ref<SceneObject>, float)> bring;
};

// GoogleTest finds this by argument lookup and prints the name in failures; without it the row
// would show as raw bytes.
void PrintTo(const MoverCase& c, std::ostream* os) { *os << c.name; }

void placeAt(Scene& p, Ref<SceneObject> o, float x) {
    o->setPosition({x, 1, 0});
    // One step is enough for the moved transform to reach the simulation and for the overlap to be
    // reported.
    p.steps(1);
}

// Slides a gravity-free body (or the one carrying it) to x in half a second.
void slideTo(Scene& p, Ref<SceneObject> o, float x) {
    // A mover with a parent has no body of its own, so the parent's is driven and the child is
    // carried along.
    SceneObject& carrier = o->parent() ? o->parent().get() : o.get();
    Rigidbody& rb = carrier.component<Rigidbody>();
    // The speed that covers the remaining distance in 25 steps: from x -6 to 0 it is 12 m/s over
    // 0.5 s. It is measured from the mover, not the carrier.
    rb.setVelocity({(x - o->position().x) / 0.5f, 0, 0});
    p.steps(25);
    // Stops the body at x; otherwise it would drift out of the zone during the steps that test
    // staying inside.
    rb.setVelocity({});
}

class ZoneEntry : public PhysicsWith<MoverCase> {};

TEST_P(ZoneEntry, ReachesTheZoneObjectOncePerOverlapThatBegins) {
    Scene& p = this->s;
    const MoverCase& c = GetParam();
    p.zone();
    Ref<SceneObject> mover = c.make(p);
    addTriggerLog(mover, "mover");  // the entering object is told nothing
    // Gives the zone's overlap with the ground time to show up, and lets the mover's collider be
    // seen outside first.
    p.steps(5);
    EXPECT_EQ(triggerEntries(), Entries{}) << "the zone lies on the ground from the start";

    // One entry per log on the zone's object, in the order the logs were added.
    const Entries once{"Zone.a<-Mover", "Zone.b<-Mover"};
    c.bring(p, mover, 0);
    EXPECT_EQ(triggerEntries(), once);
    p.steps(20);
    EXPECT_EQ(triggerEntries(), once) << "staying inside is not a new entry";
    // Leaving adds no entry, but it ends the overlap, so the next move to 0.5 counts as a new one.
    c.bring(p, mover, 6);
    EXPECT_EQ(triggerEntries(), once);
    c.bring(p, mover, 0.5f);
    EXPECT_EQ(triggerEntries(),
              (Entries{"Zone.a<-Mover", "Zone.b<-Mover", "Zone.a<-Mover", "Zone.b<-Mover"}));
}

INSTANTIATE_TEST_SUITE_P(
    Physics, ZoneEntry,
    testing::Values(MoverCase{"StaticColliderMovedByItsTransform",
                              [](Scene& p) {
                                  Ref<SceneObject> o = p.object("Mover", {-6, 1, 0});
                                  p.box(o, {0.5f, 0.5f, 0.5f});
                                  return o;
                              },
                              placeAt},
                    MoverCase{"StaticSphereMovedByItsTransform",
                              [](Scene& p) {
                                  Ref<SceneObject> o = p.object("Mover", {-6, 1, 0});
                                  o->addComponent<SphereCollider>()->radius = 0.3f;
                                  return o;
                              },
                              placeAt},
                    MoverCase{
                        "StaticColliderMovedWithItsParent",
                        [](Scene& p) {
                            // Holder and mover start at the same point, so placing the holder at x
                            // brings the mover there too, though its own local position is never
                            // written.
                            Ref<SceneObject> holder = p.object("Holder", {-6, 1, 0});
                            Ref<SceneObject> o = p.object("Mover", {-6, 1, 0}, holder);
                            p.box(o, {0.5f, 0.5f, 0.5f});
                            return o;
                        },
                        [](Scene& p, Ref<SceneObject> o, float x) { placeAt(p, o->parent(), x); }},
                    MoverCase{"KinematicBodyMovedByItsTransform",
                              [](Scene& p) {
                                  Ref<SceneObject> o = p.object("Mover", {-6, 1, 0});
                                  // Set before the first step, so the body is kinematic from the
                                  // start and doesn't fall.
                                  p.body(o).isKinematic = true;
                                  p.box(o, {0.5f, 0.5f, 0.5f});
                                  return o;
                              },
                              placeAt},
                    MoverCase{"DynamicBodySlidingIn",
                              [](Scene& p) {
                                  Ref<SceneObject> o = p.object("Mover", {-6, 1, 0});
                                  // Without gravity it stays at y = 1 for the whole slide and
                                  // never touches the ground.
                                  p.body(o, false);
                                  p.box(o, {0.5f, 0.5f, 0.5f});
                                  return o;
                              },
                              slideTo},
                    MoverCase{"ColliderOnTheChildOfASlidingBody",
                              [](Scene& p) {
                                  // The carrier has a body but no collider, and rides 2 m above
                                  // the mover. The zone is met by the child's box, and the entry
                                  // has to name the child.
                                  Ref<SceneObject> carrier = p.object("Carrier", {-6, 3, 0});
                                  p.body(carrier, false);
                                  Ref<SceneObject> o = p.object("Mover", {-6, 1, 0}, carrier);
                                  p.box(o, {0.5f, 0.5f, 0.5f});
                                  return o;
                              },
                              slideTo}),
    testsupport::RowName());

TEST_F(Physics, StaticSceneryThatNeverMovedIsNoArrival) {
    Ref<SceneObject> prop = s.object("Prop", {0, 1, 0});
    s.box(prop, {1, 1, 1});
    s.zone();
    s.steps(5);
    // The second zone covers what already stands there. Switching it on makes new overlaps, but
    // neither the prop nor the ground has moved, so nothing has arrived.
    Ref<SceneObject> late = s.zone("LateZone");  // shown over the prop and the ground later
    late->setActive(false);
    s.steps(2);
    late->setActive(true);
    s.steps(5);
    EXPECT_EQ(triggerEntries(), Entries{});

    // Moves the prop out to z = 10, beyond the zones' 2 m, and then back in. From then on it
    // counts as something that moves, and both zones report it.
    prop->setPosition({0, 1, 10});
    s.steps(1);
    prop->setPosition({0, 1, 0.5f});
    s.steps(1);
    EXPECT_EQ(triggerEntries(),
              (Entries{"Zone.a<-Prop", "Zone.b<-Prop", "LateZone.a<-Prop", "LateZone.b<-Prop"}));
}

TEST_F(Physics, ZonesAreReportedInTheOrderTheyWereMade) {
    s.zone("First");
    s.zone("Second");
    Ref<SceneObject> mover = s.object("Mover", {-6, 1, 0});
    s.box(mover, {0.5f, 0.5f, 0.5f});
    // Lets the collider be seen outside the zones. Moved before this step, it would first appear
    // inside them and count as scenery.
    s.steps(1);
    mover->setPosition({0, 1, 0});
    s.steps(1);
    EXPECT_EQ(triggerEntries(),
              (Entries{"First.a<-Mover", "First.b<-Mover", "Second.a<-Mover", "Second.b<-Mover"}));
}

struct SilenceCase {
    const char* name;
    std::function<void(Ref<SceneObject> zone, bool on)> set;
};

void PrintTo(const SilenceCase& c, std::ostream* os) { *os << c.name; }

class SilencedZone : public PhysicsWith<SilenceCase> {};

TEST_P(SilencedZone, ReportsNothingAndReportsAnewWhenBack) {
    Scene& p = this->s;
    const SilenceCase& c = GetParam();
    // The zone hangs under a parent in all rows, so that one of them can switch the parent off and
    // leave the zone's own flag alone.
    Ref<SceneObject> parent = p.object("Level", {});
    Ref<SceneObject> z = p.object("Zone", {0, 0.9f, 0}, parent);
    p.box(z, {4, 2, 4}, true);
    addTriggerLog(z, "a");
    Ref<SceneObject> mover = p.object("Mover", {-6, 1, 0});
    p.box(mover, {0.5f, 0.5f, 0.5f});
    c.set(z, false);
    p.steps(2);
    // Enters while the zone is off. The entry must not be reported now, but it must not be lost
    // either.
    mover->setPosition({0, 1, 0});
    p.steps(3);
    mover->setPosition({1, 1, 0});  // moving about inside
    p.steps(3);
    EXPECT_EQ(triggerEntries(), Entries{});

    c.set(z, true);  // back while the mover is inside it
    p.steps(3);
    // Unlike scenery the mover has moved, so the overlap counts when the zone returns, and once
    // only, though three steps pass.
    EXPECT_EQ(triggerEntries(), Entries{"Zone.a<-Mover"});
}

INSTANTIATE_TEST_SUITE_P(
    Physics, SilencedZone,
    testing::Values(SilenceCase{"ObjectInactive",
                                [](Ref<SceneObject> z, bool on) { z->setActive(on); }},
                    SilenceCase{"ParentInactive",
                                [](Ref<SceneObject> z, bool on) { z->parent()->setActive(on); }},
                    SilenceCase{"ColliderDisabled",
                                [](Ref<SceneObject> z, bool on) {
                                    // Disables the collider and not the object, so the log
                                    // component stays active and the silence can come only from
                                    // the collider.
                                    z->component<BoxCollider>().setEnabled(on);
                                }}),
    testsupport::RowName());

TEST_F(Physics, ReceiverThatHidesTheEnteringObjectSilencesTheZonesAfterIt) {
    // The scene registers TriggerLog alone, so the derived type has to be added before the
    // component is made.
    engine::registry().add<Pickup>("Pickup");
    Ref<SceneObject> first = s.object("First", {0, 0.9f, 0});
    s.box(first, {4, 2, 4}, true);
    first->addComponent<Pickup>()->label = "pickup";
    // Made after the first zone and so reported after it. By then the student is hidden, and both
    // logs here must stay empty although the overlap was found in the same step.
    s.zone("Second");
    Ref<SceneObject> student = s.object("Student", {-6, 1, 0});
    s.box(student, {0.5f, 0.5f, 0.5f});
    s.steps(1);
    student->setPosition({0, 1, 0});
    s.steps(1);
    EXPECT_EQ(triggerEntries(), Entries{"First.pickup<-Student"});
    EXPECT_FALSE(student->activeSelf());
}

TEST_F(Physics, DestroyedCollidersLeaveTheWorld) {
    Ref<SceneObject> z = s.zone();
    Ref<SceneObject> platform = s.object("Platform", {10, 2, 0});
    s.box(platform, {2, 0.2f, 2});
    Ref<SceneObject> crate = s.object("Crate", {10, 2.6f, 0});
    s.body(crate);
    s.box(crate, {0.5f, 0.5f, 0.5f});
    Ref<SceneObject> mover = s.object("Mover", {-6, 1, 0});
    s.box(mover, {0.5f, 0.5f, 0.5f});
    s.steps(50);
    // Platform top at 2 + 0.1, crate half height 0.25: it comes to rest at 2.35 after a drop of
    // 0.25 m.
    EXPECT_NEAR(crate->position().y, 2.35f, 0.02f);  // resting on the platform
    // The ids are read while the colliders still exist; afterwards they are the means of asking
    // the physics world about bodies whose components are gone.
    const std::uint64_t zoneId = BulletPhysics::bodyId(z->component<BoxCollider>());
    const std::uint64_t platformId = BulletPhysics::bodyId(platform->component<BoxCollider>());
    ASSERT_TRUE(s.physics->physicsWorld().hasBody(zoneId));

    engine::destroy(z);
    engine::destroy(platform);
    EXPECT_FALSE(s.physics->physicsWorld().enabled(zoneId)) << "out of the simulation at once";
    s.steps(2);  // destroyed at the end of the first frame, removed in the next step
    EXPECT_FALSE(s.physics->physicsWorld().hasBody(zoneId));
    EXPECT_FALSE(s.physics->physicsWorld().hasBody(platformId));
    // Moves to where the zone was. A trigger left behind would report it.
    mover->setPosition({0, 1, 0});
    s.steps(25);
    EXPECT_EQ(triggerEntries(), Entries{});
    // Nothing has held the crate since the destroy calls: 27 steps are 0.54 s, a fall of about
    // 1.43 m, which takes it from 2.35 to roughly 0.92.
    EXPECT_LT(crate->position().y, 1.0f);  // fell where the platform was

    s.zone("NewZone");  // may take over the old slots, under new ids
    // Moved after the new zone is made, so this is an arrival. The list holds the new zone's
    // entries alone, which shows that the old zone's logs get nothing.
    mover->setPosition({0.5f, 1, 0});
    s.steps(1);
    EXPECT_EQ(triggerEntries(), (Entries{"NewZone.a<-Mover", "NewZone.b<-Mover"}));
}

// --- bodies and their objects -----------------------------------------------------------------

TEST_F(Physics, ZoneOnTheBusRidesWithItAndIgnoresTheBus) {
    Ref<SceneObject> bus = s.object("Bus", {0, 2, -10});
    s.body(bus, false);
    s.box(bus, {2, 2, 6});
    // Spans x 1..2 beside the bus, whose own box ends at x = 1. The door has no body, so it
    // becomes part of the bus's.
    Ref<SceneObject> door = s.object("Door", {1.5f, 2, -10}, bus);
    s.box(door, {1, 2, 1}, true);
    addTriggerLog(door, "door");
    // At x 1.25..1.75 the student stands in the way of the door but clear of the bus's side, and
    // overlaps the door in height from y 1 to 2.
    Ref<SceneObject> student = s.object("Student", {1.5f, 1, 10});
    s.box(student, {0.5f, 2, 0.5f});
    s.steps(2);
    EXPECT_EQ(triggerEntries(), Entries{}) << "the door lies inside the bus";

    bus->component<Rigidbody>().setVelocity({0, 0, 10});
    s.steps(100);  // 20 metres
    EXPECT_NEAR(bus->position().z, 10, 0.05f);
    EXPECT_NEAR(door->position().z, 10, 0.05f);
    EXPECT_EQ(triggerEntries(), Entries{"Door.door<-Student"});
}

TEST_F(Physics, AColliderParentedIntoTheBusBecomesPartOfIt) {
    Ref<SceneObject> bus = s.object("Bus", {0, 2, 0});
    s.body(bus, false);
    s.box(bus, {2, 2, 6});
    Ref<SceneObject> door = s.object("Door", {1.5f, 2, 0}, bus);
    s.box(door, {1, 2, 1}, true);
    addTriggerLog(door, "door");
    Ref<SceneObject> luggage = s.object("Luggage", {10, 0.5f, 0});
    s.box(luggage, {0.5f, 0.5f, 0.5f});
    s.steps(2);
    luggage->setParent(bus);
    // Comes after the parenting, as the position is relative to the new parent: it puts the
    // luggage at (1.5, 2, 0), the middle of the door's zone.
    luggage->setLocalPosition({1.5f, 0, 0});  // stowed by the door
    s.steps(2);
    bus->component<Rigidbody>().setVelocity({0, 0, 5});
    s.steps(20);
    EXPECT_EQ(triggerEntries(), Entries{}) << "the bus's own zone ignores its load";
    // 20 steps at 5 m/s are 2 m. The narrow tolerance shows that the luggage rides rigidly with
    // the bus.
    EXPECT_NEAR(luggage->position().z, 2, 1e-3f);
}

struct HoldCase {
    const char* name;
    std::function<void(Rigidbody&)> hold, release;
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class HeldRigidbody : public PhysicsWith<HoldCase> {};

TEST_P(HeldRigidbody, SettingsWrittenAfterTheBodyExistsTakeEffect) {
    Scene& p = this->s;
    const HoldCase& c = GetParam();
    Ref<SceneObject> crate = p.object("Crate", {0, 5, 0});
    Rigidbody& rb = p.body(crate);
    p.box(crate, {1, 1, 1});
    p.steps(1);  // the body exists, falling
    // The first step has moved the crate and given it speed. Both are undone, since a row that
    // only removes gravity would otherwise keep drifting.
    crate->setPosition({0, 5, 0});
    rb.setVelocity({});
    c.hold(rb);
    p.steps(25);
    EXPECT_NEAR(crate->position().y, 5, 1e-4f);

    c.release(rb);
    p.steps(25);
    // Half a second of free fall is about 1.2 m, so a released crate is near 3.8. One that was
    // still held would be at 5.
    EXPECT_LT(crate->position().y, 4);
}

// The rows write plain fields or call setters, and both have to reach a body that already exists.
// HeightFrozen is released by writing a different constraint and not by clearing them all, so
// replacing the value must work too.
INSTANTIATE_TEST_SUITE_P(
    Physics, HeldRigidbody,
    testing::Values(HoldCase{"Kinematic", [](Rigidbody& rb) { rb.isKinematic = true; },
                             [](Rigidbody& rb) { rb.isKinematic = false; }},
                    HoldCase{"FrozenConstraints",
                             [](Rigidbody& rb) { rb.constraints = engine::FreezeAll; },
                             [](Rigidbody& rb) { rb.removeAllConstraints(); }},
                    HoldCase{"HeightFrozen",
                             [](Rigidbody& rb) { rb.constraints = engine::FreezePositionY; },
                             [](Rigidbody& rb) { rb.constraints = engine::FreezeRotation; }},
                    HoldCase{"NoGravity", [](Rigidbody& rb) { rb.useGravity = false; },
                             [](Rigidbody& rb) { rb.useGravity = true; }},
                    HoldCase{"StaticForAMoment", [](Rigidbody& rb) { rb.setEnabled(false); },
                             [](Rigidbody& rb) { rb.setEnabled(true); }}),
    testsupport::RowName());

TEST_F(Physics, DragMassForcesAndTorquesReachTheBody) {
    Ref<SceneObject> puck = s.object("Puck", {0, 5, 0});
    Rigidbody& rb = s.body(puck, false);
    s.box(puck, {1, 1, 1});
    // Makes the body with the default settings, so the values below have to be carried over to it
    // later.
    s.steps(1);
    rb.drag = 5;
    rb.mass = 4;
    rb.setVelocity({10, 0, 0});
    s.steps(1);
    // Drag divides the speed: 10 / (1 + 5 * 0.02) = 9.09. Taking off a share instead, 10 * (1 -
    // 0.1), would give 9.0 and fail.
    EXPECT_NEAR(rb.velocity().x, 10 / (1 + 5 * World::kFixedStep), 1e-4f);

    // With both drags at zero, the changes in speed below come from the force and the torque
    // alone.
    rb.drag = 0;
    rb.angularDrag = 0;
    const float before = rb.velocity().x;
    rb.addForce({40, 0, 0});  // 10 m/s² on 4 kg
    rb.addTorque({0, 2, 0});  // 3 rad/s² on a unit cube of 4 kg (inertia 4 / 6)
    s.steps(1);               // both act for this step only
    s.steps(1);
    // One step of 10 m/s² adds 0.2 m/s. A force still acting in the second step would make it 0.4.
    EXPECT_NEAR(rb.velocity().x - before, 10 * World::kFixedStep, 1e-4f);
    EXPECT_NEAR(rb.angularVelocity().y, 3 * World::kFixedStep, 1e-4f);
}

TEST_F(Physics, SettingTheTransformTeleportsAndTheBodyWritesItsPoseBack) {
    Ref<SceneObject> crate = s.object("Crate", {0, 10, 0});
    crate->setRotation(Quat::euler(0, 30, 0));
    Rigidbody& rb = s.body(crate);
    s.box(crate, {1, 1, 1});
    s.steps(10);
    const float fallen = crate->position().y;
    EXPECT_LT(fallen, 9.9f);
    // Ten steps are 0.2 s, so the speed is about -1.96 m/s, just short of the -2 that the check
    // after the teleport asks for.
    EXPECT_NEAR(rb.velocity().y, -9.81f * 10 * World::kFixedStep, 0.01f);

    crate->setPosition({5, 20, 0});
    s.steps(1);
    EXPECT_NEAR(crate->position().x, 5, 1e-5f);
    EXPECT_GT(crate->position().y, 19.9f);
    EXPECT_LT(crate->position().y, 20);
    // The eleventh step brings the speed to about -2.16. Had the teleport reset it, one step would
    // give only -0.2.
    EXPECT_LT(rb.velocity().y, -2) << "a teleport keeps the body's velocity";
}

TEST_F(Physics, ABodyCarriedByAChildColliderMovesItsOwnObject) {
    Ref<SceneObject> cart = s.object("Cart", {0, 5, 0});
    cart->setRotation(Quat::euler(0, 90, 0));
    cart->setLocalScale({2, 2, 2});
    s.body(cart);
    // Made through the world and not the scene's helper, which would set a world position where a
    // local one is wanted.
    Ref<SceneObject> shell = s.w.createObject("Shell", cart);
    shell->setLocalPosition({0, 0.5f, 1});  // 1 up and 2 ahead at the cart's scale
    s.box(shell, {1, 1, 1});                // 2 wide at the cart's scale
    // The box's underside starts 5 m up, level with the cart. The fall takes about a second, and
    // the 2 s here leave time to settle.
    s.steps(100);
    // Resting on the ground: the shell's box bottom at y 0.
    EXPECT_NEAR(shell->position().y, 1, 0.02f);
    EXPECT_NEAR(cart->position().y, 0, 0.02f);
    // The cart's yaw of 90 turns its forward direction from +z to +x, so the 2 m ahead show up in
    // x and leave z unchanged.
    EXPECT_NEAR(shell->position().x - cart->position().x, 2, 1e-3f);
    EXPECT_NEAR(shell->position().z - cart->position().z, 0, 1e-3f);
}

struct GrowCase {
    const char* name;
    std::function<void(Ref<SceneObject> zone)> grow;
};

void PrintTo(const GrowCase& c, std::ostream* os) { *os << c.name; }

class GrownZone : public PhysicsWith<GrowCase> {};

TEST_P(GrownZone, ReachesAColliderItDidNotBefore) {
    Scene& p = this->s;
    Ref<SceneObject> z = p.object("Zone", {0, 1, 0});
    p.box(z, {1, 1, 1}, true);
    addTriggerLog(z, "a");
    Ref<SceneObject> walker = p.object("Walker", {-6, 1, 0});
    p.box(walker, {0.5f, 0.5f, 0.5f});
    p.steps(1);
    // At x 1.75..2.25 the walker is outside a zone that ends at 0.5. Moving it here also marks it
    // as an arrival once the zone grows over it.
    walker->setPosition({2, 1, 0});
    p.steps(2);
    EXPECT_EQ(triggerEntries(), Entries{});
    GetParam().grow(z);
    p.steps(1);
    EXPECT_EQ(triggerEntries(), Entries{"Zone.a<-Walker"});
}

INSTANTIATE_TEST_SUITE_P(Physics, GrownZone,
                         testing::Values(GrowCase{"Scaled",
                                                  [](Ref<SceneObject> z) {
                                                      // Four times as wide, the zone ends at x = 2 and
                                                      // overlaps the walker by 0.25.
                                                      z->setLocalScale({4, 1, 1});
                                                  }},
                                         GrowCase{"Resized",
                                                  [](Ref<SceneObject> z) {
                                                      z->component<BoxCollider>().size = {4, 1, 1};
                                                  }},
                                         GrowCase{
                                             "CentreMoved",
                                             [](Ref<SceneObject> z) {
                                                 // Keeps the size but shifts the box to x 1..2, which
                                                 // gives the same overlap of 0.25.
                                                 z->component<BoxCollider>().center = {1.5f, 0, 0};
                                             }},
                                         GrowCase{"ScaledParent",
                                                  [](Ref<SceneObject> z) {
                                                      Ref<SceneObject> holder =
                                                          engine::world().createObject("Holder");
                                                      // Scaled before the parenting, so the zone changes
                                                      // through its new parent alone and none of its own
                                                      // fields is written.
                                                      holder->setLocalScale({4, 1, 1});
                                                      z->setParent(holder);
                                                  }}),
                         testsupport::RowName());

TEST_F(Physics, BadSetupsAreLoggedWithTheirObject) {
    Ref<SceneObject> flat = s.object("Flat", {0, 3, 0});
    // No thickness along x, so there is no volume to make a body from; the message has to name the
    // object.
    s.box(flat, {0, 1, 1});
    Ref<SceneObject> ghost = s.object("Ghost", {5, 3, 0});
    s.body(ghost);
    Ref<SceneObject> feather = s.object("Feather", {-5, 3, 0});
    s.body(feather).mass = 0;
    s.box(feather, {1, 1, 1});
    s.steps(3);
    EXPECT_TRUE(engine::log().contains("BoxCollider on 'Flat': no physics body"));
    // Counted after three steps: the message comes once, not on every step.
    EXPECT_EQ(engine::log().count("Rigidbody on 'Ghost': no active collider"), 1);
    EXPECT_EQ(engine::log().count("Rigidbody on 'Feather': mass 0"), 1);
    EXPECT_LT(feather->position().y, 3) << "falls with the stand-in mass";
}

}  // namespace
}  // namespace physicstest
