// The sounds of the stops, heard from the player's bus (its BusDoor tells its BusSound): at a
// boarding zone the door opens as the children set off, they chatter while they walk and the door
// closes as the zone goes; a stop that exchanges the bus opens the new bus's door.

#include <algorithm>
#include <memory>

#include "objectives/DestinationScript.h"
#include "objectives/ObjectivesTest.h"
#include "objectives/Pick_Drop.h"
#include "objectives/StudentWalk.h"
#include "objectives/ZoneTest.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Mixer.h"
#include "platform/minimap/MiniMap.h"
#include "platform/vehicle/VehicleController.h"
#include "presentation/BusDoor.h"
#include "presentation/BusSound.h"

namespace objectivestest {
namespace {

using engine::NullMixer;
using engine::PlayRecord;

class StopSoundTest : public ZoneTest {
protected:
    // Level 1 running, both buses able to sound (only the active one does).
    void startWithSounds() {
        engine::audio().setMixer(std::make_unique<NullMixer>());
        startZoneLevel(1);
        for (Ref<SceneObject> b : {s.bus0, s.bus1}) {
            b->addComponent<engine::VehicleController>();
            BusSound& sound = b->addComponent<BusSound>().get();
            sound.door = {"door"};
            sound.voices = {"voices"};
            BusDoor& door = b->addComponent<BusDoor>().get();
            door.frontLeaf = door.rearLeaf = door.stopArm = object("Door", b);
        }
        frame();
    }
    // A boarding zone of three students, standing at a pick-up, hidden at a drop-off.
    Ref<SceneObject> boardingZone(bool pick, bool drop) {
        Ref<SceneObject> zone = object("BusStop", root());
        Pick_Drop& z = zone->addComponent<Pick_Drop>().get();
        z.pick = pick;
        z.drop = drop;
        for (int i = 0; i < 3; ++i) {
            Ref<SceneObject> kid = object("Student" + std::to_string(i), root(), !drop);
            kid->addComponent<StudentWalk>()->destination = zone;
            kid->addComponent<engine::Animator>();
            z.Passengers.push_back(kid);
        }
        frame();
        return zone;
    }

    NullMixer& mixer() { return *engine::audio().recorder(); }
    // Game times (from `start`) at which `clip` was played, and from which bus.
    std::vector<double> playsOf(const std::string& clip, double start) {
        std::vector<double> times;
        for (const PlayRecord& p : mixer().plays)
            if (p.clip == clip) times.push_back(p.gameTime - start);
        return times;
    }
    bool voicesSounding() {
        const auto& plays = mixer().plays;
        for (std::size_t v = plays.size(); v >= 1; --v)
            if (plays[v - 1].clip == "voices")
                return std::find(mixer().stopped.begin(), mixer().stopped.end(),
                                 static_cast<int>(v)) == mixer().stopped.end();
        return false;
    }
};

TEST_F(StopSoundTest, TheDoorOpensAsChildrenWalkTheyChatterAndTheDoorClosesWithTheZone) {
    struct Row {
        const char* name;
        bool pick, drop;
        double walk, gone;  // seconds after the bus drove in
    };
    const Row rows[] = {
        {"a pick-up", true, false, 1.6, 5.6},
        {"a drop-off", false, true, 1.6, 5.6},
        {"a pick-up, then a drop-off: one opening for both", true, true, 1.6, 11.1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        startWithSounds();
        Ref<SceneObject> zone = boardingZone(r.pick, r.drop);
        const double start = now();
        enter(zone, bus());
        const auto times =
            watch(r.gone + 1, {{"chatter", [&] { return voicesSounding(); }},
                               {"quiet again", [&] { return !zone && !voicesSounding(); }}});
        expectTime("chatter", times.at("chatter"), r.walk);
        // The bus hears of the zone's end in the frame after it went.
        expectTime("quiet again", times.at("quiet again"), r.gone + kFrame);
        const std::vector<double> doors = playsOf("door", start);
        ASSERT_EQ(doors.size(), 2u) << "opens, then closes";
        EXPECT_NEAR(doors[0], r.walk, kHalfFrame);
        EXPECT_NEAR(doors[1], r.gone + kFrame, kHalfFrame);
        EXPECT_EQ(playsOf("voices", start).size(), 1u);
        for (const PlayRecord& p : mixer().plays) EXPECT_EQ(p.source, "Buses/Bus0") << p.clip;
    }
}

TEST_F(StopSoundTest, TheChildrenFallQuietWhileTheGameStands) {
    startWithSounds();
    Ref<SceneObject> zone = boardingZone(true, false);
    enter(zone, bus());
    runFor(2);
    ASSERT_TRUE(voicesSounding());
    const int voice = static_cast<int>(mixer().plays.size());
    ASSERT_EQ(mixer().plays.back().clip, "voices");
    EXPECT_GT(mixer().volumes[voice], 0);
    gm().pauseGame();
    frame();
    EXPECT_EQ(mixer().volumes[voice], 0);
    EXPECT_TRUE(zone) << "the stop waits with the game";
    gm().resumeGame();
    frame();
    EXPECT_GT(mixer().volumes[voice], 0);
}

TEST_F(StopSoundTest, AStopThatExchangesTheBusOpensTheNewBussDoor) {
    startWithSounds();
    Ref<SceneObject> zone = object("Stop", root());
    zone->addComponent<engine::MiniMapMarker>();
    DestinationScript& d = zone->addComponent<DestinationScript>().get();
    d.destMesh = object("DestMesh", zone);
    d.next = object("NextObjective", root(), false);
    d.ArronObjects.push_back(s.bus1);
    frame();
    const double start = now();
    enter(zone, bus());
    runFor(3);
    const std::vector<double> doors = playsOf("door", start);
    ASSERT_EQ(doors.size(), 1u);
    EXPECT_NEAR(doors[0], 2, kHalfFrame) << "behind the fade, as the new bus stands there";
    EXPECT_EQ(mixer().plays.back().source, "Buses/Bus1");
}

}  // namespace
}  // namespace objectivestest
