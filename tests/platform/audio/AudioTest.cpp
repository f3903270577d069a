// Audio sources against the recording mixer: one-shots at their volume, music tracks that a
// switch turns off and on, sources that may not play, the listener volume, and the music and
// effects volumes of the settings, voices whose volume changes, and the reasons that hold the
// whole mixer.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/EngineTypes.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Engine.h"
#include "support/EngineTest.h"
#include "support/Frames.h"

using namespace engine;

namespace {

using testsupport::kFrame;

// Checks what audio sources send to a mixer by reading back what a NullMixer records. The mixer,
// its volumes and the reasons that hold it belong to audio(), which is reached without the world,
// so the fixture installs a new recorder for each test and returns the volumes to full afterwards.
// Tests of sources create them in the world w, run frames so that they start, act on them and then
// read plays and stopped. Tests of audio() itself call it directly and look at the value it keeps
// and the value that reached the mixer.
class AudioTest : public testsupport::EngineTest {
protected:
    // With a recorder of its own, a test can use plays[0] or the first voice number without
    // counting what earlier tests played.
    AudioTest() {
        audio().setMixer(std::make_unique<NullMixer>());
        audio().setListenerVolume(1);
    }
    // A replaced mixer takes over the volumes that audio() keeps, so a test that ends with effects
    // at 0 would pass that on to the next one if they were not restored here.
    ~AudioTest() override {
        audio().setListenerVolume(1);
        audio().setGroupVolume(SoundGroup::Music, 1);
        audio().setGroupVolume(SoundGroup::Effects, 1);
    }

    // Fetched at each call because some tests swap the mixer midway, after which a stored
    // reference would mean the old one. The current mixer has to be a NullMixer.
    NullMixer& mixer() { return *audio().recorder(); }
    // The source does not start until a frame runs, which leaves a test time to set clip, loop or
    // playOnStart first.
    AudioSource& source(const std::string& name, Ref<SceneObject> parent = {}) {
        return w.createObject(name, parent)->addComponent<AudioSource>().get();
    }
};

// The expected volume is the source's own, capped at 1, times the scale, and not below 0. A source
// at 1.5 counts as 1, so a scale of 0.5 gives 0.5 and not 0.75. The scale itself is not capped:
// 0.5 times 2 gives 1.
TEST_F(AudioTest, OneShotsAreRecordedWithTheirVolume) {
    struct Row {
        const char* name;
        float sourceVolume, scale, expected;
    };
    const Row rows[] = {
        {"a menu click at 0.5", 1, 0.5f, 0.5f},
        {"the typewriter's click at 0.8", 1, 0.8f, 0.8f},
        {"a quiet source scales the shot", 0.5f, 0.7f, 0.35f},
        {"the default volume", 1, 1, 1},
        {"a shot louder than its source", 0.5f, 2, 1},
        {"a source above full plays at full", 1.5f, 0.5f, 0.5f},
        {"a negative shot is silent", 1, -1, 0},
    };
    Ref<SceneObject> parent = w.createObject("Canvas");
    AudioSource& s = source("MainMenu", parent);
    // Thirty frames bring the game time to the 0.5 seconds checked below, at a sixtieth of a
    // second each.
    testsupport::runFrames(w, 30);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Emptied for each row, so that exactly one record can be expected after one shot.
        mixer().plays.clear();
        s.volume = r.sourceVolume;
        s.playOneShot(AudioClip{"ButtonClick"}, r.scale);
        ASSERT_EQ(mixer().plays.size(), 1u);
        const PlayRecord& p = mixer().plays[0];
        EXPECT_EQ(p.clip, "ButtonClick");
        EXPECT_FLOAT_EQ(p.volume, r.expected);
        EXPECT_FALSE(p.loop);
        EXPECT_EQ(p.source, "Canvas/MainMenu");
        EXPECT_NEAR(p.gameTime, 0.5, 1e-9);
    }
    EXPECT_FALSE(s.isPlaying()) << "a one-shot is not the source's track";
}

