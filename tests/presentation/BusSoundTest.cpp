// The bus's sounds against the recording mixer, on a bus driven over flat ground: the engine's
// loops following speed and throttle, the brake hiss, the horn, the indicators, silence while the
// game stands, and the effects volume of the settings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameSettings.h"
#include "platform/prefs/PrefStore.h"
#include "presentation/BusSound.h"
#include "presentation/DrivenBus.h"

using namespace engine;

namespace {

// The bus carries one BusSound whose clips are plain names, so a test can ask the mixer's record
// by name: how often a clip was started, whether it sounds now and how loud. Tests act through the
// driving input and the passing of frames, then read that record.
class BusSoundTest : public presentationtest::DrivenBus {
protected:
    BusSoundTest() {
        BusSound& s = bus->addComponent<BusSound>().get();
        s.engineIdle = {"engine_idle"};
        s.engineMid = {"engine_mid"};
        s.engineHigh = {"engine_high"};
        s.brakeHiss = {"brake_hiss"};
        s.horn = {"horn"};
        s.indicator = {"indicator"};
        s.street = {"street"};
        s.door = {"door"};
        s.voices = {"voices"};
        sound = s.self<BusSound>();
        // One frame runs here so that the loops have started before a test body begins; the first
        // test reads their volumes without running a frame itself.
        frames(1);
    }
    // The settings store and the group volume are not part of the test's world. Without this
    // reset, the 0.4 set by the volume test would carry over into the tests after it.
    ~BusSoundTest() override {
        setPrefs(nullptr);
        audio().setGroupVolume(SoundGroup::Effects, 1);
    }

    // A voice of 0 stands for a clip with no voice, which counts as silent. Other voice numbers
    // index the volumes directly.
    float volumeOf(const std::string& clip) {
        const int v = voiceOf(clip);
        return v == 0 ? 0.0f : mixer().volumes[v];
    }
    // The sum of the three loops, so that a crossfade from one to another is not mistaken for the
    // engine going quiet.
    float engineLoudness() {
        return volumeOf("engine_idle") + volumeOf("engine_mid") + volumeOf("engine_high");
    }

    Ref<BusSound> sound;
};

TEST_F(BusSoundTest, TheEngineNoteRisesWithTheSpeedAndTheLoopsCrossfade) {
    EXPECT_GT(volumeOf("engine_idle"), 0) << "a standing bus idles";
    EXPECT_EQ(volumeOf("engine_mid"), 0);
    EXPECT_EQ(volumeOf("engine_high"), 0);
    EXPECT_GT(volumeOf("street"), 0) << "the street around is heard from the start";
    for (const char* loop : {"engine_idle", "engine_mid", "engine_high", "street"}) {
        ASSERT_EQ(count(loop), 1) << loop;
        // Voices count from 1 and the recorded plays from 0, hence the minus one. The assertion
        // above must come first: for a clip never played, voice 0 would give an index far out of
        // range.
        EXPECT_TRUE(mixer().plays[static_cast<std::size_t>(voiceOf(loop) - 1)].loop) << loop;
    }

    // Full throttle to the top speed: the revs only rise, and the loudest loop moves up.
    drive(1);
    float lastRevs = sound->revs();
    std::string loudest = "engine_idle";
    std::vector<std::string> order{loudest};
    for (int second = 0; second < 12; ++second) {
        runFor(1);
        // Equal is allowed, as the revs may level out once the bus nears its top speed.
        EXPECT_GE(sound->revs(), lastRevs) << "after " << second + 1 << " s";
        lastRevs = sound->revs();
        std::string now = "engine_idle";
        for (const char* loop : {"engine_mid", "engine_high"})
            if (volumeOf(loop) > volumeOf(now)) now = loop;
        // Only changes are noted, so slipping back to a lower loop would add a fourth entry and
        // fail the comparison below.
        if (now != order.back()) order.push_back(now);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"engine_idle", "engine_mid", "engine_high"}));
    EXPECT_GT(speed(), 12);
    EXPECT_GT(sound->revs(), 0.9f);
    EXPECT_EQ(volumeOf("engine_idle"), 0) << "far from idle, the idle loop is silent";
    EXPECT_EQ(count("engine_high"), 1) << "the loops fade, they are not played again";

    // Letting go of the throttle at the same speed: quieter, and the revs drop a little.
    const float pulling = engineLoudness();
    const float pullingRevs = sound->revs();
    drive(0);
    runFor(1);
    EXPECT_LT(engineLoudness(), pulling);
    EXPECT_LT(sound->revs(), pullingRevs);
}

TEST_F(BusSoundTest, TheThrottleRevsTheEngineBeforeTheBusIsFast) {
    const float idle = engineLoudness();
    drive(1);
    runFor(0.5);
    // The bus must still be slow here, or the higher revs could be put down to its speed and not
    // to the throttle.
    EXPECT_LT(speed(), 2);
    EXPECT_GT(sound->revs(), 0.2f);
    EXPECT_GT(engineLoudness(), idle * 1.3f);
}

