// Destination zones: the entry rule, the stop sequence with its bus exchange, the level-end
// sequence of every level, the one reward per level end, and the refill of the fuel level.

#include "objectives/CheckPointScript.h"
#include "objectives/DestinationScript.h"
#include "objectives/Pick_Drop.h"
#include "objectives/ZoneTest.h"
#include "support/RowName.h"

namespace objectivestest {
namespace {

constexpr const char* kStatement = "Drop the kids at the school!";

class DestinationTest : public ZoneTest {
protected:
    // A zone in the running level, with its marker and minimap icon, and for a level end one
    // prop to switch off and one to switch on; a stop zone's replacement bus is bus 1.
    DestinationScript& zone(bool levelEnd) {
        zoneObject = object(levelEnd ? "LevelEnd" : "Stop", root());
        minimapIcon = zoneObject->addComponent<engine::MiniMapMarker>();
        DestinationScript& d = zoneObject->addComponent<DestinationScript>().get();
        d.destination = levelEnd;
        d.destMesh = destMesh = object("DestMesh", zoneObject);
        d.next = next = object("NextObjective", root(), false);
        d.statement = kStatement;
        if (levelEnd) {
            d.ArroffObjects.push_back(propOff = object("PropOff", root()));
            d.ArronObjects.push_back(propOn = object("PropOn", root(), false));
        } else {
            d.ArronObjects.push_back(s.bus1);
        }
        return d;
    }
    bool successShown() const { return active(s.successPanel) || active(s.successPanel2); }

