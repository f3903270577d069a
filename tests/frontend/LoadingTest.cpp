// The splash's two stages and the loading scene's progress bar.

#include "FrontendFixture.h"
#include "frontend/LoadingBeforeMenu.h"
#include "frontend/LoadingScript.h"
#include "frontend/MenuManager.h"
#include "platform/core/detail/WorldBuild.h"
#include "platform/ui/Image.h"

using namespace engine;

namespace {

// Runs the loading screens on simulated frames of 1/60 second, so waits of many seconds are exact
// and cost little real time. The splash tests step to just before and just after the moment the
// main canvas should appear. The loading scene test records the bar in each frame of a load and
// then checks the whole series. Each screen starts with time stopped and must set the scale back
// to 1 itself.
class SplashTest : public fronttest::FrontendTest {};

TEST_F(SplashTest, MainCanvasAfterNineSecondsWithMenuManagerEnabledAndEighteenWithout) {
    for (bool menuManagerEnabled : {true, false}) {
        SCOPED_TRACE(menuManagerEnabled ? "menu manager enabled in the scene"
                                        : "disabled in the scene");
        setTimeScale(0);  // whatever the previous scene left
        auto mainCanvas = make("MainCanvas");
        mainCanvas->setActive(false);
        auto loadingCanvas = make("LoadingCanvas");
        auto bar = make("Bar", loadingCanvas)->addComponent<Image>();
        bar->setFillAmount(0.7f);
        auto splash = make("Splash");
        {
            // Holds back the created hooks until the block ends, so that both components start
            // with their fields filled and the menu manager's enabled state already decided.
            engine::detail::BuildScope scope(w);
            auto& first = splash->addComponent<LoadingBeforeMenu>().get();
            first.loadingBar = bar;
            auto& second = splash->addComponent<MenuManager>().get();
            second.MainCanvas = mainCanvas;
            second.LoadingCanvas = loadingCanvas;
            second.setEnabled(menuManagerEnabled);
        }
        frames(1);
        EXPECT_EQ(bar->fillAmount(), 0);
        EXPECT_EQ(w.timeScale(), 1);
        // Enabled from the start, the menu manager needs only its own nine seconds; disabled, it
        // waits for the first stage to enable it: 9 + 9 = 18.
        double expected = menuManagerEnabled ? 9 : 18;
        seconds(expected - 0.1);
        EXPECT_FALSE(mainCanvas->activeSelf());
        EXPECT_EQ(prefs().getInt("loading"), 0);
        seconds(0.2);
        EXPECT_TRUE(mainCanvas->activeSelf());
        EXPECT_FALSE(loadingCanvas->activeSelf());
        EXPECT_EQ(prefs().getInt("loading"), 1);
        EXPECT_TRUE(splash->component<MenuManager>().enabled());
        EXPECT_FALSE(splash->component<LoadingBeforeMenu>().enabled());
        destroy(splash);
        destroy(mainCanvas);
        destroy(loadingCanvas);
        prefs().deleteAll();
        frames(1);
    }
}

class LoadingSceneTest : public fronttest::FrontendTest {};

TEST_F(LoadingSceneTest, WaitsTwoSecondsThenFollowsTheLoadAndRemovesItsObject) {
    auto screen = make("LoadingScreen");
    auto filler = make("Filler", screen);
    Image& bar = filler->addComponent<Image>().get();
    bar.setFillAmount(0.25f);
    auto& loader = make("Loader")->addComponent<LoadingScript>().get();
    loader.loadingObj = screen;
    loader.loadingFiller = filler;
    loader.sceneToLoad = "MainScene";
    // The loader must undo this, or its two seconds of waiting would never pass.
    setTimeScale(0);
    frames(1);
    EXPECT_EQ(w.timeScale(), 1);
    seconds(1.9);
    EXPECT_EQ(bar.fillAmount(), 0.25f);  // untouched during the first 2 seconds
    std::vector<float> shown;
    bool completed = false;
    // Gives up after 120 frames, two seconds of game time, so that a load that never completes
    // fails the assertion below.
    for (int i = 0; i < 120 && !completed; ++i) {
        frames(1);
        completed = log().contains("loading is complete");
        if (!completed && filler) shown.push_back(filler->component<Image>().fillAmount());
    }
    ASSERT_TRUE(completed);
    EXPECT_EQ(scene(), "MainScene");
    // A Ref to a destroyed object tests false; the filler goes with its parent screen, hence the
    // check on it in the loop.
    EXPECT_FALSE(screen);
    while (!shown.empty() && shown.front() == 0.25f)
        shown.erase(shown.begin());  // before the load began
    ASSERT_FALSE(shown.empty());
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i], shown[i - 1]);
    // The bar jumps to full at 0.9, so no value from 0.9 up to just under 1 may appear.
    for (float f : shown) EXPECT_TRUE(f < 0.9f || f == 1.0f) << f;
    EXPECT_EQ(shown.back(), 1.0f);  // the last progress before done was 0.9 or more: a full bar
}

TEST(LoadingBar, ShowsTheProgressAndFullFromNineTenths) {
    // 0.89 and 0.9 stand on either side of the jump: the first is shown as it is, the second as 1.
    const std::pair<float, float> cases[] = {{0, 0},    {0.5f, 0.5f}, {0.89f, 0.89f},
                                             {0.9f, 1}, {0.95f, 1},   {1, 1}};
    for (auto [progress, shown] : cases)
        EXPECT_EQ(LoadingScript::barFill(progress), shown) << progress;
}

}  // namespace
