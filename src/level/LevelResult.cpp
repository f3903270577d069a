/*
 * Fills in a result panel once, when it starts, from the time the level controller has just
 * recorded and from the stored best times and coins. The texts are written at once, while the
 * stars begin unlit and a timed sequence lights the earned ones. It relies on the controller
 * having started and having called recordBestTime() before the panel is shown.
 */
#include "level/LevelResult.h"

#include <algorithm>
#include <string>

#include "GameKeys.h"
#include "level/GameManager.h"
#include "level/LevelStars.h"
#include "platform/audio/AudioSource.h"
#include "platform/prefs/PrefStore.h"

using namespace engine;

namespace {
constexpr double kStarInterval = 0.35;  // seconds between two stars lighting
constexpr float kStarPop = 1.3f;        // a star lights this much larger, then settles
constexpr double kPopTime = 0.15;

// Skips a text the panel does not carry, so started() can write the same set for either panel.
void show(const Ref<Text>& text, const std::string& value) {
    if (text) text->setTextUtf8(value);
}
}  // namespace

void LevelResult::reflect(TypeBuilder<LevelResult>& t) {
    t.field("timeText", &LevelResult::timeText).optional()
        .field("bestText", &LevelResult::bestText).optional()
        .field("nextStarText", &LevelResult::nextStarText).optional()
        .field("starImages", &LevelResult::starImages)
        .field("starSound", &LevelResult::starSound)
        .field("totalTimeText", &LevelResult::totalTimeText).optional()
        .field("totalStarsText", &LevelResult::totalStarsText).optional()
        .field("totalCoinsText", &LevelResult::totalCoinsText).optional()
        .field("litStar", &LevelResult::litStar)
        .field("unlitStar", &LevelResult::unlitStar)
        .field("newBestColour", &LevelResult::newBestColour)
        .sequence("lightStars", &LevelResult::lightStars);
}

void LevelResult::started() {
    const GameManager& gm = GameManager::Instance.get();
    const GameManager::LevelTime& time = gm.lastTime();
    stars_ = stars::forTime(gm.lvl, time.ms);
    show(timeText, "Time " + stars::timeText(time.ms));
    show(bestText, time.newBest ? "New best!" : "Best " + stars::timeText(time.bestMs));
    if (bestText && time.newBest) bestText->color = newBestColour;
    // With one star earned, this names two stars and their time limit. With none or with the full
    // number, the line is blanked.
    if (stars_ > 0 && stars_ < stars::kMost)
        show(nextStarText, stars::text(stars_ + 1) + " under " +
                               stars::timeText(stars::limitMs(gm.lvl, stars_ + 1)));
    else
        show(nextStarText, "");

    int timeSum = 0, starSum = 0;
    for (int level = 1; level <= GameManager::kLevelCount; ++level) {
        // A level without a stored time adds 0, and the max keeps a negative stored value from
        // shortening the total.
        timeSum += std::max(prefs().getInt(keys::bestTimeKey(level)), 0);
        starSum += stars::best(level);
    }
    show(totalTimeText, "Total time " + stars::timeText(timeSum));
    show(totalStarsText, "\u2605 " + std::to_string(starSum) + " of " +
                             std::to_string(stars::kMost * GameManager::kLevelCount));
    show(totalCoinsText, std::to_string(prefs().getInt(keys::kTotalMoney)));

    for (const Ref<Image>& star : starImages) star->color = unlitStar;
    // Started last, since the sequence needs stars_ set and the images already unlit.
    startSequence("lightStars");
}

Sequence LevelResult::lightStars() {
    // Stops at the earned stars or the images present, whichever is fewer. Each round takes 0.35 +
    // 0.15 seconds, so stars light at about 0.35, 0.85 and 1.35 seconds.
    for (int i = 0; i < starImages.size() && i < stars_; ++i) {
        co_await seconds(kStarInterval);
        Image& star = starImages[i].get();
        star.color = litStar;
        star.object().setLocalScale({kStarPop, kStarPop, 1});
        GameManager::Instance->audioSource().playOneShot(starSound);
        co_await seconds(kPopTime);
        star.object().setLocalScale({1, 1, 1});
    }
}