    Ref<SceneObject> zoneObject, destMesh, next, propOff, propOn;
    engine::Ref<engine::MiniMapMarker> minimapIcon;
};

TEST_F(DestinationTest, AColliderThatIsNotTheBusBrakesTheBusAndStartsNothing) {
    startZoneLevel(2);
    for (bool levelEnd : {false, true}) {
        SCOPED_TRACE(levelEnd ? "level end" : "stop");
        zone(levelEnd);
        s.rccCanvas->setActive(true);
        body(bus()).drag = kDrivingDrag;
        const Ref<SceneObject> driven = bus();

        enter(zoneObject, student());
        EXPECT_EQ(body(bus()).drag, kBrakeDrag);
        runFor(12);
        EXPECT_TRUE(zoneObject);
        EXPECT_TRUE(active(destMesh));
        EXPECT_TRUE(minimapIcon->isActive);
        EXPECT_TRUE(active(s.rccCanvas));
        EXPECT_FALSE(successShown());
        EXPECT_EQ(bus(), driven);
        EXPECT_FALSE(active(s.instructionPanel));
        EXPECT_EQ(engine::prefs().getInt(keys::kTotalMoney), kStartingCoins);
        engine::destroy(zoneObject);
        frame();
    }
    EXPECT_EQ(errorCount(), 0) << logText();
}

TEST_F(DestinationTest, TheStopExchangesTheBusBehindTheFadeAndShowsTheNextInstruction) {
    startZoneLevel(2);
    zone(false);
    const Ref<SceneObject> oldBus = bus();
    ASSERT_EQ(oldBus, s.bus0);
    body(s.bus1).drag = kBrakeDrag;

    enter(zoneObject, oldBus);
    EXPECT_FALSE(minimapIcon->isActive);
    EXPECT_FALSE(active(destMesh));
    EXPECT_EQ(faderState(), "Fade_Out");

    auto times = watch(4, {{"exchanged", [&] { return bus() == s.bus1; }},
                           {"old bus off", [&] { return !active(oldBus); }},
                           {"new bus on", [&] { return active(s.bus1); }},
                           {"minimap follows", [&] { return miniMap().target == s.bus1; }},
                           {"cleared", [&] { return faderState() == "Fade_In"; }},
                           {"instruction", [&] { return active(s.instructionPanel); }},
                           {"next", [&] { return active(next); }},
                           {"driving trim", [&] { return body(s.bus1).drag == kDrivingDrag; }}});
    for (const char* step :
         {"exchanged", "old bus off", "new bus on", "minimap follows", "cleared"})
        expectTime(step, times[step], 2);
    for (const char* step : {"instruction", "next", "driving trim"})
        expectTime(step, times[step], 3);

    EXPECT_EQ(textOf(s.instructionText), kStatement);
    EXPECT_EQ(w.timeScale(), 0);
    EXPECT_FALSE(active(s.rccCanvas));
    // The zone stays; the old bus stays off, braked.
    EXPECT_TRUE(zoneObject);
    EXPECT_FALSE(active(oldBus));
    EXPECT_EQ(body(oldBus).drag, kBrakeDrag);
    EXPECT_EQ(errorCount(), 0) << logText();
}

TEST_F(DestinationTest, AStopZoneMakesItsStopOnceAndNeverHoldsTheBusAgain) {
    startZoneLevel(2);
    zone(false);
    enter(zoneObject, bus());
    enter(zoneObject, bus());  // out and back in during the fade: still one stop
    runFor(3.5);
    call("closeInstructionPanel");
    ASSERT_EQ(body(s.bus1).drag, kDrivingDrag);
    engine::destroy(next);  // the objective it opened has done its job
    frame();

    // The replacement bus drives back in, and a student after it: nothing happens.
    enter(zoneObject, bus());
    enter(zoneObject, student());
    runFor(4);
    EXPECT_EQ(faderState(), "Fade_In");
    EXPECT_FALSE(active(s.instructionPanel));
    EXPECT_EQ(body(s.bus1).drag, kDrivingDrag);
    EXPECT_EQ(bus(), s.bus1);
    EXPECT_TRUE(active(s.bus1));
    EXPECT_EQ(errorCount(), 0) << logText();
}

TEST_F(DestinationTest, AfterAStopEveryBusCheckComparesWithTheReplacementBus) {
    startZoneLevel(2);
    zone(false);
    const Ref<SceneObject> oldBus = bus();
    enter(zoneObject, oldBus);
    runFor(3.5);
    call("closeInstructionPanel");
    ASSERT_EQ(bus(), s.bus1);
    // The old bus object still exists (switched off); a collider of it may still arrive.

    struct Check {
        const char* name;
        std::function<Ref<SceneObject>()> place;  // builds the zone, returns its object
        std::function<bool()> reacted;
    };
    Ref<SceneObject> levelEnd, mesh;
    int counter = 0;
    const Check checks[] = {
        {"destination",
         [&] {
             levelEnd = object("LevelEnd", root());
             DestinationScript& d = levelEnd->addComponent<DestinationScript>().get();
             d.destination = true;
             d.destMesh = mesh = object("Mesh", levelEnd);
             return levelEnd;
         },
         [&] { return !active(mesh); }},
        {"checkpoint",
         [&] {
             Ref<SceneObject> o = object("CheckPoint", root());
             o->addComponent<engine::MiniMapMarker>();
             CheckPointScript& checkpoint = o->addComponent<CheckPointScript>().get();
             checkpoint.next = object("Next", root(), false);
             checkpoint.mesh = object("Mesh", o);
             counter = gm().checkPointCounter;
             return o;
         },
         [&] { return gm().checkPointCounter != counter; }},
        {"boarding",
         [&] {
             Ref<SceneObject> o = object("Stop", root());
             o->addComponent<Pick_Drop>()->pick = true;
             return o;
         },
         [&] { return !active(s.rccCanvas); }},
    };
    for (const Check& c : checks) {
        SCOPED_TRACE(c.name);
        s.rccCanvas->setActive(true);
        Ref<SceneObject> z = c.place();
        frame();  // the zone starts (a checkpoint takes the body of the bus now in use)
        body(s.bus1).drag = kDrivingDrag;

        enter(z, oldBus);
        frame();
        EXPECT_FALSE(c.reacted()) << "the old bus was taken for the bus";
        EXPECT_EQ(body(oldBus).drag, kBrakeDrag);

        enter(z, s.bus1);
        frame();
        EXPECT_TRUE(c.reacted()) << "the replacement bus was not taken for the bus";
        engine::destroy(z);
        frame();
    }
    EXPECT_FALSE(active(oldBus));
    EXPECT_EQ(errorCount(), 0) << logText();
}

// One row per level: seconds from the bus's entry to each step, and what it pays.
struct LevelEndRow {
    int level;
    double success;    // success panel (final panel on level 10)
    double destroyed;  // the zone's own object
    double frozen;     // the bus's kinematic flag
    double swapped;    // ArroffObjects off and ArronObjects on
    double darkened;   // "Fade_Out" played (0: at entry)
    bool hidesMarker;  // destMesh off at entry
    friend void PrintTo(const LevelEndRow& row, std::ostream* os) { *os << "level " << row.level; }
};

// clang-format off
const LevelEndRow kLevelEnds[] = {
    {1, 4.0, 9.0, kNever, kNever, kNever, false},
    {2, 7.5, 7.5, kNever, 1.5, 0, true},
    {3, 6.5, 6.5, kNever, 1.5, 0, true},
    {4, 7.5, 7.5, 0.5, kNever, 0, true},
    {5, 6.5, 6.5, kNever, 1.5, 0, true},
    {6, 8.0, 8.0, kNever, 3.0, 0, true},
    {7, 4.5, 4.5, 0.5, kNever, kNever, false},
    {8, 2.5, 2.5, 0.5, kNever, 0.5, true},
    {9, 3.0, 3.0, kNever, kNever, kNever, true},
    {10, 6.5, 6.5, kNever, 1.5, 0, true},
};
// clang-format on

class LevelEndTest : public DestinationTest, public ::testing::WithParamInterface<LevelEndRow> {};

TEST_P(LevelEndTest, ClosingSequence) {
    const LevelEndRow& row = GetParam();
    startZoneLevel(row.level);
    zone(true);
    s.rccCanvas->setActive(true);
    if (row.level == 8) s.timer->setActive(true);  // the countdown is running at the school
    engine::audio().recorder()->plays.clear();

    enter(zoneObject, bus());
    EXPECT_FALSE(active(s.rccCanvas));
    EXPECT_EQ(body(bus()).drag, kBrakeDrag);
    EXPECT_EQ(active(destMesh), !row.hidesMarker);
    if (row.darkened == 0) {
        EXPECT_EQ(faderState(), "Fade_Out");
    }

    auto times =
        watch(12, {{"success", [&] { return successShown(); }},
                   {"destroyed", [&] { return !zoneObject; }},
                   {"frozen", [&] { return body(bus()).isKinematic; }},
                   {"swapped", [&] { return !active(propOff) && active(propOn); }},
                   {"darkened", [&] { return faderState() == "Fade_Out"; }},
                   // Level 8 stops the running countdown before it pays.
                   {"paid, countdown off", [&] { return successShown() && !active(s.timer); }}});
    expectTime("success", times["success"], row.success);
    expectTime("destroyed", times["destroyed"], row.destroyed);
    expectTime("frozen", times["frozen"], row.frozen);
    expectTime("swapped", times["swapped"], row.swapped);
    if (row.darkened != 0) expectTime("darkened", times["darkened"], row.darkened);
    expectTime("paid, countdown off", times["paid, countdown off"], row.success);

    const bool last = row.level == 10;
    EXPECT_EQ(active(s.successPanel), !last);
    EXPECT_EQ(active(s.successPanel2), last);
    EXPECT_TRUE(active(s.blackImg));
    EXPECT_EQ(engine::prefs().getInt(keys::kTotalMoney),
              last ? kStartingCoins : kStartingCoins + 300);
    EXPECT_EQ(engine::prefs().getInt(keys::kSavedLevel), last ? 0 : row.level);
    EXPECT_EQ(playsOf("success").size(), last ? 0u : 1u);
    EXPECT_FALSE(active(s.rccCanvas));
    EXPECT_EQ(errorCount(), 0) << logText();
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelEndTest, ::testing::ValuesIn(kLevelEnds),
                         [](const ::testing::TestParamInfo<LevelEndRow>& p) {
                             return "Level" + std::to_string(p.param.level);
                         });

TEST_F(DestinationTest, ALevelNumberOutsideTheGameOnlyHidesTheControls) {
    startZoneLevel(11);  // the free ride: no level root, the zone stands in the open
    zone(true);
    ASSERT_TRUE(active(s.rccCanvas));
    enter(zoneObject, bus());
    EXPECT_FALSE(active(s.rccCanvas));
    runFor(12);
    EXPECT_TRUE(zoneObject);
    EXPECT_TRUE(active(destMesh));
    EXPECT_FALSE(successShown());
    EXPECT_EQ(engine::prefs().getInt(keys::kTotalMoney), kStartingCoins);
}

// The bus drives out and back in while a level-end zone still stands.
struct ReentryRow {
    const char* name;
    int level;
    double reentry;    // seconds after the first entry
    double destroyed;  // the first closing sequence's end
    friend void PrintTo(const ReentryRow& row, std::ostream* os) { *os << row.name; }
};

const ReentryRow kReentries[] = {
    // Level 1 keeps its zone 5 s after the success: a second closing sequence would pay again.
    {"Level1BeforeTheSuccess", 1, 2.0, 9.0},
    {"Level1AfterTheSuccess", 1, 4.5, 9.0},
    // A second closing sequence would darken the screen again, then end with the zone before
    // clearing it.
    {"Level2JustBeforeTheEnd", 2, 6.5, 7.5},
};

class ReentryTest : public DestinationTest, public ::testing::WithParamInterface<ReentryRow> {};

TEST_P(ReentryTest, OneRewardPerLevelEnd) {
    const ReentryRow& row = GetParam();
    startZoneLevel(row.level);
    zone(true);

    const double entry = now();
    enter(zoneObject, bus());
    runFor(row.reentry);
    body(bus()).drag = kDrivingDrag;
    enter(zoneObject, bus());
    EXPECT_EQ(body(bus()).drag, kBrakeDrag);  // braked, as by any entry

    timeUntil([&] { return !zoneObject; }, 12);
    EXPECT_NEAR(now() - entry, row.destroyed, kHalfFrame);
    runFor(2);
    EXPECT_EQ(engine::prefs().getInt(keys::kTotalMoney), kStartingCoins + 300);
    EXPECT_EQ(gm().money, kStartingCoins + 300);
    EXPECT_EQ(playsOf("success").size(), 1u);
    EXPECT_EQ(faderState(), "Fade_In");
    EXPECT_EQ(errorCount(), 0) << logText();
}

INSTANTIATE_TEST_SUITE_P(BackIn, ReentryTest, ::testing::ValuesIn(kReentries),
                         testsupport::RowName());

TEST_F(DestinationTest, TheFuelLevelRefillsTheGaugeFromTheMomentFuelIsSet) {
    constexpr float kRefill = 0.18f, kStart = 0.3f;
    startZoneLevel(4);
    runFor(16);  // the mission script shows the gauge 16.1 s into the level
    ASSERT_TRUE(active(s.fuelBar));
    DestinationScript& d = zone(true);
    engine::Image& filler = s.filler->component<engine::Image>();
    filler.setFillAmount(kStart);
    engine::Animation& pop = s.fuelBar->component<engine::Animation>();
    pop.Play("FuelPopAnimation");

    const double entry = now();
    enter(zoneObject, bus());
    EXPECT_FALSE(pop.IsPlaying("FuelPopAnimation"));
    runFor(1.5);
    EXPECT_TRUE(d.fuel);
    EXPECT_TRUE(pop.IsPlaying("FuelPopCenter"));
    // The bus is at the pump: the level's drain stopped at the entry.
    EXPECT_EQ(fuel(), kStart);

    runFor(2);
    EXPECT_NEAR(fuel(), kStart + 2 * kRefill, 0.005f);
    timeUntil([&] { return fuel() == 1.0f; }, 6);
    EXPECT_NEAR(now() - entry, 1.5 + (1 - kStart) / kRefill, 2 * kFrame);

    timeUntil([&] { return !zoneObject; }, 6);
    EXPECT_NEAR(now() - entry, 7.5, kHalfFrame);
    EXPECT_FALSE(active(s.fuelBar));
    // The level is won: nothing drains any more.
    filler.setFillAmount(0.5f);
    runFor(2);
    EXPECT_EQ(fuel(), 0.5f);
    EXPECT_EQ(errorCount(), 0) << logText();
}

}  // namespace
}  // namespace objectivestest
