// The legacy clip player as the fuel gauge uses it: "FuelPopAnimation" pulsing while the bus
// drives, stopped at the station, and "FuelPopCenter" popping the gauge to the centre of the
// screen (position and scale together) and holding it there.

#include <gtest/gtest.h>

#include "platform/EngineTypes.h"
#include "platform/anim/Animation.h"
#include "platform/core/Engine.h"
#include "platform/ui/CanvasGroup.h"
#include "support/EngineTest.h"
#include "support/Frames.h"

using namespace engine;

namespace {

using testsupport::kFrame;

// Checks a clip player that keeps its clips as parallel lists: one index is one track, and tracks
// with the same name form one clip. The fixture builds a gauge object with three clips and keeps
// references to the object and its player. The tests start and stop clips by name, run the world
// for a number of frames, then read back the position, scale or alpha that the clips have written.
// Clip time follows game time, and 60 frames make one second.
class AnimationTest : public testsupport::EngineTest {
protected:
    AnimationTest() {
        gauge = w.createObject("FuelBar");
        Animation& a = gauge->addComponent<Animation>().get();
        // "FuelPopCenter" stands twice because it has two tracks: index 1 moves the position and
        // index 2 the scale. The lists below must keep this order, since a track finds its kind,
        // length, from and to at its own index.
        a.clips = {"FuelPopAnimation", "FuelPopCenter", "FuelPopCenter", "Blink"};
        a.kinds = {"scale", "position", "scale", "alpha"};
        a.lengths = {0.5f, 0.25f, 0.25f, 1};
        a.loops = {true, false, false};  // shorter than the clips: Blink does not loop
        // Alpha tracks use the same vectors as the others, with the value in the first component:
        // Blink goes from 1 to 0.
        a.from = {{1, 1, 1}, {300, -200, 0}, {1, 1, 1}, {1, 0, 0}};
        a.to = {{1.2f, 1.2f, 1}, {0, 0, 0}, {1.5f, 1.5f, 1}, {0, 0, 0}};
        anim = a.self<Animation>();
    }

    void frames(int n) { testsupport::runFrames(w, n); }
    float scale() const { return gauge->localScale().x; }

    Ref<SceneObject> gauge;
    Ref<Animation> anim;
};

TEST_F(AnimationTest, ALoopingClipGoesThereAndBackWithoutEnd) {
    anim->Play("FuelPopAnimation");
    EXPECT_EQ(scale(), 1);
    struct Mark {
        int frame;
        float scale;
    };
    // 0.5 s up to 1.2, 0.5 s back down, again and again.
    const Mark marks[] = {{15, 1.1f}, {30, 1.2f}, {45, 1.1f},      {60, 1.0f},
                          {75, 1.1f}, {90, 1.2f}, {600 * 60, 1.0f}};
    // Marks count frames from Play, so each pass runs just the difference. The last mark is 36000
    // frames, 600 s or 600 full cycles of 1 s, which must bring the scale back to 1 without drift.
    int at = 0;
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.frame);
        frames(m.frame - at);
        at = m.frame;
        EXPECT_NEAR(scale(), m.scale, 1e-3);
        EXPECT_TRUE(anim->IsPlaying("FuelPopAnimation"));
    }
}

TEST_F(AnimationTest, AClipOfSeveralTracksPlaysThemTogetherAndHoldsItsEnd) {
    anim->Play("FuelPopCenter");
    // Play writes the first values at once; no frame has run yet.
    EXPECT_EQ(gauge->localPosition(), (Vec3{300, -200, 0}));
    frames(7);
    EXPECT_TRUE(anim->IsPlaying("FuelPopCenter"));
    EXPECT_LT(scale(), 1.5f);
    frames(8);  // 15 frames: 0.25 s
    EXPECT_EQ(gauge->localPosition(), (Vec3{0, 0, 0}));
    // Compared exactly, because a clip that ends must land on its last value and not merely near
    // it.
    EXPECT_EQ(scale(), 1.5f);
    EXPECT_FALSE(anim->IsPlaying("FuelPopCenter")) << "a clip that does not loop ends";
    frames(60);
    EXPECT_EQ(scale(), 1.5f);
    EXPECT_EQ(gauge->localPosition(), (Vec3{0, 0, 0}));
}