TEST_F(BusSoundTest, TheBrakesHissOnceOnAHardBrakeOfAMovingBus) {
    struct Row {
        const char* name;
        double speedUp;  // seconds of full throttle first
        float brake;
        long hisses;
    };
    const Row rows[] = {
        {"a hard brake at speed", 4, 1, 1},
        {"the keyboard's soft brake", 4, 0.6f, 0},
        {"a hard brake of a standing bus (backing up)", 0, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        drive(0, 0, 1);
        runFor(4);  // to a stand, then back up a little
        drive(0);
        runFor(3);
        // Stops whatever roll is left from backing up, so that each row gathers speed from a
        // stand.
        bus->component<Rigidbody>().setVelocity({});
        frames(1);
        drive(1);
        runFor(r.speedUp);
        // The mixer's count runs on through all rows, so each row is judged by the difference from
        // here.
        const long before = count("brake_hiss");
        drive(0, 0, r.brake);
        runFor(2);  // held: it hisses once, not every frame
        EXPECT_EQ(count("brake_hiss") - before, r.hisses);
    }
    drive(1);
    runFor(4);
    drive(0, 0, 1);
    frames(1);
    drive(0);
    frames(1);
    drive(0, 0, 1);
    frames(1);
    // Three in all: one from the first row and one for each of the two brakes just above, with a
    // single frame of release between them. The braking that only sets up a row must add none.
    EXPECT_EQ(count("brake_hiss"), 3) << "each new hard brake hisses again";
}

TEST_F(BusSoundTest, TheHornSoundsWhileHeldByTheKeyOrTheButton) {
    input().setHorn(true);  // the H key
    frames(1);
    EXPECT_TRUE(sounding("horn"));
    EXPECT_TRUE(mixer().plays[static_cast<std::size_t>(voiceOf("horn") - 1)].loop);
    frames(30);
    EXPECT_EQ(count("horn"), 1) << "held, it plays on";
    input().setHorn(false);
    frames(1);
    EXPECT_FALSE(sounding("horn"));

    DrivingControls& button = controls->component<DrivingControls>();
    button.Horn(1);  // the on-screen button, pressed
    frames(1);
    EXPECT_TRUE(sounding("horn"));
    controls->setActive(false);  // a boarding scene takes the controls away while it is held
    frames(1);
    EXPECT_FALSE(sounding("horn"));
    // Taking the controls away also lets go of the held horn, so it does not sound on when they
    // return.
    EXPECT_FALSE(input().horn());
    input().setHorn(true);
    frames(1);
    EXPECT_FALSE(sounding("horn")) << "no horn while the bus is out of the player's hands";
}

TEST_F(BusSoundTest, TheIndicatorsTickWhileTheWheelIsTurnedHard) {
    struct Row {
        float steer;
        bool ticking;
    };
    // The rows' order matters. The values 0.59 and 0.6 sit on either side of the threshold, and
    // the three ticking rows follow each other, so going from 0.6 to -0.9 to 1 must stay one run.
    for (const Row& r : {Row{0, false}, Row{0.3f, false}, Row{-0.59f, false}, Row{0.6f, true},
                         Row{-0.9f, true}, Row{1, true}, Row{0.2f, false}}) {
        SCOPED_TRACE(r.steer);
        drive(0.5f, r.steer);
        frames(2);
        EXPECT_EQ(sounding("indicator"), r.ticking);
    }
    EXPECT_EQ(count("indicator"), 1) << "one run of ticks while the wheel stayed over";
}

TEST_F(BusSoundTest, EverythingStandsSilentWhileTheGameStands) {
    drive(1, 1);
    input().setHorn(true);
    runFor(3);
    ASSERT_TRUE(sounding("horn"));
    ASSERT_TRUE(sounding("indicator"));
    ASSERT_GT(engineLoudness(), 0);
    const float revs = sound->revs();
    const std::size_t played = mixer().plays.size();

    w.setTimeScale(0);  // a panel opens
    drive(0, 0, 1);     // a hard brake held under the panel
    runFor(1);
    EXPECT_EQ(engineLoudness(), 0);
    EXPECT_EQ(volumeOf("street"), 0);
    EXPECT_FALSE(sounding("horn"));
    EXPECT_FALSE(sounding("indicator"));
    EXPECT_EQ(count("brake_hiss"), 0);
    EXPECT_EQ(sound->revs(), revs) << "the revs stand with the game";
    EXPECT_EQ(mixer().plays.size(), played) << "nothing new starts";

    // The brake is released before time runs again, so the frame below sees throttle and steering
    // only.
    drive(1, 1);
    w.setTimeScale(1);
    frames(1);
    EXPECT_GT(engineLoudness(), 0);
    EXPECT_GT(volumeOf("street"), 0);
    EXPECT_TRUE(sounding("horn"));
    EXPECT_TRUE(sounding("indicator"));
    EXPECT_EQ(count("engine_idle"), 1) << "the loops come back where they were, not afresh";
}

TEST_F(BusSoundTest, EverySoundIsAnEffectAtTheEffectsVolumeOfTheSettings) {
    // A store in memory keeps the volume set here out of any saved settings.
    setPrefs(PrefStore::inMemory());
    settings::setEffectsVolume(40);
    settings::applyVolumes();
    EXPECT_FLOAT_EQ(mixer().effectsVolume, 0.4f);
    drive(1, 1);
    input().setHorn(true);
    runFor(5);
    drive(0, 0, 1);
    runFor(1);
    // Seven is the four loops, the horn, the indicator and the brake hiss; fewer would mean the
    // loop below skips a kind of sound.
    ASSERT_GE(mixer().plays.size(), 7u);
    for (const PlayRecord& p : mixer().plays) {
        SCOPED_TRACE(p.clip);
        EXPECT_EQ(p.group, SoundGroup::Effects);
        EXPECT_EQ(p.source, "Bus");
    }
}

TEST_F(BusSoundTest, AnInactiveBusIsSilent) {
    bus->setActive(false);
    // Checked with no frame in between: the loops must stop at the switch-off itself.
    for (const char* loop : {"engine_idle", "engine_mid", "engine_high", "street"})
        EXPECT_FALSE(sounding(loop)) << loop;
    const std::size_t played = mixer().plays.size();
    input().setHorn(true);
    frames(10);
    EXPECT_EQ(mixer().plays.size(), played);
    bus->setActive(true);
    frames(1);
    EXPECT_TRUE(sounding("engine_idle")) << "back in the scene, it starts again";
}

}  // namespace
