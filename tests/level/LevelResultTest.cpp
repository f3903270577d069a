// What the success panel says about a won level: its time, its best time, its stars lighting one
// after another, what the next star takes; and the final panel's totals.

#include "level/LevelFixture.h"
#include "level/LevelResult.h"
#include "support/RowName.h"

namespace leveltest {
namespace {

const engine::Color kLit{1, 0.8f, 0, 1}, kUnlit{0.5f, 0.5f, 0.5f, 1};

class LevelResultFixture : public LevelFixture {
protected:
    // Level `level` built with a LevelResult on `panel`, its texts and three stars beside it.
    void startWithResult(int level, Ref<SceneObject> LevelScene::*panel) {
        storeKeys(level);
        buildScene();
        Ref<SceneObject> on = s.*panel;
        on->setActive(false);
        result = on->addComponent<LevelResult>();
        auto text = [&](const char* name) {
            return w.createObject(name, on)->addComponent<engine::Text>();
        };
        result->timeText = text("Time");
        result->bestText = text("Best");
        result->nextStarText = text("NextStar");
        result->totalTimeText = text("TotalTime");
        result->totalStarsText = text("TotalStars");
        result->totalCoinsText = text("TotalCoins");
        for (int i = 0; i < 3; ++i)
            result->starImages.push_back(
                w.createObject("Star" + std::to_string(i), on)->addComponent<engine::Image>());
        result->starSound = {"star"};
        result->litStar = kLit;
        result->unlitStar = kUnlit;
        frame();
    }
    int litStars() const {
        int lit = 0;
        for (const Ref<engine::Image>& star : result->starImages) lit += star->color == kLit;
        return lit;
    }
    static std::string shown(const Ref<engine::Text>& t) { return t->textUtf8(); }

    Ref<LevelResult> result;
};

struct ResultCase {
    const char* name;
    int storedBestMs;  // 0: none
    double runSeconds;
    int stars;
    const char* time;
    const char* best;
    const char* nextStar;
};
// Level 3: par 50 s, two stars within 75 s.
const ResultCase kResults[] = {
    {"FirstFinishWithinThePar", 0, 40, 3, "Time 0:40.0", "Best 0:40.0", ""},
    {"SlowerThanTheBest", 30000, 60, 2, "Time 1:00.0", "Best 0:30.0", "★★★ under 0:50.0"},
    {"ANewBestButSlow", 100000, 80, 1, "Time 1:20.0", "New best!", "★★☆ under 1:15.0"},
};

class Result : public LevelResultFixture, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(Result, ShowsTheTimeTheBestTimeAndLightsTheStarsOneAfterAnother) {
    const ResultCase& c = GetParam();
    if (c.storedBestMs > 0) engine::prefs().setInt(keys::bestTimeKey(3), c.storedBestMs);
    startWithResult(3, &LevelScene::successPanel);
    runFor(c.runSeconds - levelTime());
    call("openSuccessPanel");
    frame();
    EXPECT_EQ(shown(result->timeText), c.time);
    EXPECT_EQ(shown(result->bestText), c.best);
    EXPECT_EQ(result->bestText->color == result->newBestColour, std::string(c.best) == "New best!");
    EXPECT_EQ(shown(result->nextStarText), c.nextStar);
    EXPECT_EQ(litStars(), 0) << "the stars light after the panel shows";

    int lastLit = 0;
    for (int i = 0; i < 150; ++i) {  // 2.5 s: time enough for three
        frame();
        const int lit = litStars();
        EXPECT_LE(lit - lastLit, 1) << "one star at a time";
        lastLit = lit;
    }
    EXPECT_EQ(litStars(), c.stars);
    EXPECT_EQ(playsOf("star").size(), static_cast<std::size_t>(c.stars)) << "a chime a star";
    for (const Ref<engine::Image>& star : result->starImages)
        EXPECT_EQ(star->object().localScale().x, 1) << "every star settles at its size";
    EXPECT_EQ(errorCount(), 0) << logText();
}

INSTANTIATE_TEST_SUITE_P(Level3, Result, ::testing::ValuesIn(kResults), testsupport::RowName());

TEST_F(LevelResultFixture, TheFinalPanelSumsUpTheGame) {
    for (int level = 1; level <= 9; ++level)
        engine::prefs().setInt(keys::bestTimeKey(level), level <= 5 ? 20000 : 200000);
    engine::prefs().setInt(keys::kSavedLevel, 9);
    engine::prefs().setInt(keys::kTotalMoney, 2900);
    startWithResult(10, &LevelScene::successPanel2);
    runFor(30 - levelTime());
    gm().openFinalPanel();
    frame();
    EXPECT_TRUE(active(s.successPanel2));
    EXPECT_TRUE(active(s.blackImg));
    // Five levels of 20 s, four of 200 s and level 10's 30 s; three stars each for the five and
    // level 10 (par 35 s), one each for the slow four.
    EXPECT_EQ(shown(result->totalTimeText), "Total time 15:30.0");
    EXPECT_EQ(shown(result->totalStarsText), "★ 22 of 30");
    EXPECT_EQ(shown(result->totalCoinsText), "2900") << "the last level pays nothing";
    EXPECT_EQ(errorCount(), 0) << logText();
}

}  // namespace
}  // namespace leveltest
