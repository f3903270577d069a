// The back key as components see it from a frame loop in which input().beginFrame() precedes
// every World::frame, as the game's loop runs it.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"

using namespace engine;

namespace {

// Notes the frames in which it saw the back key down, and can press it from its own update.
class BackWatcher : public Component {
public:
    std::vector<std::int64_t> downFrames;
    std::set<std::int64_t> pressInFrames;

    void update() override {
        const std::int64_t frame = world().time().frame;
        if (input().backKeyDown()) downFrames.push_back(frame);
        if (pressInFrames.count(frame)) input().pressBackKey();
    }
    static void reflect(TypeBuilder<BackWatcher>&) {}
};

struct PressCase {
    const char* name;
    std::vector<int> pressedBefore;        // frames before whose beginFrame the key goes down
    std::set<std::int64_t> pressedDuring;  // frames during which a component presses it
    std::vector<std::int64_t> expected;
};

const PressCase kPresses[] = {
    {"one press", {3}, {}, {3}},
    {"presses on two frames running", {3, 4}, {}, {3, 4}},
    {"two presses before one frame count once", {5, 5}, {}, {5}},
    {"a press during a frame is down in the next", {}, {2}, {3}},
    {"no press", {}, {}, {}},
};

TEST(InputTest, TheBackKeyIsDownInThePressingFrameOnly) {
    registry().add<BackWatcher>("BackWatcher");
    for (const PressCase& c : kPresses) {
        SCOPED_TRACE(c.name);
        input().reset();
        World w;
        BackWatcher& watcher = w.createObject("MainMenu")->addComponent<BackWatcher>().get();
        watcher.pressInFrames = c.pressedDuring;
        for (int frame = 1; frame <= 8; ++frame) {
            for (int p : c.pressedBefore)
                if (p == frame) input().pressBackKey();
            input().beginFrame();
            w.frame(1.0 / 60);
        }
        EXPECT_EQ(watcher.downFrames, c.expected);
        EXPECT_FALSE(input().backKeyDown());
    }
}

TEST(InputTest, ResetForgetsPressesAndAxes) {
    input().pressBackKey();
    input().setDriving({1, 0, -0.5f});
    input().setPointer({10, 20, 0});
    input().reset();
    input().beginFrame();
    EXPECT_FALSE(input().backKeyDown());
    EXPECT_EQ(input().driving().throttle, 0);
    EXPECT_EQ(input().driving().steer, 0);
    EXPECT_EQ(input().pointer(), (Vec3{}));
}

}  // namespace
