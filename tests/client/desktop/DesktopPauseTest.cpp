// A level paused from outside the game (the window lost focus, the pause key): it pauses as its
// pause button would, and only while the player is driving.

#include <gtest/gtest.h>

#include "GameTypes.h"
#include "client/desktop/DesktopPause.h"
#include "level/GameManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Engine.h"
#include "platform/core/detail/WorldBuild.h"
#include "platform/vehicle/DrivingControls.h"
#include "support/RowName.h"

using namespace engine;

namespace {

// One way for a level not to be driven: setUp takes the fixture's running level and spoils a
// single condition of it.
struct NotDriving {
    const char* name;
    void (*setUp)(World&, GameManager&);
};

// A world reduced to what pausing touches: a GameManager with its panel, button and controls
// canvas. The TEST_F cases do not call GetParam(), which has a value only in the parameterised
// suite under the alias below.
class DesktopPause : public ::testing::TestWithParam<NotDriving> {
protected:
    // Leaves the level as if being driven: controls shown, pause panel hidden, time scale 1. The
    // mixer is new for each test, so its record of sounds starts empty, and the log is cleared so
    // that errorCount() covers this test alone.
    DesktopPause() {
        game::registerAllTypes();
        log().clear();
        log().setEcho(false);
        audio().setMixer(std::make_unique<NullMixer>());
        Ref<SceneObject> o = w.createObject("GameManager");
        o->addComponent<AudioSource>();
        manager = o->addComponent<GameManager>();
        // The click sound is set so that a pause leaves a trace in the mixer's record, which
        // clickSounds() counts.
        manager->ButtonClickSound = {"click"};
        manager->PausePanel = w.createObject("PausePanel");
        manager->PausePanel->setActive(false);
        manager->instructionBtn = w.createObject("InstructionButton")->addComponent<Button>();
        manager->rccCanvas = w.createObject("RccCanvas");
        manager->rccCanvas->addComponent<DrivingControls>();
        w.setTimeScale(1);
    }
    ~DesktopPause() override { log().setEcho(true); }

    // Counts whatever the recording mixer played, so a wrong sound would be counted along with the
    // clicks.
    std::size_t clickSounds() { return audio().recorder()->plays.size(); }

    World w;
    Ref<GameManager> manager;
};

TEST_F(DesktopPause, ALevelBeingDrivenPausesAsItsPauseButtonWould) {
    // The precondition for pausing. If the controls were not shown, the failure below would point
    // to the pause code instead of to the set-up.
    ASSERT_TRUE(DrivingControls::shown());
    EXPECT_TRUE(client::pauseRunningLevel());
    EXPECT_TRUE(manager->PausePanel->activeSelf());
    EXPECT_FLOAT_EQ(w.timeScale(), 0);
    EXPECT_FALSE(manager->rccCanvas->activeSelf());
    EXPECT_FALSE(manager->instructionBtn->object().activeSelf());
    EXPECT_EQ(clickSounds(), 1u);
    EXPECT_EQ(log().errorCount(), 0);
}

TEST_F(DesktopPause, APausedLevelIsNotPausedAgain) {
    ASSERT_TRUE(client::pauseRunningLevel());
    // Pausing hid the controls, and that alone would refuse a second pause. With them shown again,
    // the refusal has to come from the level being paused already, and no second click may sound.
    manager->rccCanvas->setActive(true);  // even with the controls somehow back
    EXPECT_FALSE(client::pauseRunningLevel());
    EXPECT_EQ(clickSounds(), 1u);
}

TEST_F(DesktopPause, ThePauseKeyPausesAndResumes) {
    // The result tells whether the key did anything, so both pausing and resuming give true, and
    // only a press with nothing to pause gives false.
    EXPECT_TRUE(client::togglePause());
    EXPECT_TRUE(manager->PausePanel->activeSelf());
    EXPECT_TRUE(client::togglePause());
    EXPECT_FALSE(manager->PausePanel->activeSelf());
    EXPECT_FLOAT_EQ(w.timeScale(), 1);
    EXPECT_TRUE(manager->rccCanvas->activeSelf());
    EXPECT_TRUE(manager->instructionBtn->object().activeSelf());
    EXPECT_EQ(clickSounds(), 2u) << "as the pause and resume buttons sound";
    manager->rccCanvas->setActive(false);  // a cut scene: nothing to pause
    EXPECT_FALSE(client::togglePause());
    EXPECT_EQ(log().errorCount(), 0);
}

using NothingToPause = DesktopPause;

TEST_P(NothingToPause, WhenNoLevelIsBeingDriven) {
    GetParam().setUp(w, *manager);
    EXPECT_FALSE(client::pauseRunningLevel());
    // Looked up by path and not through `manager`, because one of the rows has destroyed the
    // manager by now.
    EXPECT_FALSE(w.findPath("PausePanel")->activeSelf());
    EXPECT_FLOAT_EQ(w.timeScale(), 1);
    EXPECT_EQ(clickSounds(), 0u);
}

// Each row takes away one condition: the controls, the manager's object, its enabled flag, or the
// manager itself, which is destroyed at once so that it is really gone when the pause is tried.
INSTANTIATE_TEST_SUITE_P(
    Cases, NothingToPause,
    ::testing::Values(
        NotDriving{"ControlsHidden",  // a cut scene, the instruction panel or a result panel
                   [](World&, GameManager& m) { m.rccCanvas->setActive(false); }},
        NotDriving{"ControllerObjectInactive",
                   [](World&, GameManager& m) { m.object().setActive(false); }},
        NotDriving{"ControllerSwitchedOff", [](World&, GameManager& m) { m.setEnabled(false); }},
        NotDriving{"NoController",
                   [](World& w, GameManager& m) { engine::detail::destroyNow(w, m.objectRef()); }}),
    testsupport::RowName());

}  // namespace
