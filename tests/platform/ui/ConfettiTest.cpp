// Confetti falls through its rect for a few seconds from when its object shows, the same way
// every time, and starts again when the object shows again.

#include <gtest/gtest.h>

#include "platform/ui/Confetti.h"
#include "support/EngineTest.h"
#include "support/Frames.h"

namespace {

using engine::Confetti;

class ConfettiTest : public testsupport::EngineTest {
protected:
    ConfettiTest() {
        holder = w.createObject("Celebration");
        holder->setActive(false);
        confetti = holder->addComponent<Confetti>();
        confetti->colours.push_back({1, 0, 0, 1});
        confetti->colours.push_back({0, 0, 1, 1});
    }
    void runFor(double seconds) { testsupport::runFor(w, seconds); }
    engine::Ref<engine::SceneObject> holder;
    engine::Ref<Confetti> confetti;
};

TEST_F(ConfettiTest, PiecesSetOffInTurnFallThroughTheRectAndAreGoneAfterTheirTime) {
    runFor(3);  // while hidden nothing counts
    holder->setActive(true);
    w.frame(1.0 / 60);
    EXPECT_LT(confetti->secondsShown(), 0.05);
    const auto early = confetti->pieces(0.2);
    const auto middle = confetti->pieces(2.5);
    EXPECT_LT(early.size(), middle.size()) << "the pieces set off one after another";
    EXPECT_EQ(middle.size(), static_cast<std::size_t>(confetti->count)) << "all falling at once";
    for (const Confetti::Piece& p : middle) {
        EXPECT_GE(p.y, -0.06f);
        EXPECT_LE(p.y, 1.06f);
        EXPECT_GT(p.x, -0.1f);
        EXPECT_LT(p.x, 1.1f);
        EXPECT_GT(p.size, 0);
        EXPECT_TRUE(p.colour == confetti->colours[0] || p.colour == confetti->colours[1]);
    }
    const auto again = confetti->pieces(2.5);
    ASSERT_EQ(again.size(), middle.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].x, middle[i].x) << "the same pieces at the same moment";
        EXPECT_EQ(again[i].angle, middle[i].angle);
    }
    // The slowest piece sets off after the spread and falls for 1.25 falls.
    const double over = confetti->spreadSeconds + confetti->fallSeconds * 1.25 + 0.1;
    EXPECT_TRUE(confetti->pieces(over).empty());
}

TEST_F(ConfettiTest, ShowingTheObjectAgainStartsAgainAndTheGamesTimeDoesNotHoldIt) {
    holder->setActive(true);
    engine::setTimeScale(0);  // counted in real time: a stopped game still celebrates
    runFor(2);
    EXPECT_NEAR(confetti->secondsShown(), 2, 0.05);
    holder->setActive(false);
    runFor(1);
    holder->setActive(true);
    EXPECT_NEAR(confetti->secondsShown(), 0, 0.05);
    engine::setTimeScale(1);
}

}  // namespace
