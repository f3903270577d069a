/*
 * Shows promotion pictures in rotation and opens the store page of the last one shown. Both
 * methods share the static BannerNo, which started() leaves one past the picture it used.
 */
#include "ads/SuccessBanner.h"

#include "ads/StoreLinks.h"
#include "platform/app/App.h"

int SuccessBanner::BannerNo = 0;

void SuccessBanner::started() {
    // Wrapping waits until the next start: with 3 pictures, BannerNo stays 3 after the last, so
    // BannerLink() still finds index 2.
    if (BannerNo >= BannerSprites.size()) BannerNo = 0;
    BannerImage->sprite = BannerSprites[BannerNo];
    ++BannerNo;
}

void SuccessBanner::BannerLink() {
    const std::string& id = Bannerurl[BannerNo - 1];
    if (std::optional<std::string> page = storePage(id)) {
        engine::app().openUrl(*page);
    } else {
        engine::log().warning(describe() + ": BannerLink: Bannerurl[" +
                              std::to_string(BannerNo - 1) + "]: " + notAPackageId(id));
    }
}

void SuccessBanner::reflect(engine::TypeBuilder<SuccessBanner>& t) {
    t.field("BannerImage", &SuccessBanner::BannerImage)
        .field("BannerSprites", &SuccessBanner::BannerSprites)
        .field("Bannerurl", &SuccessBanner::Bannerurl)
        .property("BannerNo", &SuccessBanner::bannerNo, &SuccessBanner::setBannerNo)
        .op("BannerLink", &SuccessBanner::BannerLink);
}
