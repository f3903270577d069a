// Parking zones: entry by "Auto" colliders, the deferred list switch, checkpoint zones that go
// right after the entry, and the timelines of the action zones.

#include "objectives/ObjectivesTest.h"
#include "objectives/Parking.h"
#include "platform/anim/Animator.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/ImageFader.h"

namespace objectivestest {
namespace {

// Away from the origin, where the timelines test puts the person back before each case, so
// placed() can only turn true through a move made by the zone.
constexpr engine::Vec3 kDropSpot{7, 0, 3};

// One zone with its marker, lists, person and banner wired up but no action flag set by the
// fixture. A test sets its flags first, then calls enter(), then lets time pass with frames(),
// runFor() or watch().
class ParkingTest : public WorldTest {
protected:
    ParkingTest() {
        zone = make("ParkingZone");
        renderer = zone->addComponent<engine::MeshRenderer>();
        parking = zone->addComponent<Parking>();
        parking->parking = marker = make("ParkingMarker");
        parking->nextCheckpoint = nextCheckpoint = make("NextCheckpoint", {}, false);
        // Each object starts in the state opposite to the one an entry gives it: On0 and On1 are
        // off, Off0 and Off1 are on. An untouched list and a switched one therefore never look
        // alike.
        for (int i = 0; i < 2; ++i) {
            enabled.push_back(make("On" + std::to_string(i), {}, false));
            disabled.push_back(make("Off" + std::to_string(i)));
        }
        parking->EnableObjects = engine::CheckedArray(enabled);
        parking->DisableObject = engine::CheckedArray(disabled);

        person = make("Person", {}, false);
        personAgent = person->addComponent<engine::NavMeshAgent>();
        // Off at the start because the tests read "the person moves" from the agent being enabled.
        personAgent->setEnabled(false);
        personAnimator = person->addComponent<engine::Animator>();
        parking->passenger = person;
        parking->passengerPosition = make("DropSpot");
        parking->passengerPosition->setPosition(kDropSpot);

        // Hidden and fully transparent, so an active banner can only come from the finish action.
        banner = make("LevelCompleteBanner", {}, false);
        add<engine::CanvasGroup>(banner).alpha = 0;
        parking->IF = banner->addComponent<engine::ImageFader>();

        car = make("Car");
        car->tag = "Auto";
        // Takes the new components through their first frame, so that no test counts it into the
        // times after entry.
        frames(1);
    }

    // Delivers the trigger event directly, without physics: the car has no collider and never has
    // to move.
    void enter(engine::Ref<engine::SceneObject> other) { w.sendTriggerEntered(zone, other); }
    // Both halves matter: a person moved while still hidden, or shown somewhere else, does not
    // count as placed.
    bool placed() const { return person->activeSelf() && person->position() == kDropSpot; }
    // NoPoint is left alone, so a zone with all these flags is still a checkpoint zone and not an
    // action zone.
    void setAllFlags() {
        parking->pickup = parking->drop = parking->finish = true;
        parking->cargoload = parking->cargodrop = true;
    }
    // A hidden banner may be one that has not started or one that is done; this count tells the
    // two apart, with one line for each completed cycle.
    static int fadeOutLines() { return engine::log().count("During fade Out"); }

