// Boarding zones: students walking off and onto the bus behind the fade, the shared list
// positions, the zone with both phases, and the triggers where walking students vanish.

#include "objectives/ObjectivesTest.h"
#include "objectives/Passenger.h"
#include "objectives/Pick_Drop.h"
#include "objectives/ZoneTest.h"
#include "platform/anim/Animator.h"
#include "platform/nav/NavMeshAgent.h"
#include "presentation/Patrol.h"

namespace objectivestest {
namespace {

class BoardingTest : public ZoneTest {
protected:
    // A zone in level 1 with `count` students (standing at a pick-up, hidden at a drop-off), two
    // objects to switch on and two to switch off.
    Pick_Drop& stop(bool pick, bool drop, int count = 3) {
        startZoneLevel(1);
        zoneObject = object("BusStop", root());
        Pick_Drop& z = zoneObject->addComponent<Pick_Drop>().get();
        z.pick = pick;
        z.drop = drop;
        for (int i = 0; i < count; ++i) {
            Ref<SceneObject> kid = object("Student" + std::to_string(i), root(), !drop);
            kid->tag = "Passenger";
            kid->addComponent<Patrol>()->setEnabled(false);
            kid->addComponent<engine::NavMeshAgent>()->setEnabled(false);
            kid->addComponent<engine::Animator>();
            students.push_back(kid);
            z.Passengers.push_back(kid);
        }
        for (int i = 0; i < 2; ++i) {
            switchedOn.push_back(object("On" + std::to_string(i), root(), false));
            switchedOff.push_back(object("Off" + std::to_string(i), root()));
        }
        z.onObjects = engine::CheckedArray(switchedOn);
        z.offObjects = engine::CheckedArray(switchedOff);
        s.rccCanvas->setActive(true);
        frame();
        return z;
    }
    static bool walking(Ref<SceneObject> kid) {
        return kid->activeSelf() && kid->component<Patrol>().enabled() &&
               kid->component<engine::Animator>().getBool("walk") &&
               kid->component<engine::NavMeshAgent>().enabled();
    }
    bool allWalking() const {
        for (const auto& kid : students)
            if (!walking(kid)) return false;
        return true;
    }
    bool listsSwitched() const {
        return allActive(switchedOn, true) && allActive(switchedOff, false);
    }
    // The fader's states in the order played from now on, with the time of each.
    std::vector<std::pair<double, std::string>> fadesFor(double seconds) {
        std::vector<std::pair<double, std::string>> fades;
        const double start = now();
        std::string last = faderState();
        float lastTime = faderAnimator().stateTime();
        for (int f = framesIn(seconds); f > 0; --f) {
            frame();
            // A state played again restarts its clock.
            if (faderState() != last || faderAnimator().stateTime() < lastTime)
                fades.emplace_back(now() - start, faderState());
            last = faderState();
            lastTime = faderAnimator().stateTime();
        }
        return fades;
    }

