// The stars a level's time earns, and how a time reads.

#include <gtest/gtest.h>

#include <set>

#include "GameKeys.h"
#include "level/GameManager.h"
#include "level/LevelStars.h"
#include "platform/prefs/PrefStore.h"
#include "support/EngineTest.h"
#include "support/RowName.h"

namespace {

// A failed insert exposes a repeated level; with as many distinct rows as levels and a par found
// for each of 1 to kLevelCount, the table can hold no other level.
TEST(LevelStars, EveryLevelHasOneParAndNoOtherLevelHasAny) {
    std::set<int> levels;
    for (const stars::LevelPar& row : stars::kPars) {
        EXPECT_TRUE(levels.insert(row.level).second) << "level " << row.level << " twice";
        EXPECT_GT(row.parSeconds, 0) << "level " << row.level;
    }
    EXPECT_EQ(levels.size(), static_cast<std::size_t>(GameManager::kLevelCount));
    for (int level = 1; level <= GameManager::kLevelCount; ++level)
        EXPECT_GT(stars::parMs(level), 0) << "level " << level;
    // These sit just outside levels 1 to 10, so the 11 has to move if kLevelCount grows.
    for (int level : {0, -1, 11}) EXPECT_EQ(stars::parMs(level), 0) << level;
}

struct StarCase {
    const char* name;
    int level;
    int ms;
    int stars;
};
// Both limits are inclusive: level 3's par of 50 s gives three stars up to 50000 ms and two up to
// 75000, half as long again. However late, a finish still earns one; zero is left for levels
// without a par.
const StarCase kStarCases[] = {
    {"InstantFinish", 3, 1, 3},
    {"AtThePar", 3, 50000, 3},
    {"JustOverThePar", 3, 50001, 2},
    {"AtHalfAsLongAgain", 3, 75000, 2},
    {"JustOverHalfAsLongAgain", 3, 75001, 1},
    {"AnHourLate", 3, 3600000, 1},
    {"LevelTenByItsOwnPar", 10, 35000, 3},
    {"NoLevelOfTheGame", 0, 1000, 0},
    {"PastTheLastLevel", 11, 1000, 0},
};

class Stars : public ::testing::TestWithParam<StarCase> {};

TEST_P(Stars, ComeFromTheTimeAgainstTheLevelsPar) {
    const StarCase& c = GetParam();
    EXPECT_EQ(stars::forTime(c.level, c.ms), c.stars);
}

INSTANTIATE_TEST_SUITE_P(Times, Stars, ::testing::ValuesIn(kStarCases), testsupport::RowName());

TEST(LevelStars, ReadAsFilledThenHollowStarsAndTimesAsMinutesSecondsAndTenths) {
    EXPECT_EQ(stars::text(0), "☆☆☆");
    EXPECT_EQ(stars::text(2), "★★☆");
    EXPECT_EQ(stars::text(3), "★★★");
    EXPECT_EQ(stars::timeText(0), "0:00.0");
    // Times round to the nearest tenth: 83449 ms is 834.49 tenths and reads 83.4 s, while 59950 is
    // 599.5 and carries into the minute.
    EXPECT_EQ(stars::timeText(83449), "1:23.4");
    EXPECT_EQ(stars::timeText(59950), "1:00.0") << "rounds up into the next minute";
    EXPECT_EQ(stars::timeText(605049), "10:05.0");
    EXPECT_EQ(stars::timeText(-20), "0:00.0") << "no time is less than none";
    EXPECT_EQ(stars::timeText(2147483647), "35791:23.6") << "the largest time does not overflow";
}

class StoredStars : public testsupport::EngineTest {};

TEST_F(StoredStars, FollowTheBestTimeAndAFinishWithNoTimeEarnsOne) {
    engine::setPrefs(nullptr);
    EXPECT_EQ(stars::best(1), 0) << "never finished";
    // The two times pin level 1's par: 64 s within it and 99 s beyond one and a half times it, so
    // at least 64 s and under 66 s.
    engine::prefs().setInt(keys::bestTimeKey(1), 64000);
    EXPECT_EQ(stars::best(1), 3);
    engine::prefs().setInt(keys::bestTimeKey(1), 99000);
    EXPECT_EQ(stars::best(1), 1);
    engine::prefs().setInt(keys::kSavedLevel, 2);  // finished before times were kept
    EXPECT_EQ(stars::best(2), 1);
    // Zero counts as no stored time; taken as an instant finish it would earn three stars.
    engine::prefs().setInt(keys::bestTimeKey(2), 0);  // a damaged time
    EXPECT_EQ(stars::best(2), 1);
    EXPECT_EQ(stars::best(3), 0);
}

}  // namespace
