// Boarding zones: students walking off and onto the bus behind the fade, one after the other, to
// and from wherever the bus's door stands; the shared list positions, the zone with both phases,
// and the triggers where walking students vanish.

#include "objectives/ObjectivesTest.h"
#include "objectives/Passenger.h"
#include "objectives/Pick_Drop.h"
#include "objectives/StudentWalk.h"
#include "objectives/ZoneTest.h"
#include "platform/anim/Animator.h"
#include "support/RowName.h"

namespace objectivestest {
namespace {

class BoardingTest : public ZoneTest {
protected:
    // A zone in level 1 with `count` students (standing at a pick-up, hidden at a drop-off, with
    // a home 15 m away), two objects to switch on and two to switch off. The bus stands at the
    // origin facing +z, its door at (1.25, 0, 2.1); the students wait 2.75 m to the right of it.
    Pick_Drop& stop(bool pick, bool drop, int count = 3) {
        startZoneLevel(1);
        bus()->setPose({}, engine::Quat{});
        zoneObject = object("BusStop", root());
        Pick_Drop& z = zoneObject->addComponent<Pick_Drop>().get();
        z.pick = pick;
        z.drop = drop;
        home = object("Home", root());
        home->setPosition({16, 0, 2});
        for (int i = 0; i < count; ++i) {
            Ref<SceneObject> kid = object("Student" + std::to_string(i), root(), !drop);
            kid->tag = "Passenger";
            kid->setPosition({4, 0, 1.0f + i});
            kid->addComponent<StudentWalk>()->destination = home;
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
        return kid->activeSelf() && kid->component<StudentWalk>().walking() &&
               kid->component<engine::Animator>().getBool("walk");
    }
    static bool boarded(Ref<SceneObject> kid) {
        return !kid->activeSelf() && kid->component<StudentWalk>().boarded();
    }
    bool all(bool (*holds)(Ref<SceneObject>)) const {
        for (const auto& kid : students)
            if (!holds(kid)) return false;
        return true;
    }
    bool allWalking() const { return all(walking); }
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

    Ref<SceneObject> zoneObject, home;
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

    auto times =
        watch(8, {{"darkened", [&] { return faderState() == "Fade_Out"; }},
                  {"first sets off", [&] { return !students.empty() && walking(students[0]); }},
                  {"last sets off", [&] { return !students.empty() && walking(students.back()); }},
                  {"lists", [&] { return listsSwitched(); }},
                  {"cleared",
                   [&, dark = false]() mutable {
                       dark = dark || faderState() == "Fade_Out";
                       return dark && faderState() == "Fade_In";
                   }},
                  {"destroyed", [&] { return !zoneObject; }}});
    expectTime("darkened", times["darkened"], 0.1);
    expectTime("first sets off", times["first sets off"], row.students > 0 ? 1.6 : kNever);
    expectTime("last sets off", times["last sets off"],
               row.students > 0 ? 1.6 + (row.students - 1) * StudentWalk::kTurn : kNever);
    expectTime("lists", times["lists"], 1.6);
    expectTime("cleared", times["cleared"], 1.6);
    expectTime("destroyed", times["destroyed"], 5.6);
    // Picked up, every student is aboard before the zone goes; dropped off, they walk on home.
    // The controls stay hidden for what comes next.
    EXPECT_TRUE(row.pick ? all(boarded) : allWalking());
    EXPECT_FALSE(active(s.rccCanvas));
    EXPECT_EQ(errorCount(), 0) << logText();
}

INSTANTIATE_TEST_SUITE_P(Phases, PhaseTest,
                         ::testing::Values(PhaseRow{"PickUp", true, false, 3},
                                           PhaseRow{"DropOff", false, true, 3},
                                           PhaseRow{"PickUpWithoutStudents", true, false, 0},
                                           PhaseRow{"DropOffWithoutStudents", false, true, 0}),
                         testsupport::RowName());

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
    expectTime("students appear", times["students appear"], 7.1 + 2 * StudentWalk::kTurn);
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
    runFor(2.5);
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
    lost->addComponent<engine::Animator>();
    zoneObject->component<Pick_Drop>().Passengers.items().insert(
        zoneObject->component<Pick_Drop>().Passengers.items().begin() + 1, lost);
    enter(zoneObject, bus());
    runFor(8);
    EXPECT_EQ(errorsMentioning("Pick_Drop on 'Levels/Level1/BusStop': sequence controlPickUp"), 1);
    EXPECT_EQ(errorsMentioning("no StudentWalk on 'Levels/Level1/LostStudent'"), 1);
    EXPECT_TRUE(zoneObject);
    EXPECT_TRUE(boarded(students[0]));                           // before the fault
    EXPECT_FALSE(walking(students[1]) || boarded(students[1]));  // after it
    EXPECT_EQ(faderState(), "Fade_Out");                         // the screen stays dark
}

// --- Where the students walk ------------------------------------------------------------------

// What one student did, frame by frame: where it set off from and last stood, when it set off and
// when it got in, and how close it came to a point.
struct Walked {
    engine::Vec3 first, last;
    double setOff = kNever, gotIn = kNever;
    float closest = std::numeric_limits<float>::infinity();
};

class StudentWalkTest : public BoardingTest {
protected:
    std::vector<Walked> follow(double seconds, engine::Vec3 point = {}) {
        std::vector<Walked> walked(students.size());
        const double start = now();
        for (int f = framesIn(seconds); f > 0; --f) {
            frame();
            for (std::size_t i = 0; i < students.size(); ++i) {
                Walked& k = walked[i];
                const Ref<SceneObject>& kid = students[i];
                if (kid->activeSelf()) {
                    if (k.setOff == kNever && !kid->component<StudentWalk>().walking()) continue;
                    if (k.setOff == kNever) k.first = kid->position(), k.setOff = now() - start;
                    k.last = kid->position();
                    k.closest = std::min(k.closest, engine::distance(k.last, point));
                } else if (k.gotIn == kNever && boarded(kid)) {
                    k.gotIn = now() - start;
                }
            }
        }
        return walked;
    }
    int warningsMentioning(const std::string& text) const {
        int n = 0;
        for (const engine::LogLine& line : engine::log().lines())
            if (line.level == engine::LogLevel::Warning &&
                line.text.find(text) != std::string::npos)
                ++n;
        return n;
    }
    // One frame's walk: how far a student may stop short of a point it has reached.
    static constexpr float kStep = 1.8f * kFrame;
};

struct BusStopRow {
    const char* name;
    float pastTheMark;  // m along the lane from where the bus should have stopped
    bool ownDoor;       // the bus carries a child "Door", a little behind the usual door
    friend void PrintTo(const BusStopRow& row, std::ostream* os) { *os << row.name; }
};

class DoorTest : public StudentWalkTest, public ::testing::WithParamInterface<BusStopRow> {};

TEST_P(DoorTest, TheStudentsGetInOneAfterTheOtherAtTheDoorWhereverTheBusStopped) {
    const BusStopRow& row = GetParam();
    stop(true, false);
    bus()->setPosition({0, 0, row.pastTheMark});
    engine::Vec3 door{1.25f, 0, 2.1f + row.pastTheMark};
    if (row.ownDoor) {
        object("Door", bus())->setLocalPosition({1.25f, 0, 1.6f});
        door.z -= 0.5f;
    }
    Ref<SceneObject> seat = object("MoreKids", bus(), false);
    for (const auto& kid : students) kid->component<StudentWalk>().seat = "MoreKids";
    enter(zoneObject, bus());

    const std::vector<Walked> walked = follow(6);
    for (std::size_t i = 0; i < walked.size(); ++i) {
        SCOPED_TRACE("student " + std::to_string(i));
        EXPECT_NEAR(walked[i].setOff, 1.6 + i * StudentWalk::kTurn, kFrame);
        EXPECT_LE(engine::distance(walked[i].last, door), 0.3f + kStep);
        // Aboard before the zone goes and the door closes, 5.6 s after the bus drove in.
        EXPECT_LT(walked[i].gotIn, 5.6);
        if (i > 0) {
            EXPECT_GT(walked[i].gotIn, walked[i - 1].gotIn);
        }
    }
    EXPECT_TRUE(seat->activeSelf());
    EXPECT_EQ(engine::log().warningCount(), 0) << logText();
}

INSTANTIATE_TEST_SUITE_P(Stops, DoorTest,
                         ::testing::Values(BusStopRow{"OneMetreEarly", -1, false},
                                           BusStopRow{"TwoMetresLate", 2, false},
                                           BusStopRow{"OnItsMarkWithItsOwnDoor", 0, true}),
                         testsupport::RowName());

TEST_F(StudentWalkTest, AStudentWhoCannotReachTheDoorGetsInWhenItsTimeIsUp) {
    stop(true, false);
    bus()->setPosition({0, 0, 60});  // far past the stop, still held
    enter(zoneObject, bus());
    const std::vector<Walked> walked = follow(6);
    for (std::size_t i = 0; i < walked.size(); ++i) {
        SCOPED_TRACE("student " + std::to_string(i));
        EXPECT_NEAR(walked[i].gotIn, 1.6 + i * StudentWalk::kTurn + 3.0, kFrame);
        EXPECT_GT(engine::distance(walked[i].last, {1.25f, 0, 62.1f}), 40.0f);
    }
    EXPECT_TRUE(all(boarded));
    EXPECT_EQ(warningsMentioning("the bus door was not reached in 3.0 s"), 3) << logText();
}

TEST_F(StudentWalkTest, DroppedOffTheStudentsStepOutOfTheDoorAndWalkHomeByTheirPath) {
    stop(false, true);
    bus()->setPose({0, 0, 3}, engine::Quat::euler(0, 90, 0));  // facing +x: the door is at -z
    const engine::Vec3 door{2.1f, 0, 1.75f};
    Ref<SceneObject> path = object("Path", root());
    path->setPosition({3, 0, -4});
    for (const auto& kid : students) kid->component<StudentWalk>().via = path;
    enter(zoneObject, bus());

    const std::vector<Walked> walked = follow(20, path->position());
    for (std::size_t i = 0; i < walked.size(); ++i) {
        SCOPED_TRACE("student " + std::to_string(i));
        EXPECT_NEAR(walked[i].setOff, 1.6 + i * StudentWalk::kTurn, kFrame);
        EXPECT_LE(engine::distance(walked[i].first, door), kStep);
        EXPECT_LE(walked[i].closest, kStep);
        EXPECT_LE(engine::distance(walked[i].last, home->position()), 1e-3f);
        EXPECT_FALSE(walking(students[i]));
        EXPECT_FALSE(students[i]->component<engine::Animator>().getBool("walk"));
    }
    EXPECT_EQ(engine::log().warningCount(), 0) << logText();
}

TEST_F(StudentWalkTest, AStudentWithNowhereToGoStaysByTheDoorAndTheDropOffEnds) {
    stop(false, true);
    students[0]->component<StudentWalk>().destination = {};
    enter(zoneObject, bus());
    runFor(6);
    EXPECT_FALSE(zoneObject);
    EXPECT_EQ(faderState(), "Fade_In");
    EXPECT_EQ(errorsMentioning("GetOff without a destination"), 1) << logText();
    EXPECT_TRUE(students[0]->activeSelf());
    EXPECT_LE(engine::distance(students[0]->position(), {1.25f, 0, 2.1f}), 1e-3f);
    EXPECT_TRUE(walking(students[1]) && walking(students[2]));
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
