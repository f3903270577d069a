#pragma once
// One promotion banner on the level's success panel. Each success panel that starts shows the
// next picture of BannerSprites, in turn (0, 1, 2, 0, ...), counted for the whole run; tapping
// it opens the store page of the banner shown last.

#include <string>

#include "platform/core/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"

class SuccessBanner : public engine::Component {
public:
    engine::Ref<engine::Image> BannerImage;              // gets the picture
    engine::CheckedArray<engine::Sprite> BannerSprites;  // at least one
    engine::CheckedArray<std::string> Bannerurl;  // package id of each picture, in the same order
    // Shared by every success banner of the run and never stored: after a banner has been
    // shown, its index plus 1; 0 when the program starts.
    static int BannerNo;

    void started() override;  // shows the next picture
    // Opens the store page of the banner shown last; an index outside Bannerurl (none shown yet
    // in this run) ends the call with a log line, and an entry that is no package id opens
    // nothing and is logged.
    void BannerLink();

    static void reflect(engine::TypeBuilder<SuccessBanner>& t);

private:
    int bannerNo() const { return BannerNo; }
    void setBannerNo(int n) { BannerNo = n; }
};