    // A handle turns false once its object is destroyed, which is how the tests see that the zone
    // has gone.
    engine::Ref<engine::SceneObject> zone, marker, nextCheckpoint, person, banner, car;
    std::vector<engine::Ref<engine::SceneObject>> enabled, disabled;
    // Handles, so that a zone destroyed too early fails the test instead of leaving it dangling.
    engine::Ref<Parking> parking;
    engine::Ref<engine::MeshRenderer> renderer;
    engine::Ref<engine::NavMeshAgent> personAgent;
    engine::Ref<engine::Animator> personAnimator;
};

// The tag must match exactly, case included: "auto" does nothing. One zone serves all the rows,
// since no row may leave a trace on it.
TEST_F(ParkingTest, OnlyCollidersTaggedAutoTriggerTheZone) {
    setAllFlags();
    for (const char* tag : {"", "Player", "auto", "Passenger"}) {
        SCOPED_TRACE(std::string("tag '") + tag + "'");
        engine::Ref<engine::SceneObject> other = make("Other");
        other->tag = tag;
        enter(other);
        runFor(10);
        EXPECT_TRUE(zone);
        EXPECT_TRUE(marker->activeSelf());
        EXPECT_FALSE(nextCheckpoint->activeSelf());
        EXPECT_TRUE(allActive(enabled, false));
        EXPECT_TRUE(allActive(disabled, true));
        EXPECT_TRUE(renderer->enabled());
        EXPECT_FALSE(person->activeSelf());
        EXPECT_FALSE(banner->activeSelf());
        // The 10 s outlast the longest action timeline (8 s for finish), so a sequence started by
        // mistake would have shown its effect above or would still be counted here.
        EXPECT_EQ(w.runningSequences(), 0u);
    }
    EXPECT_EQ(engine::log().errorCount(), 0);
}

TEST_F(ParkingTest, ACheckpointZoneGoesWithItsDeferredDisableBeforeAnySequenceWaitEnds) {
    setAllFlags();
    // An object in both lists ends switched off: Enable runs before Disable.
    enabled.push_back(disabled.front());
    // The component gets its list again after the vector grew: it now holds On0, On1 and Off0,
    // while the disable list holds Off0 and Off1.
    parking->EnableObjects = engine::CheckedArray(enabled);

    enter(car);
    // At once: marker hidden, route passed on, the renderer off; the lists wait for the
    // scheduled calls.
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_TRUE(nextCheckpoint->activeSelf());
    // This comes from the finish flag; the timelines test shows that the other flags leave the
    // renderer on.
    EXPECT_FALSE(renderer->enabled());
    EXPECT_FALSE(enabled.front()->activeSelf());
    // The last element is Off1, which is only in the disable list; Off0 is in both and is judged
    // after the frame.
    EXPECT_TRUE(disabled.back()->activeSelf());

    frames(1);
    EXPECT_FALSE(zone);
    EXPECT_TRUE(enabled.front()->activeSelf());
    // Off0 proves the order: had Disable run before Enable, it would be active now and this check
    // would fail.
    EXPECT_TRUE(allActive(disabled, false));

    // Of the action flags only the banner, which runs on its own object, still plays.
    EXPECT_TRUE(banner->activeSelf());
    // Counted from one frame after the entry, so the 6 s cycle has one frame less to go.
    EXPECT_NEAR(timeUntil([&] { return !banner->activeSelf(); }, 10), 6.0 - kFrame, kCycleSlack);
    // Brings the time since entry to about 9 s, past the latest step of any action timeline, so
    // the person's sequences would have acted by now had they outlived the zone.
    runFor(3);
    EXPECT_FALSE(person->activeSelf());
    EXPECT_NE(person->position(), kDropSpot);
    EXPECT_FALSE(personAgent->enabled());
    EXPECT_FALSE(personAnimator->getBool("tray"));
    EXPECT_EQ(fadeOutLines(), 1);
    EXPECT_EQ(engine::log().errorCount(), 0);
}

TEST_F(ParkingTest, ActionZoneTimelines) {
    struct Case {
        const char* name;
        // A pointer to member lets each row name the one flag it sets, and lets the renderer check
        // below single out finish.
        bool Parking::*flag;
        // kNever stands for a step that must not happen within the 10 s watched. For cargodrop the
        // row reads: placed with the tray at 1 s, walking off at 2 s as the zone goes.
        double placed, tray, moving, destroyed;  // seconds after entry
    };
    const Case cases[] = {
        {"pickup", &Parking::pickup, kNever, kNever, kNever, 1},
        {"drop", &Parking::drop, 1, kNever, kNever, 2},
        {"cargoload", &Parking::cargoload, kNever, kNever, 1, 1},
        {"cargodrop", &Parking::cargodrop, 1, 1, 2, 2},
        {"finish", &Parking::finish, kNever, kNever, kNever, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::log().clear();
        // The person, the lists and the banner are shared by all cases, so what the case before
        // did to the person is undone here.
        person->setActive(false);
        person->setPosition({});
        personAgent->setEnabled(false);
        personAnimator->setBool("tray", false);

        // A fresh action zone with the one flag.
        zone = make("ActionZone");
        // The fixture's handles now refer to this case's zone, so enter() and the watches follow
        // it; the constructor's zone stays in the world but is not entered here.
        renderer = zone->addComponent<engine::MeshRenderer>();
        Parking& action = add<Parking>(zone);
        action.NoPoint = true;
        action.parking = make("Marker");
        action.nextCheckpoint = nextCheckpoint;
        action.EnableObjects = engine::CheckedArray(enabled);
        action.DisableObject = engine::CheckedArray(disabled);
        action.passenger = person;
        action.passengerPosition = parking->passengerPosition;
        action.IF = parking->IF;
        action.*c.flag = true;
        frames(1);
        // The case before left both lists switched; without this reset the "lists" watch would
        // hold from the start instead of after the deferred calls.
        for (const auto& o : enabled) o->setActive(false);
        for (const auto& o : disabled) o->setActive(true);

        enter(car);
        EXPECT_EQ(renderer->enabled(), c.flag != &Parking::finish);
        auto times = watch(
            10,
            {{"placed", [&] { return placed(); }},
             {"tray", [&] { return personAnimator->getBool("tray"); }},
             {"moving", [&] { return personAgent->enabled(); }},
             {"destroyed", [&] { return !zone; }},
             {"lists", [&] { return allActive(enabled, true) && allActive(disabled, false); }}});
        expectTime("placed", times["placed"], c.placed);
        expectTime("tray pose", times["tray"], c.tray);
        expectTime("moving", times["moving"], c.moving);
        expectTime("destroyed", times["destroyed"], c.destroyed);
        expectTime("lists switched", times["lists"], kFrame);  // the deferred Enable and Disable
        EXPECT_FALSE(nextCheckpoint->activeSelf());            // an action zone keeps the route
        EXPECT_EQ(engine::log().errorCount(), 0);
    }
}

TEST_F(ParkingTest, PickupWithFinishGoesAtOneSecondWhileTheBannerCompletesItsCycle) {
    parking->NoPoint = true;
    parking->pickup = parking->finish = true;
    enter(car);
    // Alone, pickup removes the zone at 1 s and finish at 8 s; together the earlier one wins. The
    // banner is also inactive before it appears, so "bannerGone" asks for the fade-out line as
    // well.
    auto times =
        watch(10, {{"destroyed", [&] { return !zone; }},
                   {"bannerUp", [&] { return banner->activeSelf(); }},
                   {"bannerGone", [&] { return fadeOutLines() == 1 && !banner->activeSelf(); }}});
    expectTime("zone destroyed", times["destroyed"], 1.0);
    expectTime("banner shown", times["bannerUp"], kFrame);
    expectTime("banner cycle over", times["bannerGone"], 6.0, kCycleSlack);
    EXPECT_EQ(fadeOutLines(), 1);
}

TEST_F(ParkingTest, AnActionZoneWithoutFlagsStaysArmedAndSwitchesItsListsOnEveryEntry) {
    parking->NoPoint = true;
    for (int entry = 1; entry <= 2; ++entry) {
        SCOPED_TRACE(entry);
        // Only the enable list is set back, so the second round shows that Enable runs again; the
        // other list stays off from the first entry.
        for (const auto& o : enabled) o->setActive(false);
        enter(car);
        runFor(10);
        EXPECT_TRUE(zone);
        EXPECT_TRUE(allActive(enabled, true));
        EXPECT_TRUE(allActive(disabled, false));
    }
    EXPECT_FALSE(nextCheckpoint->activeSelf());
}

TEST_F(ParkingTest, AMissingMarkerEndsTheEntryBeforeAnythingElse) {
    setAllFlags();
    // Hiding the marker is the first step of an entry, so a null marker stops it there: one error
    // is logged, and the route, lists, renderer and banner keep their state.
    parking->parking = {};
    enter(car);
    runFor(10);
    EXPECT_EQ(errorsMentioning("Parking on 'ParkingZone': trigger entered"), 1);
    EXPECT_TRUE(zone);
    EXPECT_FALSE(nextCheckpoint->activeSelf());
    EXPECT_TRUE(allActive(enabled, false));
    EXPECT_TRUE(renderer->enabled());
    EXPECT_FALSE(banner->activeSelf());
}

}  // namespace
}  // namespace objectivestest
