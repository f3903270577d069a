// The opening shot of a level: the camera's moves and aim during the shot, and the hand-over to
// the driving camera through the four branches, in their fixed order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "level/LevelFixture.h"
#include "platform/physics/Rigidbody.h"
#include "presentation/CutScene.h"
#include "support/Near.h"
#include "support/RowName.h"

using namespace engine;

namespace {

constexpr double kDt = leveltest::kFrame;

using testsupport::expectNear;

// One change seen at the end of a frame, at its game time after the cut scene started, counted in
// frames of 1/60 s.
using Event = std::pair<long, std::string>;

long frameOf(double seconds) { return std::lround(seconds * 60); }

// Level 1 of the game scene, driven with bus 1, whose cut scene (CutScene1) the mission script
// switches on 0.1 s after the start. The cut scene's camera is a child of its root; the driving
// camera is the level controller's; the first checkpoint waits inactive in the level root; the
// bus is held as a checkpoint holds it (drag 5, frozen, kinematic).
class CutSceneStage : public leveltest::LevelFixture {
protected:
    CutSceneStage() {
        storeKeys(1, /*activePlayer=*/1);
        buildScene();
        root = s.cutScenes[0];
        camera = w.createObject("CutSceneCamera", root);
        checkPoint = w.createObject("CheckPoint1", s.levels[0]);
        checkPoint->setActive(false);
        CutScene& c = root->addComponent<CutScene>().get();
        c.cutSceneCamera = camera;
        c.mainCamera = s.rccCam;
        c.checkPoint = checkPoint;
        c.sceneTime = 1;
        cut = c.self<CutScene>();
        Rigidbody& body = s.bus1->addComponent<Rigidbody>().get();
        body.drag = 5;
        body.constraints = FreezeAll;
        body.isKinematic = true;
        busBody = body.self<Rigidbody>();
        watched = {{"cut-scene camera", camera},
                   {"driving camera", s.rccCam},
                   {"checkpoint", checkPoint},
                   {"controls", s.rccCanvas},
                   {"instruction panel", s.instructionPanel},
                   {"cut scene", root}};
    }

    // Starts the level and runs it until the mission script has switched the cut scene on and
    // the cut scene has started; changes are seen from then on.
    void play() {
        frame();
        ASSERT_TRUE(runUntil([this] { return cut->hasStarted(); }, 60));
        start = w.time().gameTime;
        EXPECT_NEAR(levelTime(), 0.1 + kDt, 1e-6) << "the frame after the mission script's 0.1 s";
        EXPECT_TRUE(active(camera));
        EXPECT_FALSE(active(s.rccCam)) << "the driving camera goes off as the shot starts";
        EXPECT_FALSE(active(s.rccCanvas)) << "the mission script hid the controls";
        for (const auto& [name, object] : watched) last.push_back(active(object));
        lastState = faderAnimator().currentState();
        lastKinematic = busBody->isKinematic;
    }

    // Runs frames until `seconds` of game time have passed since the start. The player closes
    // the instruction panel with its button after looking at it for `holdFrames` frames.
    void runShot(double seconds, int holdFrames = 120) {
        for (int guard = 0; guard < 100000 && w.time().gameTime - start < seconds - 1e-9; ++guard) {
            frame();
            observe();
            if (!active(s.instructionPanel)) continue;
            if (panelSince < 0) panelSince = w.time().frame;
            if (w.time().frame - panelSince < holdFrames) continue;
            panelSince = -1;
            closedAtFrame = w.time().frame;
            call("closeInstructionPanel");
            observe();
        }
    }

    void observe() {
        const long at = frameOf(w.time().gameTime - start);
        auto note = [&](std::string what) {
            events.push_back({at, std::move(what)});
            eventFrames.push_back(w.time().frame);
        };
        for (std::size_t i = 0; i < watched.size(); ++i) {
            const bool on = active(watched[i].second);
            if (on != last[i]) note(watched[i].first + ((last[i] = on) ? " on" : " off"));
        }
        if (faderAnimator().currentState() != lastState)
            note("fader " + (lastState = faderAnimator().currentState()));
        if (busBody->isKinematic != lastKinematic)
            note((lastKinematic = busBody->isKinematic) ? "bus kinematic on" : "bus kinematic off");
    }