TEST_F(AnimationTest, PlayingAClipStopsTheClipsDrivingTheSameProperty) {
    // The alpha track needs a canvas group on the same object to drive.
    Ref<CanvasGroup> group = gauge->addComponent<CanvasGroup>();
    anim->Play("FuelPopAnimation");
    anim->Play("Blink");
    frames(20);
    anim->Play("FuelPopCenter");
    EXPECT_FALSE(anim->IsPlaying("FuelPopAnimation")) << "both drive the scale";
    EXPECT_TRUE(anim->IsPlaying("Blink")) << "the alpha is another property";
    frames(15);
    EXPECT_EQ(scale(), 1.5f);
    // Blink ran through both stretches, 20 + 15 = 35 of its 60 frames, so about 0.417 is left. Had
    // the second Play stopped or restarted it, the alpha would differ.
    EXPECT_NEAR(group->alpha, 1 - 35 / 60.0f, 1e-4);
}

TEST_F(AnimationTest, StopHoldsWhereTheClipWas) {
    anim->Play("FuelPopAnimation");
    frames(15);
    anim->Stop("FuelPopAnimation");
    EXPECT_FALSE(anim->IsPlaying("FuelPopAnimation"));
    // Stop rewinds the clip's time to 0 but leaves the scale where the clip had brought it.
    EXPECT_EQ(anim->clipTime("FuelPopAnimation"), 0);
    const float held = scale();
    EXPECT_NEAR(held, 1.1f, 1e-3);
    frames(30);
    EXPECT_EQ(scale(), held);
    anim->Stop("FuelPopAnimation");  // stopping a stopped clip is harmless
    // Unlike Play, Stop logs no error for a name it does not know.
    anim->Stop("NoSuchClip");
    EXPECT_EQ(log().errorCount(), 0);
}

TEST_F(AnimationTest, ClipsStandStillWhileTimeStandsStill) {
    anim->Play("FuelPopCenter");
    frames(5);
    const Vec3 p = gauge->localPosition();
    setTimeScale(0);
    frames(300);
    EXPECT_EQ(gauge->localPosition(), p);
    EXPECT_TRUE(anim->IsPlaying("FuelPopCenter"));
    // The clip's own time stays at 5 frames, about 0.083 s, so the 10 frames run after the time
    // scale returns to 1 complete its 15.
    EXPECT_NEAR(anim->clipTime("FuelPopCenter"), 5 * kFrame, 1e-5);
    setTimeScale(1);
    frames(10);
    EXPECT_EQ(gauge->localPosition(), (Vec3{0, 0, 0}));
}

TEST_F(AnimationTest, TheDefaultClipPlaysWhenTheComponentStarts) {
    // Set before the first frame, because the component starts, and reads this name, during that
    // frame.
    anim->defaultClip = "FuelPopAnimation";
    EXPECT_FALSE(anim->IsPlaying("FuelPopAnimation"));
    frames(1);
    EXPECT_TRUE(anim->IsPlaying("FuelPopAnimation"));
}

TEST_F(AnimationTest, AnUnknownOrIncompleteClipIsLoggedAndChangesNothing) {
    struct Row {
        const char* name;
        // Damages the component's lists just before the clip is asked for; the first row needs no
        // damage.
        std::function<void(Animation&)> spoil;
        const char* clip;
        const char* logged;
    };
    const Row rows[] = {
        {"unknown clip", [](Animation&) {}, "FuelPop",
         "Animation on 'FuelBar': no clip 'FuelPop' to play"},
        {"length missing", [](Animation& a) { a.lengths.resize(3); }, "Blink",
         "Animation on 'FuelBar': clip 'Blink' lacks its kind, length, from or to"},
        {"unknown property", [](Animation& a) { a.kinds[2] = "colour"; }, "FuelPopCenter",
         "Animation on 'FuelBar': clip 'FuelPopCenter' animates 'colour', not position, scale or "
         "alpha"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The rows share one component, so the lists a row may spoil are kept here and put back at
        // its end.
        const CheckedArray<float> lengths = anim->lengths;
        const CheckedArray<std::string> kinds = anim->kinds;
        // Without this, a message from an earlier row could satisfy the check.
        log().clear();
        anim->Play("FuelPopAnimation");
        frames(15);
        r.spoil(anim.get());
        anim->Play(r.clip);
        EXPECT_TRUE(log().contains(r.logged));
        EXPECT_FALSE(anim->IsPlaying(r.clip));
        EXPECT_TRUE(anim->IsPlaying("FuelPopAnimation")) << "what played goes on";
        // In the last row just the scale track is bad. Had the sound position track begun, the
        // gauge would already be at (300, -200, 0), so a clip must be checked as a whole before a
        // track writes anything.
        EXPECT_EQ(gauge->localPosition(), (Vec3{})) << "no track of the clip moved anything";
        anim->Stop("FuelPopAnimation");
        anim->lengths = lengths;
        anim->kinds = kinds;
    }
}

}  // namespace
