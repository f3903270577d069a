// Saved progress: recording a finished level, and erasing everything.

#include "level/LevelFixture.h"
#include "support/RowName.h"

namespace leveltest {
namespace {

// Runs UpdateLevel over a table of store states, then checks separately what eraseAll leaves
// behind. Each row seeds the preference store, makes one call and reads both keys back. Both tests
// work on the same engine::prefs() store.
struct ProgressCase {
    const char* name;
    const char* key;
    int currentLevel;
    int savedBefore;
    int keyAfter;
    int savedAfter;
};
void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }

class UpdateLevel : public LevelFixture, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(UpdateLevel, WritesTheNextNumberAndRaisesSavedLevelOnly) {
    const ProgressCase& c = GetParam();
    engine::prefs().setInt(keys::kSavedLevel, c.savedBefore);
    // 42 matches no keyAfter in the table, so a call that left the key unwritten would fail.
    engine::prefs().setInt(c.key, 42);
    CLProgress& progress = w.createObject("Progress")->addComponent<CLProgress>().get();
    progress.UpdateLevel(c.key, c.currentLevel);
    EXPECT_EQ(engine::prefs().getInt(c.key), c.keyAfter);
    EXPECT_EQ(engine::prefs().getInt(keys::kSavedLevel), c.savedAfter);
}

// keyAfter is currentLevel + 1, and savedAfter is the larger of that and savedBefore: level 2 with
// 5 saved writes 3 and keeps 5.
INSTANTIATE_TEST_SUITE_P(
    Keys, UpdateLevel,
    ::testing::Values(ProgressCase{"FinishesTheHighestOpenLevel", "Level", 2, 2, 3, 3},
                      ProgressCase{"ReplaysAnEarlierLevel", "Level", 2, 5, 3, 5},
                      ProgressCase{"SameLevelAgain", "Level", 4, 5, 5, 5},
                      ProgressCase{"FirstLevelOnAFreshStore", "Level", 0, 0, 1, 1},
                      ProgressCase{"AnyKeyCounts", "Bonus", 7, 3, 8, 8}),
    testsupport::RowName());

TEST_F(LevelFixture, EraseAllLeavesEveryProgressKeyReadingZeroAndKeepsTheSettings) {
    // The named string keeps the c_str() pointer in the loop's list valid.
    const std::string bestTime = keys::bestTimeKey(10);
    for (const char* key : {keys::kTotalMoney, keys::kActivePlayer, keys::kLevel, keys::kSavedLevel,
                            keys::kFreeMode, keys::kLoading, "Bus2Owned", bestTime.c_str()})
        engine::prefs().setInt(key, 7);
    engine::prefs().setInt(keys::kMusicOn, 0);
    engine::prefs().setInt(keys::kSteerSensitivity, 150);
    keys::eraseAll();
    using Values = std::vector<std::pair<std::string, int>>;
    // Comparing the whole store also catches a leftover key that no single lookup would notice.
    EXPECT_EQ(engine::prefs().all(), (Values{{keys::kMusicOn, 0}, {keys::kSteerSensitivity, 150}}));
    EXPECT_EQ(engine::prefs().getInt(keys::kLevel), 0);
    EXPECT_FALSE(keys::finished(1));
    EXPECT_FALSE(keys::finished(10));
    // The stored 0 must win over the fallback 1; the volume was not written here, so its fallback
    // 100 comes back.
    EXPECT_EQ(keys::setting(keys::kMusicOn, 1), 0);
    EXPECT_EQ(keys::setting(keys::kMusicVolume, 100), 100);
}

}  // namespace
}  // namespace leveltest
