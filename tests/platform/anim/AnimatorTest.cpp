// The state animator as the game drives it: the fader overlay's "Fade_Out" (clear to opaque
// black) and "Fade_In" (opaque to clear) over the lengths the scene sets, in game time; the
// cut-scene's "FadeOut" trigger; the students' and passengers' bools.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/EngineTypes.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "support/EngineTest.h"
#include "support/Frames.h"

using namespace engine;

namespace {

// Checks a state animator that fades an overlay by driving an alpha over each state's length.
// fader() builds the overlay and stores it in the fixture, so it has to run before
// runUntilAlpha(), which steps the world and reads the stored canvas group. The tests play states
// directly, through triggers, as the default on start or by registered operation name, then
// compare the alpha and state time with the game time that has passed. Others cover the fallback
// to the picture's colour, bad names and the bools.
class AnimatorTest : public testsupport::EngineTest {
protected:
    // The fader overlay: a black picture with a canvas group whose alpha the states drive.
    Animator& fader(float fadeOutLength, float fadeInLength) {
        faderObject = w.createObject("Fader");
        faderObject->addComponent<Image>()->color = {0, 0, 0, 1};
        group = faderObject->addComponent<CanvasGroup>();
        group->alpha = 0;
        Animator& a = faderObject->addComponent<Animator>().get();
        // States, lengths and alphas are parallel lists, matched by index. The -1 pair makes Idle
        // a state that does not touch the alpha.
        a.states = {"Idle", "Fade_Out", "Fade_In", "Dark"};
        a.lengths = {0, fadeOutLength, fadeInLength, 0.5f};
        a.alphaFrom = {-1, 0, 1, 0};
        a.alphaTo = {-1, 1, 0, 1};
        // The trigger "FadeOut" leads to "Dark", not to "Fade_Out", so a test can tell which of
        // the two paths was taken.
        a.triggers = {"FadeOut"};
        a.triggerStates = {"Dark"};
        a.defaultState = "Idle";
        return a;
    }
    // Runs frames until the alpha reaches `target`, recording each frame's alpha; gives up after
    // `limit` frames.
    std::vector<float> runUntilAlpha(float target, double dt, int limit) {
        std::vector<float> seen;
        // The frame that reaches the target is recorded too, so the size of the result is the
        // number of frames the fade took. The limit ends the loop if the target is never met.
        while (static_cast<int>(seen.size()) < limit) {
            w.frame(dt);
            seen.push_back(group->alpha);
            // Exact comparison works because a state that is over holds precisely its last value.
            if (group->alpha == target) break;
        }
        return seen;
    }

