// The start of a level: level roots, bus placement, minimap, mission scripts and their timed
// extras, the free ride and a chosen bus the scene does not have.

#include <cmath>
#include <optional>

#include "level/LevelFixture.h"
#include "support/RowName.h"

namespace leveltest {
namespace {

using engine::Vec3;

// Checks that a bus stands on a spawn point and faces the same way. Directions are compared as
// forward vectors, so equal headings match even if their angles are written differently; the
// height part of the direction is not compared.
void expectAt(Ref<SceneObject> bus, Ref<SceneObject> spawn) {
    const Vec3 p = bus->position(), q = spawn->position();
    EXPECT_NEAR(p.x, q.x, 1e-4);
    EXPECT_NEAR(p.y, q.y, 1e-4);
    EXPECT_NEAR(p.z, q.z, 1e-4);
    const Vec3 f = bus->forward(), g = spawn->forward();
    EXPECT_NEAR(f.x, g.x, 1e-4);
    EXPECT_NEAR(f.z, g.z, 1e-4);
}

// --- A level start, for a table of levels -----------------------------------------------------

struct StartCase {
    const char* name;
    int level;
    bool ownBus;  // levels 7-10 drive the spawner's own bus
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class LevelStart : public LevelFixture, public ::testing::WithParamInterface<StartCase> {};

// Runs one start from the stored keys through the first frame to the cut scene, with one row on
// each side of the change from the chosen bus to the level's own.
TEST_P(LevelStart, ShowsOnlyItsRootPlacesTheBusAndStartsTheCutSceneLater) {
    const StartCase& c = GetParam();
    // Stored before the level starts, since the manager takes its money from the store at the
    // start; it is checked as gm().money below.
    engine::prefs().setInt(keys::kTotalMoney, 200);
    // Bus 1 is chosen because bus 0 is also the fallback for a bad key, and a start that ignored
    // the choice would go unnoticed with it.
    startLevel(c.level, /*activePlayer=*/1);
    // Levels count from 1, while roots, spawn points and cut scenes are indexed from 0: level 7
    // uses index 6.
    const int index = c.level - 1;

    for (int i = 0; i < GameManager::kLevelCount; ++i)
        EXPECT_EQ(s.levels[i]->activeSelf(), i == index) << "level root " << i;
    EXPECT_TRUE(active(s.levelChanger));

    // The own-bus levels still keep the player's choice in Currentcar, although another object is
    // driven.
    const Ref<SceneObject> expectedBus = c.ownBus ? s.newBus : s.bus1;
    EXPECT_EQ(manager().Currentcar, 1);
    EXPECT_EQ(manager().openLevel, index);
    EXPECT_TRUE(playerBus() == expectedBus);
    EXPECT_TRUE(active(expectedBus));
    expectAt(expectedBus, s.spawnPoints[index]);
    EXPECT_TRUE(miniMap().target == expectedBus);
    EXPECT_FALSE(s.bus0->activeSelf());
    if (c.ownBus) {
        EXPECT_FALSE(s.bus1->activeSelf()) << "the chosen bus makes way for the level's own";
    }

    EXPECT_TRUE(GameManager::Instance == s.gameManager->getComponent<GameManager>());
    EXPECT_EQ(gm().lvl, c.level);
    EXPECT_EQ(gm().Fail, 1);
    EXPECT_EQ(gm().money, 200);
    EXPECT_EQ(gm().l, 10);
    EXPECT_FALSE(active(s.failPanel));
    EXPECT_FALSE(active(s.successPanel));
    EXPECT_FALSE(active(s.pausePanel));
    EXPECT_EQ(w.timeScale(), 1);
    EXPECT_EQ(faderAnimator().currentState(), "Fade_In");

    // The script's first step ran before the first frame was drawn.
    EXPECT_FALSE(textOf(s.instructionText).empty());
    EXPECT_FALSE(active(s.rccCanvas));

    for (int i = 0; i < GameManager::kLevelCount; ++i) EXPECT_FALSE(active(s.cutScenes[i]));
    // None may be active after the first frame. The level's own comes on at 0.1 seconds, the sixth
    // frame, and the limit of 60 frames is one second.
    ASSERT_TRUE(runUntil([&] { return active(s.cutScenes[index]); }, 60));
    // Half a frame of tolerance pins the switch to one exact frame: one frame early or late is off
    // by a whole kFrame.
    EXPECT_NEAR(levelTime(), 0.1, kFrame / 2);
    for (int i = 0; i < GameManager::kLevelCount; ++i)
        EXPECT_EQ(active(s.cutScenes[i]), i == index) << "cut scene " << i;
    EXPECT_EQ(errorCount(), 0) << logText();
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelStart,
                         ::testing::Values(StartCase{"Level1", 1, false},
                                           StartCase{"Level4", 4, false},
                                           StartCase{"Level7", 7, true},
                                           StartCase{"Level10", 10, true}),
                         testsupport::RowName());

// The start order: objects inside the level root start after the spawner has placed the bus, and
// objects of the other level roots do not start at all.
class StartWitness : public engine::Component {
public:
    struct Seen {
        std::string object;
        Vec3 bus;
    };
    // Shared by all witnesses and kept between tests, so a test must clear it before its scene
    // starts.
    static inline std::vector<Seen> starts;
    // Notes the bus position at the moment of starting. Read later, it would show the placed bus
    // whatever the order had been.
    void started() override { starts.push_back({object().name, playerBus()->position()}); }
    static void reflect(engine::TypeBuilder<StartWitness>&) {}
};

TEST_F(LevelFixture, OnlyTheChosenRootStartsAndOnlyAfterTheBusIsPlaced) {
    engine::registry().add<StartWitness>("StartWitness");
    StartWitness::starts.clear();
    // The keys and the scene are set up in separate steps here, so that the witnesses can be put
    // into the level roots before the first frame starts anything.
    storeKeys(2);
    buildScene();
    // levels[1] is the root of level 2, the chosen one, and levels[2] that of level 3.
    w.createObject("Zone2", s.levels[1])->addComponent<StartWitness>();
    w.createObject("Zone3", s.levels[2])->addComponent<StartWitness>();
    frames(3);
    // A single entry means that Zone2 started once and Zone3 not at all. The check must end the
    // test when the list is empty, as its first entry is read next.
    ASSERT_EQ(StartWitness::starts.size(), 1u) << logText();
    EXPECT_EQ(StartWitness::starts[0].object, "Zone2");
    EXPECT_NEAR(StartWitness::starts[0].bus.x, s.spawnPoints[1]->position().x, 1e-4);
    EXPECT_EQ(errorCount(), 0) << logText();
}

// --- The instruction of every level -----------------------------------------------------------

struct InstructionCase {
    int level;
    const char* text;
};
void PrintTo(const InstructionCase& c, std::ostream* os) { *os << "Level" << c.level; }

class Instruction : public LevelFixture, public ::testing::WithParamInterface<InstructionCase> {};

TEST_P(Instruction, IsWrittenExactlyAndTheControlsAreHiddenFromTheFirstFrame) {
    startLevel(GetParam().level);
    // The whole text is compared, so spacing and end marks count: levels 7 and 9 differ by the
    // exclamation mark alone.
    EXPECT_EQ(textOf(s.instructionText), GetParam().text);
    EXPECT_FALSE(s.rccCanvas->activeSelf());
    EXPECT_EQ(errorCount(), 0) << logText();
}

INSTANTIATE_TEST_SUITE_P(
    Levels, Instruction,
    ::testing::Values(
        InstructionCase{1, "Go and pick up the students!!"},
        InstructionCase{2, "Drop the kids at the school!"},
        InstructionCase{3, "Park the bus at the parking spot!!"},
        InstructionCase{4, "Your bus is low on fuel.Get to the fuel station and re-fill!"},
        InstructionCase{5, "Pick up the students and drop them off at the school"},
        InstructionCase{
            6, "Your bus needs a color change. Go to the workshop and get the color changed!"},
        InstructionCase{7, "Pickup the kids from the school and drop them off at their homes!"},
        InstructionCase{8, "Reach the school in time.Don't keep the kids waiting!!"},
        InstructionCase{9, "Pickup the kids from the school and drop them off at their homes"},
        InstructionCase{10, "Park the bus at the parking spot"}),
    [](const auto& p) { return "Level" + std::to_string(p.param.level); });

// --- Timed extras -----------------------------------------------------------------------------

// When a watched flag changed, in game time since the level started, and to what.
struct Change {
    double at;
    bool to;
};
using Changes = std::vector<Change>;

// What a level switches on a timer: the markers and destination it has, if any, and whether the
// countdown or the gauge appears.
struct ExtrasCase {
    int level;
    int destination;  // 3, 6, 8, or 0 for none
    bool countdown;
    bool fuelGauge;
};
void PrintTo(const ExtrasCase& c, std::ostream* os) { *os << "Level" << c.level; }

class Extras : public LevelFixture, public ::testing::WithParamInterface<ExtrasCase> {};

TEST_P(Extras, SwitchMarkersDestinationsCountdownAndGaugeOnSchedule) {
    const ExtrasCase& c = GetParam();
    // Keys and scene are set up without running a frame, so the watch can record the state from
    // before the level starts.
    storeKeys(c.level);
    buildScene();
    timerScript().timeLeft = 1000;  // long enough not to fail within the watch
    engine::Animation& pop = s.fuelBar->component<engine::Animation>();
    // Played before the first frame, so that there is a running animation for the fuel level to
    // stop. In the other levels it must still be playing after that frame.
    pop.Play("FuelPopCenter");

    // One flag under watch: how to read it, the changes seen so far and the value at the last
    // look.
    struct Watched {
        std::string name;
        std::function<bool()> read;
        Changes changes{};
        bool last = false;
    };
    // The inner lambda copies the reference, because it is called long after this one has
    // returned.
    auto marker = [](Ref<SceneObject> d) {
        return [d] { return d->component<engine::MiniMapMarker>().isActive; };
    };
    auto self = [](Ref<SceneObject> o) { return [o] { return o->activeSelf(); }; };
    std::vector<Watched> watched = {
        {"marker3", marker(s.destination3)},
        {"destination3", self(s.destination3)},
        {"marker6", marker(s.destination6)},
        {"destination6", self(s.destination6)},
        {"marker8", marker(s.destination8)},
        {"destination8", self(s.destination8)},
        {"timer", self(s.timer)},
        {"fuelBar", self(s.fuelBar)},
    };
    // Taken before the first frame, so that a flag switched in the starting frame counts as a
    // change too.
    for (Watched& v : watched) v.last = v.read();
    frame();
    EXPECT_EQ(pop.IsPlaying("FuelPopCenter"), !c.fuelGauge)
        << "the fuel level stops the pop at once";
    // Runs past 16.1 seconds, the last switch on the schedule, so the gauge of level 4 is seen
    // coming on.
    while (levelTime() < 16.5) {
        // The flags are read after a frame and before the next one, so the time noted is that of
        // the frame which made the change.
        for (Watched& v : watched)
            if (bool now = v.read(); now != v.last) {
                v.changes.push_back({levelTime(), now});
                v.last = now;
            }
        frame();
    }

    // The schedule by name. For level 6, marker6 goes off at 0.1 and on at 10.1, destination6 goes
    // off at 7.1, and the other six flags expect an empty list.
    auto expected = [&](const std::string& name) -> Changes {
        const std::string d = std::to_string(c.destination);
        if (c.destination && name == "marker" + d) return {{0.1, false}, {10.1, true}};
        if (c.destination && name == "destination" + d) return {{7.1, false}};
        if (c.countdown && name == "timer") return {{10.1, true}};
        if (c.fuelGauge && name == "fuelBar") return {{16.1, true}};
        return {};
    };
    for (const Watched& v : watched) {
        const Changes want = expected(v.name);
        // This also covers flags with nothing expected: one change on another level's marker fails
        // here. It must end the test, because the loop below indexes both lists.
        ASSERT_EQ(v.changes.size(), want.size()) << v.name;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(v.changes[i].at, want[i].at, kFrame / 2) << v.name << " change " << i;
            EXPECT_EQ(v.changes[i].to, want[i].to) << v.name << " change " << i;
        }
    }
    EXPECT_EQ(errorCount(), 0) << logText();
}

INSTANTIATE_TEST_SUITE_P(
    Levels, Extras,
    ::testing::Values(ExtrasCase{1, 0, false, false}, ExtrasCase{2, 0, false, false},
                      ExtrasCase{3, 3, false, false}, ExtrasCase{4, 0, false, true},
                      ExtrasCase{5, 0, false, false}, ExtrasCase{6, 6, false, false},
                      ExtrasCase{7, 0, false, false}, ExtrasCase{8, 8, true, false},
                      ExtrasCase{9, 0, false, false}, ExtrasCase{10, 0, false, false}),
    [](const auto& p) { return "Level" + std::to_string(p.param.level); });

TEST_F(LevelFixture, TheCountdownComesOnLaterByTheTimeTheInstructionPanelWasOpen) {
    startLevel(8);
    runFor(2);
    call("openInstructionPanel");
    const double openedAt = w.time().realTime;
    // 90 frames are 1.5 seconds of real time, measured on the real clock because level time does
    // not count the open panel.
    frames(90);
    call("closeInstructionPanel");
    const double panelOpen = w.time().realTime - openedAt;
    const double startReal = kFrame;  // the level started in the first frame
    ASSERT_TRUE(runUntil([&] { return s.timer->activeSelf(); }, 20 * 60));
    // Level time still reads 10.1 when the countdown comes on, while the real clock reads 10.1 +
    // 1.5 = 11.6 seconds after the start. A delay run on real time would fail this check.
    EXPECT_NEAR(levelTime(), 10.1, kFrame / 2);
    EXPECT_NEAR(w.time().realTime - startReal, 10.1 + panelOpen, kFrame / 2 + 1e-9);
    EXPECT_NEAR(panelOpen, 1.5, 1e-9);
}

// --- Free ride and a bus the scene does not have ---------------------------------------------

class FreeRide : public LevelFixture, public ::testing::WithParamInterface<int> {};

// A stored level outside 1 to 10 must give a drivable scene: a bus, a minimap target and controls,
// but no level root, cut scene or timed extra.
TEST_P(FreeRide, PlacesTheBusAtTheFirstSpawnPointWithoutAMission) {
    engine::prefs().setInt(keys::kTotalMoney, 700);
    storeKeys(GetParam());
    buildScene();
    s.rccCanvas->setActive(false);  // no mission script will show the controls after its cut scene
    frame();

    for (int i = 0; i < GameManager::kLevelCount; ++i) EXPECT_FALSE(s.levels[i]->activeSelf()) << i;
    // No bus is named when the keys are stored, and the ride uses bus 0.
    EXPECT_TRUE(playerBus() == s.bus0);
    EXPECT_TRUE(active(s.bus0));
    expectAt(s.bus0, s.spawnPoints[0]);
    EXPECT_TRUE(miniMap().target == s.bus0);
    EXPECT_TRUE(active(s.rccCanvas)) << "the driving controls are shown";
    EXPECT_EQ(textOf(s.instructionText).rfind("Free ride", 0), 0u)
        << "no mission, but a word on it";
    EXPECT_EQ(gm().money, 700);
    EXPECT_EQ(faderAnimator().currentState(), "Fade_In");
    EXPECT_EQ(w.timeScale(), 1);
    // Logged once at the start; the same count is asked for again at the end, after 17 seconds and
    // a pause, so nothing may log it per frame or on resume.
    EXPECT_EQ(engine::log().count("free ride"), 1) << logText();

    // Longer than 16.1 seconds, when the last timed extra of a mission would have come on.
    runFor(17);
    for (int i = 0; i < GameManager::kLevelCount; ++i) EXPECT_FALSE(active(s.cutScenes[i])) << i;
    EXPECT_FALSE(s.timer->activeSelf());
    EXPECT_FALSE(s.fuelBar->activeSelf());
    EXPECT_EQ(fuel(), 1.0f);
    EXPECT_TRUE(active(s.rccCanvas));

    call("pauseGame");
    EXPECT_EQ(w.timeScale(), 0);
    EXPECT_TRUE(active(s.pausePanel));
    call("resumeGame");
    EXPECT_EQ(w.timeScale(), 1);
    EXPECT_FALSE(active(s.pausePanel));
    EXPECT_EQ(engine::log().count("free ride"), 1);
    EXPECT_EQ(errorCount(), 0) << logText();
}

// 0: free mode on a fresh store; 11 and -2: values no writer produces.
INSTANTIATE_TEST_SUITE_P(Levels, FreeRide, ::testing::Values(0, 11, -2), [](const auto& p) {
    // Test names allow no minus sign, so -2 becomes Minus2.
    return p.param < 0 ? "Minus" + std::to_string(-p.param) : "Level" + std::to_string(p.param);
});

// A stored bus number that matches neither bus 0 nor bus 1, with the level it is tried on.
struct BusCase {
    const char* name;
    int stored;
    int level;
};
void PrintTo(const BusCase& c, std::ostream* os) { *os << c.name; }

class UnknownBus : public LevelFixture, public ::testing::WithParamInterface<BusCase> {};

// A bad number falls back to bus 0 for this run, with one log entry, and the store keeps what it
// held.
TEST_P(UnknownBus, DrivesBusZeroAndLeavesTheStoredKey) {
    const BusCase& c = GetParam();
    startLevel(c.level, c.stored);
    // This holds on the own-bus levels as well: with 99 stored and level 8, Currentcar is 0
    // although the level's own bus is driven.
    EXPECT_EQ(manager().Currentcar, 0);
    EXPECT_EQ(engine::prefs().getInt(keys::kActivePlayer), c.stored);
    EXPECT_EQ(engine::log().count("ActivePlayer"), 1) << logText();
    EXPECT_FALSE(s.bus1->activeSelf());
    // From level 7 on the spawner's own bus is driven, so the fallback bus has to be switched off
    // as well.
    if (c.level >= 7) {
        EXPECT_TRUE(playerBus() == s.newBus);
        EXPECT_FALSE(s.bus0->activeSelf());
    } else {
        EXPECT_TRUE(playerBus() == s.bus0);
        EXPECT_TRUE(active(s.bus0));
    }
    // The fallback changes which bus is driven, not where: it still stands on the spawn point of
    // its level, index 2 for level 3.
    expectAt(playerBus(), s.spawnPoints[c.level - 1]);
    EXPECT_EQ(errorCount(), 0) << logText();
}

INSTANTIATE_TEST_SUITE_P(Buses, UnknownBus,
                         ::testing::Values(BusCase{"OnePastTheEnd", 2, 1},
                                           BusCase{"Negative", -1, 3},
                                           BusCase{"FarOutOnOwnBusLevel", 99, 8}),
                         testsupport::RowName());

// The counterpart of the fallback cases: a valid bus on a real level must leave neither message,
// so their counts of one above come from the bad values.
TEST_F(LevelFixture, AValidChosenBusLogsNothing) {
    startLevel(2, 1);
    EXPECT_TRUE(playerBus() == s.bus1);
    EXPECT_EQ(engine::log().count("ActivePlayer"), 0);
    EXPECT_EQ(engine::log().count("free ride"), 0);
}

}  // namespace
}  // namespace leveltest
