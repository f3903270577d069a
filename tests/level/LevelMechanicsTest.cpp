// What runs during a level: the fuel gauge of level 4, the checkpoint counter of level 5 and the
// countdown of level 8.

#include "level/LevelFixture.h"
#include "platform/physics/Rigidbody.h"
#include "support/RowName.h"

namespace leveltest {
namespace {

// --- Fuel gauge (level 4) ---------------------------------------------------------------------

TEST_F(LevelFixture, AFullGaugeEmptiesIn625SecondsAndFailsTheLevelOnce) {
    // The gauge drains 0.0016 a second, so a full one lasts 1 / 0.0016 = 625 seconds. The frame
    // limit below adds five seconds of slack, so a late failure is caught by the time check and
    // not by an endless run.
    startLevel(4);
    ASSERT_TRUE(runUntil([&] { return active(s.failPanel); }, static_cast<int>(630 / kFrame)));
    // The image keeps its fill in single precision, so 37 500 small steps land within half a
    // second.
    EXPECT_NEAR(levelTime(), 625, 0.5);
    EXPECT_EQ(fuel(), 0.0f);
    // Fail is 1 from the level's start and becomes 2 once it has failed.
    EXPECT_EQ(gm().Fail, 2);
    EXPECT_EQ(w.timeScale(), 0);
    EXPECT_FALSE(s.fuelBar->activeSelf());
    EXPECT_FALSE(s.rccCanvas->activeSelf());
    ASSERT_EQ(playsOf("fail").size(), 1u);
    EXPECT_EQ(playsOf("fail")[0].source, "GameManager");

    // Back to driving with an empty gauge: no second failure.
    call("closeFailPanel");
    runFor(5);
    EXPECT_FALSE(active(s.failPanel));
    EXPECT_EQ(gm().Fail, 2);
    EXPECT_EQ(playsOf("fail").size(), 1u);
    EXPECT_EQ(errorCount(), 0) << logText();
}

TEST_F(LevelFixture, PauseStopsTheDrain) {
    startLevel(4);
    runFor(100);
    const float before = fuel();
    // 100 seconds take 0.16, which leaves about 0.84; after the second run below about 0.68 is
    // left.
    EXPECT_NEAR(before, 1 - 0.0016 * 100, 1e-3);
    call("pauseGame");
    // Counted in frames because the pause sets the time scale to 0. 600 frames are ten real
    // seconds and would cost 0.016, so the exact comparison below shows that not one step was
    // taken.
    frames(600);
    EXPECT_EQ(fuel(), before);
    call("resumeGame");
    runFor(100);
    EXPECT_NEAR(fuel(), before - 0.0016 * 100, 1e-3);
}

TEST_F(LevelFixture, AFailureSaysWhy) {
    startLevel(4);
    // 0.001 lasts 0.001 / 0.0016 = 0.625 seconds, about 38 frames. This reaches the failure
    // without driving a full gauge empty.
    s.filler->component<engine::Image>().setFillAmount(0.001f);
    ASSERT_TRUE(runUntil([&] { return active(s.failPanel); }, 60 * 60));
    EXPECT_NE(textOf(s.failReason).find("Out of fuel"), std::string::npos);
}

TEST_F(LevelFixture, AWonLevelNeitherDrainsNorFails) {
    startLevel(4);
    runFor(10);
    // The flag is set before the fuel is read, so the value kept below is what ten seconds of
    // driving left, about 0.984.
    gm().levelEnded = true;  // the bus reached the pump
    const float atThePump = fuel();
    call("openSuccessPanel");
    // Longer than the 625 seconds a full gauge lasts. The run is made once with the panel open and
    // once after it closes, as either state could let the drain go on.
    runFor(700);
    EXPECT_EQ(fuel(), atThePump);
    EXPECT_FALSE(active(s.failPanel));
    call("closeSuccessPanel");  // drive on
    runFor(700);
    EXPECT_FALSE(active(s.failPanel));
    EXPECT_EQ(playsOf("fail").size(), 0u);
}

TEST_F(LevelFixture, OnlyLevelFourDrainsFuel) {
    startLevel(3);
    runFor(30);
    // Exact equality works because a gauge that is never written keeps its 1.0; 30 seconds of
    // drain would have taken 0.048.
    EXPECT_EQ(fuel(), 1.0f);
}

TEST_F(LevelFixture, AGaugeRefilledAfterTheFailureDoesNotFailAgain) {
    startLevel(4);
    s.filler->component<engine::Image>().setFillAmount(0.001f);
    ASSERT_TRUE(runUntil([&] { return active(s.failPanel); }, 60 * 60));
    call("closeFailPanel");
    // The small refill runs out again well within the five seconds. The gauge does go back to 0,
    // so the drain still works after a failure and it is the failure that happens once.
    s.filler->component<engine::Image>().setFillAmount(0.001f);
    runFor(5);
    EXPECT_EQ(fuel(), 0.0f);
    EXPECT_EQ(gm().Fail, 2);
    EXPECT_FALSE(active(s.failPanel));
}

// --- Checkpoint counter (level 5) -------------------------------------------------------------

TEST_F(LevelFixture, LevelFiveShowsTheCounterEveryFrame) {
    startLevel(5);
    EXPECT_EQ(textOf(s.checkPointCounterText), "3");
    gm().checkPointCounter -= 1;  // a checkpoint passed
    // The text follows the field when a frame runs, not at the assignment, so each change needs
    // one frame before it is read.
    frame();
    EXPECT_EQ(textOf(s.checkPointCounterText), "2");
    gm().checkPointCounter = 12;
    frame();
    EXPECT_EQ(textOf(s.checkPointCounterText), "12");
}

TEST_F(LevelFixture, OtherLevelsLeaveTheCounterTextAlone) {
    startLevel(6);
    frames(10);
    EXPECT_EQ(textOf(s.checkPointCounterText), "");
}

// --- Countdown (level 8) ----------------------------------------------------------------------

// The drawn countdown text, frame by frame: each distinct text with how long it stayed.
struct Shown {
    std::string text;
    double seconds;
};

TEST_F(LevelFixture, TheCountdownShowsEachSecondThenTimesUpAndFails) {
    startLevel(8);
    // The countdown object comes on 10.1 seconds into the level; 660 frames allow eleven.
    ASSERT_TRUE(runUntil([&] { return s.timer->activeSelf(); }, 11 * 60));
    std::vector<Shown> shown;
    for (int i = 0; i < 10 * 60 && !active(s.failPanel); ++i) {
        frame();
        const std::string t = textOf(s.countdownText);
        // A new entry starts when the text differs from the last one. A number that came back
        // later would add an entry of its own, so the size check below also catches repeats and a
        // wrong order.
        if (shown.empty() || shown.back().text != t) shown.push_back({t, 0});
        shown.back().seconds += kFrame;
    }
    ASSERT_TRUE(active(s.failPanel));
    const std::vector<std::string> want = {"5", "4", "3", "2", "1", "Times Up!"};
    // Must stop the test on a mismatch, as the loops below index shown by the positions of want.
    ASSERT_EQ(shown.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(shown[i].text, want[i]);
    // Each number stands one second (the first also for the frame the countdown started in).
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(shown[i].seconds, 1.0, kFrame + 1e-6) << want[i];
    EXPECT_FALSE(s.timer->activeSelf());
    EXPECT_FALSE(s.rccCanvas->activeSelf());
    EXPECT_EQ(w.timeScale(), 0);
    EXPECT_EQ(gm().Fail, 2);
    EXPECT_EQ(playsOf("fail").size(), 1u);
    // A further second of frames with the failure panel up must not play the sound again.
    frames(60);
    EXPECT_EQ(playsOf("fail").size(), 1u);
    EXPECT_EQ(errorCount(), 0) << logText();
}

struct TimerCase {
    const char* name;
    int timeLeft;
    bool won;  // the success panel is up when the countdown starts
    // The outcome after the single frame in which the countdown starts, not after some seconds.
    bool failsAtOnce;
};
void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.name; }

class Countdown : public LevelFixture, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(Countdown, FailsOnlyALevelNotWon) {
    const TimerCase& c = GetParam();
    startLevel(8);
    s.newBus->addComponent<engine::Rigidbody>();  // driven on after the win
    if (c.won) call("openSuccessPanel");
    // Set before the object is switched on, because the countdown checks its remaining time in its
    // first frame. With 0 or -3 left it fails there, without showing a number.
    timerScript().timeLeft = c.timeLeft;
    s.timer->setActive(true);
    frame();  // the countdown starts and checks
    EXPECT_EQ(active(s.failPanel), c.failsAtOnce);
    EXPECT_EQ(gm().Fail, c.failsAtOnce ? 2 : 1);
    if (c.failsAtOnce) {
        EXPECT_EQ(textOf(s.countdownText), "Times Up!");
    }
    if (c.won) {
        // Eight seconds outlast the five left in the RunsOutAfterTheWin row, so a clock that still
        // ran would have reached zero.
        runFor(8);
        EXPECT_FALSE(active(s.failPanel)) << "a won level is never failed";
        EXPECT_TRUE(s.timer->activeSelf());
        EXPECT_EQ(playsOf("fail").size(), 0u);
        EXPECT_EQ(timerScript().timeLeft, c.timeLeft) << "the clock stopped at the win";
        call("closeSuccessPanel");  // drive on
        runFor(8);
        EXPECT_FALSE(active(s.failPanel));
    } else {
        // rfind with position 0 matches at the start alone, so this asks that the reason begins
        // with these words and leaves the rest open.
        EXPECT_EQ(textOf(s.failReason).rfind("Time's up!", 0), 0u);
    }
    EXPECT_EQ(errorCount(), 0) << logText();
}

INSTANTIATE_TEST_SUITE_P(Timer, Countdown,
                         ::testing::Values(TimerCase{"ZeroLeft", 0, false, true},
                                           TimerCase{"NegativeLeft", -3, false, true},
                                           TimerCase{"ZeroLeftButWon", 0, true, false},
                                           TimerCase{"RunsOutAfterTheWin", 5, true, false}),
                         testsupport::RowName());

TEST_F(LevelFixture, PauseFreezesTheCountdown) {
    startLevel(8);
    timerScript().timeLeft = 4;
    s.timer->setActive(true);
    runFor(1.5);
    EXPECT_EQ(textOf(s.countdownText), "3");
    call("pauseGame");
    // 300 frames are five real seconds, more than the three left on the clock.
    frames(300);
    EXPECT_EQ(timerScript().timeLeft, 3);
    EXPECT_EQ(textOf(s.countdownText), "3");
    call("resumeGame");
    // Half of the second from 3 to 2 had passed before the pause, so 0.55 seconds complete it. A
    // second begun afresh on resume would still show 3 here.
    runFor(0.55);
    EXPECT_EQ(textOf(s.countdownText), "2") << "the second in progress goes on where it stopped";
}

TEST_F(LevelFixture, SwitchingTheCountdownOffStopsIt) {
    startLevel(8);
    timerScript().timeLeft = 2;
    s.timer->setActive(true);
    // One whole second passes, from 2 to 1. The five seconds after the switch-off would use up the
    // last one if the count went on.
    runFor(1.2);
    s.timer->setActive(false);  // the destination reached
    runFor(5);
    EXPECT_EQ(timerScript().timeLeft, 1);
    EXPECT_FALSE(active(s.failPanel));
}

}  // namespace
}  // namespace leveltest