    Ref<SceneObject> faderObject;
    Ref<CanvasGroup> group;
};

// One pair of fade lengths, in seconds, with the frame time to play them at; the name labels
// failures.
struct FadeCase {
    const char* name;
    float fadeOut, fadeIn;  // lengths set in the scene
    double dt;              // frame time
};

const FadeCase kFades[] = {
    {"one second each at 60 frames a second", 1, 1, 1.0 / 60},
    {"1.5 s dark, 0.5 s clear at 100 frames a second", 1.5f, 0.5f, 0.01},
    {"2 s dark, 0.3 s clear at 30 frames a second", 2, 0.3f, 1.0 / 30},
    // Frame deltas are floats: 1/165 s is a hair short, and 165 of them still end the second.
    {"1 s dark, 2 s clear on a 165 Hz display", 1, 2, 1.0 / 165},
};

TEST_F(AnimatorTest, FadeOutThenFadeInTakesTheOverlayFromClearToBlackAndBackOverTheSetLengths) {
    for (const FadeCase& c : kFades) {
        SCOPED_TRACE(c.name);
        Animator& a = fader(c.fadeOut, c.fadeIn);
        // The animator starts in this frame and enters its default state, Idle.
        w.frame(c.dt);
        EXPECT_EQ(a.currentState(), "Idle");
        EXPECT_EQ(group->alpha, 0) << "Idle leaves the alpha alone";

        for (const auto& [state, from, to, length] :
             {std::tuple{"Fade_Out", 0.0f, 1.0f, c.fadeOut},
              std::tuple{"Fade_In", 1.0f, 0.0f, c.fadeIn}}) {
            SCOPED_TRACE(state);
            a.play(state);
            EXPECT_EQ(group->alpha, from) << "a state starts at its first value";
            const double start = w.time().gameTime;
            // Rounded, because the quotient of two inexact numbers may fall just under the whole
            // frame count and would be cut one short. For 1.5 s at 0.01 s it gives 150.
            const int frames = static_cast<int>(std::lround(length / c.dt));
            // Five spare frames let a late end show up as a wrong count.
            std::vector<float> seen = runUntilAlpha(to, c.dt, frames + 5);
            // Must be an ASSERT: the loop below indexes seen up to frames and would read past the
            // end of a shorter list.
            ASSERT_EQ(static_cast<int>(seen.size()), frames)
                << "the end comes with the frame at the length";
            EXPECT_NEAR(w.time().gameTime - start, length, 1e-6);
            for (int i = 0; i < frames; ++i) {
                // Linear in game time.
                const float expected =
                    from + (to - from) * static_cast<float>((i + 1) * c.dt / length);
                // seen[0] is taken after one frame, hence i + 1. In the 0.3 s fade-in at 30 frames
                // a second, the third value is 1 - 0.1 / 0.3, about 0.667.
                EXPECT_NEAR(seen[i], expected, 1e-4) << "frame " << i + 1;
            }
            // Over, the state holds its last value.
            for (int i = 0; i < 10; ++i) w.frame(c.dt);
            EXPECT_EQ(group->alpha, to);
            EXPECT_EQ(a.normalizedTime(), 1);
            EXPECT_EQ(a.currentState(), state);
        }
        // The next case builds its own fader, so this one is removed and a frame run before that.
        engine::destroy(faderObject);
        w.frame(c.dt);
    }
}

TEST_F(AnimatorTest, AFadeStandsStillWhileTimeStandsStill) {
    Animator& a = fader(1, 1);
    // Played before any frame has run; the default state must not replace it when the animator
    // starts.
    a.play("Fade_Out");
    testsupport::runFrames(w, 30);
    const float halfway = group->alpha;
    EXPECT_NEAR(halfway, 0.5f, 1e-4);

    setTimeScale(0);  // the pause menu
    testsupport::runFrames(w, 600);
    EXPECT_EQ(group->alpha, halfway);
    EXPECT_NEAR(a.stateTime(), 0.5f, 1e-4);

    setTimeScale(1);
    // 30 + 29 = 59 of 60 frames, so the alpha is still about 0.983. The next frame ends the fade,
    // which shows that the paused frames counted for nothing.
    testsupport::runFrames(w, 29);
    EXPECT_LT(group->alpha, 1);
    w.frame(testsupport::kFrame);
    EXPECT_EQ(group->alpha, 1) << "the rest of the fade takes the rest of its length";
}

TEST_F(AnimatorTest, WithoutACanvasGroupTheStatesDriveThePictureColour) {
    Ref<SceneObject> o = w.createObject("BlackImg");
    Image& image = o->addComponent<Image>().get();
    // Starts clear, and with no canvas group on the object the state writes this colour's alpha,
    // leaving the red channel as it was.
    image.color = {0, 0, 0, 0};
    Animator& a = o->addComponent<Animator>().get();
    a.states = {"Fade_Out"};
    a.lengths = {0.5f};
    a.alphaFrom = {0};
    a.alphaTo = {1};
    a.play("Fade_Out");
    testsupport::runFrames(w, 15);
    EXPECT_NEAR(image.color.a, 0.5f, 1e-4);
    EXPECT_EQ(image.color.r, 0);
    testsupport::runFrames(w, 15);
    EXPECT_EQ(image.color.a, 1);
}

TEST_F(AnimatorTest, TheDefaultStatePlaysOnStartUnlessAStateWasPlayedBefore) {
    Animator& a = fader(1, 1);
    // Changed after fader() but before the first frame, which is when the default is read.
    a.defaultState = "Fade_In";
    w.frame(testsupport::kFrame);
    EXPECT_EQ(a.currentState(), "Fade_In");

    Ref<SceneObject> other = w.createObject("Other");
    Ref<Animator> b = other->addComponent<Animator>();
    b->states = {"Idle", "Fade_Out"};
    b->defaultState = "Idle";
    // Playing before the start must win: b's first frame comes afterwards and would otherwise put
    // it in Idle.
    b->play("Fade_Out");  // by a component that started first
    w.frame(testsupport::kFrame);
    EXPECT_EQ(b->currentState(), "Fade_Out");
}

TEST_F(AnimatorTest, TheFadeOutTriggerPlaysItsStateFromTheStart) {
    Animator& a = fader(1, 1);
    w.frame(testsupport::kFrame);
    a.setTrigger("FadeOut");
    EXPECT_EQ(a.currentState(), "Dark");
    // The trigger still reads as set although its state is already playing.
    EXPECT_TRUE(a.hasTrigger("FadeOut"));
    testsupport::runFrames(w, 15);
    // Dark lasts 0.5 s, so 15 frames are half of it.
    EXPECT_NEAR(group->alpha, 0.5f, 1e-4);
    a.setTrigger("FadeOut");
    EXPECT_EQ(a.stateTime(), 0) << "a trigger set again restarts the state";
    // The restart writes the first alpha at once, without waiting for a frame.
    EXPECT_EQ(group->alpha, 0);
    EXPECT_EQ(log().errorCount(), 0);
}

TEST_F(AnimatorTest, AnUnknownStateOrTriggerIsLoggedAndTheCurrentStateGoesOn) {
    Animator& a = fader(1, 1);
    a.play("Fade_Out");
    testsupport::runFrames(w, 30);

    a.play("Fade_Up");
    EXPECT_TRUE(log().contains("Animator on 'Fader': no state 'Fade_Up' to play"));
    a.setTrigger("Flash");
    EXPECT_TRUE(log().contains("Animator on 'Fader': trigger 'Flash' plays no state"));
    EXPECT_FALSE(a.hasTrigger("FadeOut"));
    // A trigger with no state is reported as an error but remembered as set all the same.
    EXPECT_TRUE(a.hasTrigger("Flash"));

    EXPECT_EQ(a.currentState(), "Fade_Out");
    testsupport::runFrames(w, 30);
    // 30 + 30 frames fill the 1 s fade, so neither bad call stopped or restarted it.
    EXPECT_EQ(group->alpha, 1);
}

TEST_F(AnimatorTest, BoolsAreKeptPerNameAndReadFalseUntilSet) {
    Ref<SceneObject> student = w.createObject("Student");
    Animator& walker = student->addComponent<Animator>().get();
    Ref<SceneObject> person = w.createObject("Person");
    Animator& carrier = person->addComponent<Animator>().get();
    // Asking for a name that was never set gives false; bools need no declaring beforehand.
    EXPECT_FALSE(walker.getBool("walk"));

    walker.setBool("walk", true);
    carrier.setBool("tray", true);
    EXPECT_TRUE(walker.getBool("walk"));
    EXPECT_FALSE(walker.getBool("tray")) << "bools belong to one animator";
    EXPECT_TRUE(carrier.getBool("tray"));
    EXPECT_FALSE(carrier.getBool("walk"));
    walker.setBool("walk", false);
    EXPECT_FALSE(walker.getBool("walk"));
}

TEST_F(AnimatorTest, ScenesAndScriptsPlayStatesByName) {
    Animator& a = fader(1, 1);
    const TypeInfo& type = registry().of<Animator>();
    // Registered operations are looked up by their own names, "Play" and "SetTrigger", and take
    // the argument wrapped in a Value. They must have the same effect as calling play() and
    // setTrigger() directly.
    type.findOp("Play")->call(a, Value{std::string("Fade_Out")});
    EXPECT_EQ(a.currentState(), "Fade_Out");
    type.findOp("SetTrigger")->call(a, Value{std::string("FadeOut")});
    EXPECT_EQ(a.currentState(), "Dark");
}

}  // namespace