    std::vector<Event> sortedEvents() const {
        std::vector<Event> sorted = events;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    // The real frame in which the nth event of that name was seen.
    std::int64_t frameOfEvent(const std::string& what, std::size_t nth = 0) const {
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i].second == what && nth-- == 0) return eventFrames[i];
        ADD_FAILURE() << "no event " << what;
        return -1;
    }

    Ref<SceneObject> root;
    Ref<SceneObject> camera;
    Ref<SceneObject> checkPoint;
    Ref<CutScene> cut;
    Ref<Rigidbody> busBody;
    double start = 0;
    // The objects whose activity (in the hierarchy) is followed, by the names events give them.
    std::vector<std::pair<std::string, Ref<SceneObject>>> watched;
    std::vector<bool> last;
    std::string lastState;
    bool lastKinematic = true;
    std::vector<Event> events;
    std::vector<std::int64_t> eventFrames;
    std::int64_t panelSince = -1;
    std::int64_t closedAtFrame = -1;
};

// --- Camera motion --------------------------------------------------------------------------

struct MoveCase {
    const char* name;
    bool CutScene::*flag;
    float CutScene::*speed;
    Vec3 worldDirection;  // of that own axis, for a camera turned 90 degrees to the right
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class CameraMoves : public CutSceneStage, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(CameraMoves, AlongItsOwnAxisWithASpeedFallingOneUnitPerSceneTime) {
    const MoveCase& c = GetParam();
    camera->setPosition({1, 2, 3});
    camera->setRotation(Quat::axisAngle({0, 1, 0}, 90));
    (*cut).*(c.flag) = true;
    (*cut).*(c.speed) = 3;
    cut->sceneTime = 4;
    cut->fade = true;

    play();
    expectNear(camera->position(), Vec3{1, 2, 3} + c.worldDirection * (3.0f / 60), 1e-5f,
               "first frame");
    EXPECT_NEAR((*cut).*(c.speed), 3 - 1.0 / 240, 1e-6);

    // The hand-over comes after sceneTime: the speed has fallen by one unit, give or take the
    // one frame's step that the start frame adds.
    const float step = 1.0f / 240;
    while (faderAnimator().currentState() != "Fade_Out" && w.time().gameTime < 10) {
        const Vec3 before = camera->position();
        const float speed = (*cut).*(c.speed);
        frame();
        expectNear(camera->position(), before + c.worldDirection * (speed / 60), 1e-4f,
                   "at " + std::to_string(w.time().gameTime));
        if (HasFailure()) return;
    }
    EXPECT_NEAR(w.time().gameTime - start, 4, 1e-6);
    EXPECT_NEAR((*cut).*(c.speed), 2, step + 1e-4);
    // No target: no turning.
    expectNear(camera->forward(), {1, 0, 0}, 1e-6f, "forward axis");
    expectNear(camera->up(), {0, 1, 0}, 1e-6f, "up axis");
}

INSTANTIATE_TEST_SUITE_P(
    OwnAxes, CameraMoves,
    ::testing::Values(MoveCase{"Forward", &CutScene::forward, &CutScene::forwardValue, {1, 0, 0}},
                      MoveCase{"Back", &CutScene::back, &CutScene::backValue, {-1, 0, 0}},
                      MoveCase{"Left", &CutScene::left, &CutScene::leftValue, {0, 0, 1}},
                      MoveCase{"Right", &CutScene::right, &CutScene::rightValue, {0, 0, -1}}),
    testsupport::RowName());

TEST_F(CutSceneStage, MovesWithoutAFlagDoNotRun) {
    cut->forwardValue = cut->backValue = cut->leftValue = cut->rightValue = 3;
    play();
    runShot(0.5);
    EXPECT_EQ(camera->position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(cut->forwardValue, 3);
    EXPECT_EQ(cut->rightValue, 3);
}

TEST_F(CutSceneStage, ASpeedIsNotClampedAndStopsFallingAtOrBelowZero) {
    cut->forward = true;
    cut->forwardValue = 0.01f;  // less than one frame's fall of 1/60
    play();
    const float below = 0.01f - 1.0f / 60;
    EXPECT_NEAR(cut->forwardValue, below, 1e-6);
    const float z = camera->position().z;
    runShot(1.5);
    EXPECT_FLOAT_EQ(cut->forwardValue, below);
    // The camera creeps backwards at that small negative speed for the 1.5 s after the first frame.
    EXPECT_NEAR(camera->position().z - z, below * 1.5f, 1e-5);
}

TEST_F(CutSceneStage, KeepsTheTargetInViewWithWorldUpUntilTheTargetIsDestroyed) {
    Ref<SceneObject> school = w.createObject("School");
    school->setPosition({0, 0, 20});
    cut->target = school;
    cut->right = true;
    cut->rightValue = 3;
    cut->sceneTime = 10;
    play();
    for (int i = 0; i < 30; ++i) {
        const Vec3 from = camera->position();
        frame();
        // Aimed before this frame's move, with the world's up as up: no roll.
        expectNear(camera->forward(), (school->position() - from).normalized(), 1e-4f, "aim");
        EXPECT_NEAR(camera->right().y, 0, 1e-5);
        EXPECT_GT(camera->up().y, 0);
    }
    const Quat turned = camera->rotation();
    EXPECT_GT(std::abs(turned.y), 0.01f) << "moving sideways has turned the camera";

    destroy(school);  // takes effect at the end of the next frame
    frame();
    const Quat aimed = camera->rotation();
    for (int i = 0; i < 30; ++i) {
        const Vec3 from = camera->position();
        const float speed = cut->rightValue;
        frame();
        EXPECT_EQ(camera->rotation(), aimed) << "no more turning";
        expectNear(camera->position(), from + aimed.right() * (speed / 60), 1e-5f,
                   "still moving right");
    }
    EXPECT_EQ(errorCount(), 0) << "the target is optional";
}

TEST_F(CutSceneStage, StoppedTimeHoldsTheCameraAndTheHandOver) {
    cut->forward = true;
    cut->forwardValue = 3;
    cut->fade = true;
    play();
    runShot(0.5);
    w.setTimeScale(0);
    const Vec3 held = camera->position();
    for (int i = 0; i < 300; ++i) frame();
    EXPECT_EQ(camera->position(), held);
    EXPECT_NE(faderAnimator().currentState(), "Fade_Out");
    w.setTimeScale(1);
    runShot(4);
    EXPECT_EQ(sortedEvents(), (std::vector<Event>{{60, "fader Fade_Out"},
                                                  {180, "checkpoint on"},
                                                  {180, "cut-scene camera off"},
                                                  {180, "fader Fade_In"}}));
}

// --- Hand-over ------------------------------------------------------------------------------

struct Flags {
    bool fade = false, instruction = false, pickPassenger = false, dropPassenger = false;
};

struct BranchCase {
    const char* name;
    Flags flags;
    std::vector<Event> events;  // in frames of 1/60 s of game time after the start; sceneTime 1
    std::vector<std::string> activeAfter;  // of the followed objects
    bool busFreed;  // drag 0.05, no constraints, not kinematic; else still held by the checkpoint
};
void PrintTo(const BranchCase& c, std::ostream* os) { *os << c.name; }

class HandOver : public CutSceneStage, public ::testing::WithParamInterface<BranchCase> {};

TEST_P(HandOver, RunsTheSelectedBranchesInOrder) {
    const BranchCase& c = GetParam();
    cut->fade = c.flags.fade;
    cut->instruction = c.flags.instruction;
    cut->pickPassenger = c.flags.pickPassenger;
    cut->dropPassenger = c.flags.dropPassenger;
    cut->forward = true;
    cut->forwardValue = 20;

    play();
    runShot(12);
    std::vector<Event> expected = c.events;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedEvents(), expected);
    EXPECT_EQ(w.timeScale(), 1);
    EXPECT_EQ(errorCount(), 0) << logText();

    for (const auto& [name, object] : watched) {
        const bool expectOn =
            std::find(c.activeAfter.begin(), c.activeAfter.end(), name) != c.activeAfter.end();
        EXPECT_EQ(active(object), expectOn) << name << " at the end";
    }
    EXPECT_FLOAT_EQ(busBody->drag, c.busFreed ? 0.05f : 5.0f);
    EXPECT_EQ(busBody->constraints, c.busFreed ? FreezeNone : FreezeAll);
    EXPECT_EQ(busBody->isKinematic, !c.busFreed);

    // The camera moves for as long as the cut scene's own object is active, hand-over or not.
    const Vec3 at = camera->position();
    runShot(12.5);
    EXPECT_EQ(camera->position() != at, active(root));
}

INSTANTIATE_TEST_SUITE_P(
    Branches, HandOver,
    ::testing::Values(
        BranchCase{"NoFlagOnlyWaits", {}, {}, {"cut-scene camera", "cut scene"}, false},
        BranchCase{"Fade",
                   {.fade = true},
                   {{60, "fader Fade_Out"},
                    {180, "cut-scene camera off"},
                    {180, "checkpoint on"},
                    {180, "fader Fade_In"}},
                   {"checkpoint", "cut scene"},
                   false},
        BranchCase{"Instruction",
                   {.instruction = true},
                   {{60, "fader Fade_Out"},
                    {180, "driving camera on"},
                    {180, "checkpoint on"},
                    {180, "fader Fade_In"},
                    {300, "cut-scene camera off"},
                    {300, "instruction panel on"},
                    // The player closes the panel while time stands still.
                    {300, "instruction panel off"},
                    {300, "controls on"}},
                   {"driving camera", "checkpoint", "controls", "cut scene"},
                   false},
        // The cut-scene camera goes off with the cut scene's root, its parent.
        BranchCase{"PickPassenger",
                   {.pickPassenger = true},
                   {{60, "fader Fade_Out"},
                    {180, "driving camera on"},
                    {180, "checkpoint on"},
                    {180, "controls on"},
                    {180, "fader Fade_In"},
                    {360, "bus kinematic off"},
                    {360, "cut scene off"},
                    {360, "cut-scene camera off"}},
                   {"driving camera", "checkpoint", "controls"},
                   true},
        BranchCase{"DropPassenger",
                   {.dropPassenger = true},
                   {{60, "fader Fade_Out"},
                    {180, "driving camera on"},
                    {180, "fader Fade_In"},
                    {300, "cut-scene camera off"}},
                   {"driving camera", "cut scene"},
                   false},
        BranchCase{"InstructionThenPickPassenger",
                   {.instruction = true, .pickPassenger = true},
                   {{60, "fader Fade_Out"},
                    {180, "driving camera on"},
                    {180, "checkpoint on"},
                    {180, "fader Fade_In"},
                    {300, "cut-scene camera off"},
                    {300, "instruction panel on"},
                    {300, "fader Fade_Out"},
                    {300, "instruction panel off"},
                    {300, "controls on"},
                    {420, "fader Fade_In"},
                    {600, "bus kinematic off"},
                    {600, "cut scene off"}},
                   {"driving camera", "checkpoint", "controls"},
                   true},
        // Both passenger branches: the drop-off runs in full after the pick-up, and the cut scene
        // switches itself off only then, with the screen cleared.
        BranchCase{"PickThenDropPassenger",
                   {.pickPassenger = true, .dropPassenger = true},
                   {{60, "fader Fade_Out"},
                    {180, "driving camera on"},
                    {180, "checkpoint on"},
                    {180, "controls on"},
                    {180, "fader Fade_In"},
                    {360, "bus kinematic off"},
                    {360, "fader Fade_Out"},
                    {480, "fader Fade_In"},
                    {600, "cut-scene camera off"},
                    {600, "cut scene off"}},
                   {"driving camera", "checkpoint", "controls"},
                   true}),
    testsupport::RowName());

TEST_F(CutSceneStage, PickUpAfterTheInstructionFadesAtOnceButWaitsForThePanelToClose) {
    cut->instruction = true;
    cut->pickPassenger = true;
    play();
    runShot(12, /*holdFrames=*/600);
    const std::int64_t opened = frameOfEvent("instruction panel on");
    EXPECT_EQ(frameOfEvent("fader Fade_Out", 1), opened)
        << "the pick-up's fade-out starts with the panel";
    EXPECT_EQ(closedAtFrame, opened + 600);
    // Nothing happens while the panel is up; the pick-up's 2 s run from the close.
    EXPECT_EQ(frameOfEvent("controls on"), closedAtFrame);
    EXPECT_EQ(frameOfEvent("fader Fade_In", 1), closedAtFrame + 120);
    EXPECT_EQ(frameOfEvent("bus kinematic off"), closedAtFrame + 300);
}

TEST_F(CutSceneStage, AMissingReferenceEndsTheHandOverAtThatStep) {
    cut->fade = true;
    cut->dropPassenger = true;
    cut->checkPoint = {};
    play();
    runShot(12);
    EXPECT_EQ(sortedEvents(),
              (std::vector<Event>{{60, "fader Fade_Out"}, {180, "cut-scene camera off"}}));
    EXPECT_EQ(log().count("CutScene on 'CutScenes/CutScene1': sequence SceneOff: empty reference "
                          "to a scene object"),
              1);
    EXPECT_EQ(errorCount(), 1);
}

}  // namespace