    Ref<SceneObject> zoneObject;
    std::vector<Ref<SceneObject>> students, switchedOn, switchedOff;
};

TEST_F(BoardingTest, AColliderThatIsNotTheBusChangesNothing) {
    stop(true, false);
    enter(zoneObject, student());
    runFor(8);
    EXPECT_TRUE(zoneObject);
    EXPECT_TRUE(active(s.rccCanvas));
    EXPECT_EQ(faderState(), "Fade_In");
    EXPECT_FALSE(walking(students.front()));
    EXPECT_TRUE(allActive(switchedOn, false));
    EXPECT_EQ(w.runningSequences(), 0u);
}

struct PhaseRow {
    const char* name;
    bool pick, drop;
    int students;
    friend void PrintTo(const PhaseRow& row, std::ostream* os) { *os << row.name; }
};

class PhaseTest : public BoardingTest, public ::testing::WithParamInterface<PhaseRow> {};

TEST_P(PhaseTest, FromEntryToTheZonesEndTakesFivePointSixSeconds) {
    const PhaseRow& row = GetParam();
    stop(row.pick, row.drop, row.students);
    enter(zoneObject, bus());
    EXPECT_FALSE(active(s.rccCanvas));

    auto times = watch(8, {{"darkened", [&] { return faderState() == "Fade_Out"; }},
                           {"walking", [&] { return !students.empty() && allWalking(); }},
                           {"lists", [&] { return listsSwitched(); }},
                           {"cleared",
                            [&, dark = false]() mutable {
                                dark = dark || faderState() == "Fade_Out";
                                return dark && faderState() == "Fade_In";
                            }},
                           {"destroyed", [&] { return !zoneObject; }}});
    expectTime("darkened", times["darkened"], 0.1);
    expectTime("walking", times["walking"], row.students > 0 ? 1.6 : kNever);
    expectTime("lists", times["lists"], 1.6);
    expectTime("cleared", times["cleared"], 1.6);
    expectTime("destroyed", times["destroyed"], 5.6);
    // The students walk on after the zone is gone; the controls stay hidden for what comes next.
    EXPECT_TRUE(allWalking());
    EXPECT_FALSE(active(s.rccCanvas));
    EXPECT_EQ(errorCount(), 0) << logText();
}

INSTANTIATE_TEST_SUITE_P(Phases, PhaseTest,
                         ::testing::Values(PhaseRow{"PickUp", true, false, 3},
                                           PhaseRow{"DropOff", false, true, 3},
                                           PhaseRow{"PickUpWithoutStudents", true, false, 0},
                                           PhaseRow{"DropOffWithoutStudents", false, true, 0}),
                         [](const ::testing::TestParamInfo<PhaseRow>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(BoardingTest, AZoneWithBothFlagsPicksUpThenDropsOffAndLeavesTheScreenClear) {
    stop(true, true);
    enter(zoneObject, bus());
    const auto fades = fadesFor(12);
    const std::vector<std::pair<double, std::string>> expected = {
        {0.1, "Fade_Out"}, {1.6, "Fade_In"}, {5.6, "Fade_Out"}, {7.1, "Fade_In"}};
    ASSERT_EQ(fades.size(), expected.size());
    for (std::size_t i = 0; i < fades.size(); ++i) {
        EXPECT_NEAR(fades[i].first, expected[i].first, kHalfFrame) << i;
        EXPECT_EQ(fades[i].second, expected[i].second) << i;
    }
    EXPECT_FALSE(zoneObject);
    // The drop-off's students appeared in its phase and walk.
    EXPECT_TRUE(allWalking());
    EXPECT_TRUE(listsSwitched());
}

TEST_F(BoardingTest, TheZoneGoesAtElevenPointOneSecondsWithBothFlags) {
    stop(true, true);
    enter(zoneObject, bus());
    auto times = watch(12, {{"students appear", [&] { return allActive(students, true); }},
                            {"destroyed", [&] { return !zoneObject; }}});
    expectTime("students appear", times["students appear"], 7.1);
    expectTime("destroyed", times["destroyed"], 11.1);
}

TEST_F(BoardingTest, AZoneWithNeitherFlagHidesTheControlsAndStays) {
    stop(false, false);
    enter(zoneObject, bus());
    EXPECT_FALSE(active(s.rccCanvas));
    const auto fades = fadesFor(8);
    EXPECT_TRUE(fades.empty());
    EXPECT_TRUE(zoneObject);
    EXPECT_FALSE(active(s.rccCanvas));
    EXPECT_FALSE(walking(students.front()));
    EXPECT_TRUE(allActive(switchedOn, false));
}

TEST_F(BoardingTest, OnlyThePickUpPositionStartsAgainFromZero) {
    Pick_Drop& z = stop(true, false);
    z.i = 3;  // reset when the boarding starts: every student walks
    z.j = 1;  // the scene's start: the first object to switch on is skipped
    z.k = 2;  // already at the end: nothing is switched off
    enter(zoneObject, bus());
    runFor(2);
    EXPECT_TRUE(allWalking());
    EXPECT_FALSE(active(switchedOn[0]));
    EXPECT_TRUE(active(switchedOn[1]));
    EXPECT_TRUE(allActive(switchedOff, true));
    EXPECT_EQ(z.i, 3);
    EXPECT_EQ(z.j, 2);
    EXPECT_EQ(z.k, 2);
}

TEST_F(BoardingTest, AStudentWithoutAWalkerEndsTheBoardingAndTheZoneStays) {
    stop(true, false);
    Ref<SceneObject> lost = object("LostStudent", root());
    lost->addComponent<engine::NavMeshAgent>();
    lost->addComponent<engine::Animator>();
    zoneObject->component<Pick_Drop>().Passengers.items().insert(
        zoneObject->component<Pick_Drop>().Passengers.items().begin() + 1, lost);
    enter(zoneObject, bus());
    runFor(8);
    EXPECT_EQ(errorsMentioning("Pick_Drop on 'Levels/Level1/BusStop': sequence controlPickUp"), 1);
    EXPECT_EQ(errorsMentioning("no Patrol on 'Levels/Level1/LostStudent'"), 1);
    EXPECT_TRUE(zoneObject);
    EXPECT_TRUE(walking(students[0]));    // before the fault
    EXPECT_FALSE(walking(students[1]));   // after it
    EXPECT_EQ(faderState(), "Fade_Out");  // the screen stays dark
}

class PassengerTest : public WorldTest {};

TEST_F(PassengerTest, OnlyObjectsTaggedPassengerVanish) {
    struct Case {
        const char* tag;
        bool vanishes;
    };
    Ref<SceneObject> trigger = make("HideStudents");
    add<Passenger>(trigger);
    for (const Case c : {Case{"Passenger", true}, Case{"", false}, Case{"Auto", false},
                         Case{"passenger", false}}) {
        SCOPED_TRACE(std::string("tag '") + c.tag + "'");
        Ref<SceneObject> walker = make("Walker");
        walker->tag = c.tag;
        w.sendTriggerEntered(trigger, walker);
        EXPECT_EQ(walker->activeSelf(), !c.vanishes);
    }
    EXPECT_TRUE(trigger->activeSelf());
    EXPECT_EQ(engine::log().errorCount(), 0);
}

}  // namespace
}  // namespace objectivestest
