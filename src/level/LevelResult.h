#pragma once
// What a won level earned, on its panel (the success panel, the final panel), written when the
// panel first shows: the level's time, its best time ("New best!" when this run beat the one
// kept before), the stars it earned lighting one after another with a chime, what the next star
// takes, and on the final panel the game's totals (time, stars, coins). Every reference is
// optional, so that each panel carries only what it shows.

#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

class LevelResult : public engine::Component {
public:
    engine::Ref<engine::Text> timeText;
    engine::Ref<engine::Text> bestText;
    engine::Ref<engine::Text> nextStarText;  // empty once every star is earned
    engine::CheckedArray<engine::Ref<engine::Image>> starImages;  // lit in order
    engine::AudioClip starSound;  // one chime a star, on the level controller's source
    engine::Ref<engine::Text> totalTimeText;
    engine::Ref<engine::Text> totalStarsText;
    engine::Ref<engine::Text> totalCoinsText;
    engine::Color litStar{1.0f, 0.78f, 0.1f, 1};
    engine::Color unlitStar{0.75f, 0.78f, 0.8f, 0.7f};
    engine::Color newBestColour{0.15f, 0.68f, 0.38f, 1};  // bestText's when this run beat the best

    void started() override;
    engine::Sequence lightStars();

    static void reflect(engine::TypeBuilder<LevelResult>& t);

private:
    int stars_ = 0;
};
