// The cut-scene sequencer: the level controller's lookup at start, and manageEnvironment's
// trigger and instruction panel four seconds of running game time later.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "level/LevelFixture.h"
#include "platform/core/detail/WorldBuild.h"
#include "presentation/CutSceneMan.h"
#include "support/Frames.h"
#include "support/RowName.h"

using namespace engine;

namespace {

// A cut-scene group in level 1 of the game scene, with an animator of its own whose "FadeOut"
// trigger plays its "Dark" state.
class SequencerStage : public leveltest::LevelFixture {
protected:
    SequencerStage() {
        storeKeys(1);
        buildScene();
        engine::detail::BuildScope scope(w);  // as a scene load builds it
        Ref<SceneObject> o = w.createObject("CutSceneGroup");
        Animator& a = o->addComponent<Animator>().get();
        a.states = {"Idle", "Dark"};
        a.lengths = {0, 1};
        a.alphaFrom = {-1, -1};
        a.alphaTo = {-1, -1};
        a.triggers = {"FadeOut"};
        a.triggerStates = {"Dark"};
        a.defaultState = "Idle";
        animator = a.self<Animator>();
        CutSceneMan& m = o->addComponent<CutSceneMan>().get();
        m.animator = animator;
        m.animCount = 5;  // whatever the scene holds, creation sets it to 1
        group = m.self<CutSceneMan>();
    }

    void start(float waitTime) {
        group->startSequence("manageEnvironment", Value{waitTime});
        watch();
    }
    // Runs frames for `seconds` of game time (or of real time while time stands still), noting
    // the "FadeOut" plays and the openings of the instruction panel, which the player closes at
    // once with its button.
    void run(double seconds) {
        for (int i = 0, n = testsupport::framesIn(seconds); i < n; ++i) {
            frame();
            watch();
            if (active(s.instructionPanel)) {
                openedAt.push_back(w.time().gameTime);
                call("closeInstructionPanel");
            }
        }
    }
    // The trigger plays "Dark" from its start.
    void watch() {
        const Animator& a = animator.get();
        if (a.currentState() == "Dark" && (lastState != "Dark" || a.stateTime() < lastTime))
            ++fadeOuts;
        lastState = a.currentState();
        lastTime = a.stateTime();
    }

    Ref<Animator> animator;
    Ref<CutSceneMan> group;
    int fadeOuts = 0;
    std::string lastState;
    float lastTime = 0;
    std::vector<double> openedAt;
};

TEST_F(SequencerStage, CreationSetsTheAnimationCountToOne) { EXPECT_EQ(group->animCount, 1); }

TEST_F(SequencerStage, StartFindsTheLevelControllerByName) {
    frame();
    EXPECT_EQ(group->gameManObj, s.gameManager);
    EXPECT_EQ(group->manager, s.gameManager->getComponent<Manager>());
    EXPECT_EQ(errorCount(), 0) << logText();
}

TEST_F(SequencerStage, StartWithoutAnObjectNamedGameManagerLogsAndTheSequenceStillRuns) {
    s.gameManager->name = "LevelController";
    frame();
    EXPECT_FALSE(group->gameManObj);
    EXPECT_FALSE(group->manager);
    EXPECT_EQ(
        log().count(
            "CutSceneMan on 'CutSceneGroup': started: no active scene object named 'GameManager'"),
        1);

    start(0);
    run(4.5);
    EXPECT_EQ(fadeOuts, 1);
    EXPECT_EQ(openedAt.size(), 1u);
}

struct WaitCase {
    const char* name;
    float waitTime;
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class ManageEnvironment : public SequencerStage, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(ManageEnvironment, FiresFadeOutAndOpensTheInstructionPanelFourSecondsLater) {
    frame();
    const double t0 = w.time().gameTime;
    start(GetParam().waitTime);
    EXPECT_EQ(fadeOuts, 1) << "the trigger fires as the sequence starts";
    run(3.9);
    EXPECT_TRUE(openedAt.empty());
    run(0.2);
    ASSERT_EQ(openedAt.size(), 1u);
    EXPECT_NEAR(openedAt[0] - t0, 4, 1e-6);
    EXPECT_EQ(fadeOuts, 1);
    EXPECT_EQ(log().errorCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(WaitTimeHasNoEffect, ManageEnvironment,
                         ::testing::Values(WaitCase{"Zero", 0}, WaitCase{"TwoAndAHalf", 2.5f},
                                           WaitCase{"Ten", 10}),
                         testsupport::RowName());

TEST_F(SequencerStage, TheInstructionPanelHidesTheControlsAndStopsTime) {
    frame();
    s.rccCanvas->setActive(true);
    start(0);
    frames(240);
    EXPECT_TRUE(active(s.instructionPanel));
    EXPECT_FALSE(active(s.rccCanvas));
    EXPECT_EQ(w.timeScale(), 0);
}

TEST_F(SequencerStage, StartedTwiceFiresTwiceAndOpensThePanelTwice) {
    frame();
    const double t0 = w.time().gameTime;
    start(0);
    run(1);
    start(0);
    EXPECT_EQ(fadeOuts, 2);
    run(5);
    ASSERT_EQ(openedAt.size(), 2u);
    EXPECT_NEAR(openedAt[0] - t0, 4, 1e-6);
    EXPECT_NEAR(openedAt[1] - t0, 5, 1e-6);
}

TEST_F(SequencerStage, StoppedTimeHoldsTheSequence) {
    frame();
    const double t0 = w.time().gameTime;
    start(0);
    run(1);
    w.setTimeScale(0);
    run(10);  // real seconds; no game time passes
    EXPECT_TRUE(openedAt.empty());
    w.setTimeScale(1);
    run(3.5);
    ASSERT_EQ(openedAt.size(), 1u);
    EXPECT_NEAR(openedAt[0] - t0, 4, 1e-6);
}

TEST_F(SequencerStage, WithoutAnAnimatorTheSequenceEndsAtOnceAndThePanelStaysShut) {
    group->animator = {};
    frame();
    start(0);
    run(5);
    EXPECT_TRUE(openedAt.empty());
    EXPECT_EQ(
        log().count(
            "CutSceneMan on 'CutSceneGroup': sequence manageEnvironment: empty reference to a "
            "Animator"),
        1);
    EXPECT_EQ(w.runningSequences(), 0u);
}

}  // namespace