// Each row blocks the source in a different way, then tries all three routes to a sound: play on
// start, play() and playOneShot().
TEST_F(AudioTest, ASourceThatMayNotPlayPlaysNothing) {
    struct Row {
        const char* name;
        std::function<void(AudioSource&, SceneObject& parent)> silence;
    };
    const Row rows[] = {
        {"the source disabled", [](AudioSource& s, SceneObject&) { s.setEnabled(false); }},
        {"its object inactive", [](AudioSource& s, SceneObject&) { s.object().setActive(false); }},
        {"its parent inactive", [](AudioSource&, SceneObject& parent) { parent.setActive(false); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        mixer().plays.clear();
        Ref<SceneObject> parent = w.createObject("Music");
        AudioSource& s = source("Track", parent);
        s.clip = AudioClip{"Theme"};
        s.loop = true;
        s.playOnStart = true;
        // Has to come before the first frame, as playOnStart would otherwise have played the clip
        // already.
        r.silence(s, *parent);
        testsupport::runFrames(w, 5);
        s.play();
        s.playOneShot(AudioClip{"ButtonClick"}, 1);
        EXPECT_TRUE(mixer().plays.empty());
        EXPECT_FALSE(s.isPlaying());
        // The next row creates another Music with a Track under it, so this pair is destroyed and
        // given a frame to go.
        engine::destroy(parent);
        w.frame(kFrame);
    }
}

// Disabling the component and deactivating its object both end the voice, and undoing either plays
// the clip anew. Across the test plays grows from 1 to 3 while stopped grows from 0 to 2.
TEST_F(AudioTest, AMusicTrackSwitchedOffStopsAndSwitchedOnStartsAgain) {
    AudioSource& music = source("Music");
    music.clip = AudioClip{"Theme"};
    music.loop = true;
    music.playOnStart = true;
    music.volume = 0.6f;
    EXPECT_TRUE(mixer().plays.empty()) << "nothing before the source starts";
    w.frame(kFrame);
    ASSERT_EQ(mixer().plays.size(), 1u);
    EXPECT_EQ(mixer().plays[0].clip, "Theme");
    EXPECT_TRUE(mixer().plays[0].loop);
    EXPECT_FLOAT_EQ(mixer().plays[0].volume, 0.6f);
    EXPECT_TRUE(music.isPlaying());
    testsupport::runFrames(w, 10);
    EXPECT_EQ(mixer().plays.size(), 1u) << "played once, not every frame";

    music.setEnabled(false);  // the menu's music switch
    EXPECT_FALSE(music.isPlaying());
    // The stopped list holds voice numbers, and the first play on a new recorder is voice 1.
    EXPECT_EQ(mixer().stopped, (std::vector<int>{1}));
    music.playOneShot(AudioClip{"ButtonClick"});
    EXPECT_EQ(mixer().plays.size(), 1u);

    music.setEnabled(true);
    // No frame runs between enabling and this check, so the track has to restart within setEnabled
    // itself.
    ASSERT_EQ(mixer().plays.size(), 2u);
    EXPECT_EQ(mixer().plays[1].clip, "Theme");
    EXPECT_TRUE(music.isPlaying());

    music.object().setActive(false);
    EXPECT_EQ(mixer().stopped.size(), 2u);
    music.object().setActive(true);
    EXPECT_EQ(mixer().plays.size(), 3u);
}

// A second play() ends the first voice and starts another, so two plays leave voice 1 stopped.
// After stop(), the object going and coming back must not bring the sound with it.
TEST_F(AudioTest, AStoppedTrackStaysStoppedWhenItsObjectComesBack) {
    AudioSource& s = source("Horn");
    s.clip = AudioClip{"Horn"};
    w.frame(kFrame);
    EXPECT_TRUE(mixer().plays.empty()) << "no play on start unless asked";
    s.play();
    s.play();  // from its start again
    EXPECT_EQ(mixer().plays.size(), 2u);
    EXPECT_EQ(mixer().stopped, (std::vector<int>{1}));
    s.stop();
    s.object().setActive(false);
    s.object().setActive(true);
    EXPECT_EQ(mixer().plays.size(), 2u);
    s.clip = AudioClip{};
    s.play();
    EXPECT_EQ(mixer().plays.size(), 2u) << "no clip, no sound";
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, TheListenerVolumeIsKeptWithinZeroAndOneAndReachesEveryMixer) {
    struct Row {
        float set, expected;
    };
    // Values beyond either end move to that end, as 1.7 to 1 and -0.2 to 0. The mixer must receive
    // the corrected value and not the one passed in.
    for (const Row& r : {Row{0, 0}, Row{0.4f, 0.4f}, Row{1, 1}, Row{1.7f, 1}, Row{-0.2f, 0}}) {
        SCOPED_TRACE(r.set);
        audio().setListenerVolume(r.set);
        EXPECT_EQ(audio().listenerVolume(), r.expected);
        EXPECT_EQ(mixer().listenerVolume, r.expected);
    }
    audio().setListenerVolume(0);  // music off in the menu, then the desktop mixer comes
    // No volume is set after the swap, so setMixer has to hand the kept one to the new mixer.
    audio().setMixer(std::make_unique<NullMixer>());
    EXPECT_EQ(mixer().listenerVolume, 0);
}

// The music flag decides the group of a source: the flagged one records Music, the other Effects.
TEST_F(AudioTest, MusicAndEffectsHaveVolumesOfTheirOwnThatReachEveryMixer) {
    AudioSource& music = source("Music");
    music.clip = {"music"};
    music.loop = true;
    music.music = true;
    AudioSource& menu = source("Menu");
    w.frame(kFrame);
    music.play();
    menu.playOneShot({"click"}, 0.5f);
    ASSERT_EQ(mixer().plays.size(), 2u);
    EXPECT_EQ(mixer().plays[0].group, SoundGroup::Music);
    EXPECT_EQ(mixer().plays[1].group, SoundGroup::Effects);
    EXPECT_FLOAT_EQ(mixer().plays[1].volume, 0.5f) << "the group's volume is the mixer's to apply";

    struct Row {
        SoundGroup group;
        float set, expected;
    };
    // The order matters after the loop: the last row of each group leaves music at 1 and effects
    // at 0, which the checks below expect.
    const Row rows[] = {{SoundGroup::Music, 0.3f, 0.3f},
                        {SoundGroup::Effects, 0.8f, 0.8f},
                        {SoundGroup::Music, 1.5f, 1},
                        {SoundGroup::Effects, -1, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.set);
        audio().setGroupVolume(r.group, r.set);
        EXPECT_EQ(audio().groupVolume(r.group), r.expected);
        EXPECT_EQ(r.group == SoundGroup::Music ? mixer().musicVolume : mixer().effectsVolume,
                  r.expected);
    }
    EXPECT_EQ(audio().groupVolume(SoundGroup::Music), 1) << "one group's change leaves the other";
    audio().setMixer(std::make_unique<NullMixer>());  // the desktop mixer comes after the start
    EXPECT_EQ(mixer().musicVolume, 1);
    EXPECT_EQ(mixer().effectsVolume, 0);
}

// The steps build on one another, because the reasons held stay in audio() from row to row.
TEST_F(AudioTest, TheMixerIsHeldWhileAnyReasonHoldsIt) {
    struct Step {
        const char* name;
        AudioHold reason;
        bool held;
        bool paused;
    };
    // Reasons are kept apart and not counted. With both the ad and the lost focus held, releasing
    // the focus leaves the mixer paused by the ad. Holding FocusLost twice still needs one
    // release, where a counter would remain at 1.
    const Step steps[] = {
        {"an ad covers the game", AudioHold::FullScreenAd, true, true},
        {"the window loses the focus under it", AudioHold::FocusLost, true, true},
        {"the focus comes back under the ad", AudioHold::FocusLost, false, true},
        {"the ad closes", AudioHold::FullScreenAd, false, false},
        {"the focus goes", AudioHold::FocusLost, true, true},
        {"and goes again (no second hold)", AudioHold::FocusLost, true, true},
        {"and comes back", AudioHold::FocusLost, false, false},
        {"an ad that closes without opening", AudioHold::FullScreenAd, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        audio().hold(s.reason, s.held);
        EXPECT_EQ(audio().held(), s.paused);
        EXPECT_EQ(mixer().paused, s.paused);
    }
    audio().hold(AudioHold::FocusLost, true);
    audio().setMixer(std::make_unique<NullMixer>());  // the desktop mixer comes while held
    EXPECT_TRUE(mixer().paused);
    // Also leaves no reason held for the next test, since the fixture's destructor restores
    // volumes but not holds.
    audio().hold(AudioHold::FocusLost, false);
    EXPECT_FALSE(mixer().paused);
}

TEST_F(AudioTest, AVoicesVolumeIsRecordedAsPlayedThenAsSet) {
    // Played on the mixer directly, with no source. The number returned identifies the voice and
    // is the key into volumes.
    const int engine = audio().mixer().play({"engine_idle"}, 0.6f, true, "Bus");
    EXPECT_FLOAT_EQ(mixer().volumes[engine], 0.6f);
    audio().mixer().setVolume(engine, 0.2f);
    EXPECT_FLOAT_EQ(mixer().volumes[engine], 0.2f);
    EXPECT_FLOAT_EQ(mixer().plays[0].volume, 0.6f) << "the play keeps the volume it started at";
}

TEST_F(AudioTest, ClipsAndSettingsAreSetByNameAsScenesSetThem) {
    const TypeInfo& type = registry().of<AudioSource>();
    AudioSource& s = source("Music");
    // The fields are reached by their registered names instead of as members, before the first
    // frame, so the one play on start shows that all three took effect.
    type.findField("clip")->set(s, Value{AssetValue{"audio", "Theme"}});
    type.findField("playOnStart")->set(s, Value{true});
    type.findField("volume")->set(s, Value{0.3f});
    w.frame(kFrame);
    ASSERT_EQ(mixer().plays.size(), 1u);
    EXPECT_EQ(mixer().plays[0].clip, "Theme");
    EXPECT_FLOAT_EQ(mixer().plays[0].volume, 0.3f);
}

}  // namespace
