// Cross-promotion: the package-id check, the six promotion buttons, and the success banner's
// rotation and link.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTypes.h"
#include "ads/Promos.h"
#include "ads/StoreLinks.h"
#include "ads/SuccessBanner.h"
#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "support/EngineTest.h"

namespace {

using engine::Ref;
using engine::SceneObject;

// Follows a promotion from the package-id rule up to the page that opens. The tests compare
// addresses built here with the list engine::app() keeps of opened pages, so both the pages and
// their order are checked. Operations run by name under the engine's guard, as a button runs them.
// The banners share SuccessBanner::BannerNo, a static counter that outlives the world of a test,
// so the fixture sets it to 0 each time. A malformed id is expected as a warning in the log, a
// scene that is set up wrongly as an error.
std::string page(std::string_view id) { return "market://details?id=" + std::string(id); }

// Both functions run on each row, so they cannot drift apart: storePage must return an address
// exactly where isPackageId says yes, and nullopt elsewhere.
TEST(PackageIds, OnlyReverseDomainIdsMakeAStorePage) {
    struct Case {
        const char* id;
        bool valid;
    };
    // The rows fix the rule at its edges: at least two parts, no empty part, so no dot at either
    // end or doubled. 'a.b' is the shortest id here that passes. A part may not start with a
    // digit, nor the first with an underscore. Characters such as '&', '/' and '?' must fail
    // because the id goes into the address as it is, where '&id=other.app' would add a second id.
    // The bytes c3 a4 are a UTF-8 letter outside ASCII, which is refused too.
    const Case cases[] = {
        {"com.example.promo.a", true},
        {"com.Studio_2.Bus", true},
        {"a.b", true},
        {"", false},
        {"com", false},
        {".com.example", false},
        {"com..example", false},
        {"com.example.", false},
        {"com.1example", false},
        {"_com.example", false},
        {"com.exam ple", false},
        {"com.example&id=other.app", false},
        {"com.example/evil", false},
        {"com.example?x", false},
        {"com.ex\xc3\xa4mple", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(isPackageId(c.id), c.valid);
        // The first arm is wrapped in an optional because a plain string and nullopt have no
        // common type for the conditional operator.
        EXPECT_EQ(storePage(c.id), c.valid ? std::optional<std::string>(page(c.id)) : std::nullopt);
    }
}

class Promotion : public testsupport::EngineTest {
protected:
    Promotion() {
        game::registerAllTypes();
        engine::app().reset();
        SuccessBanner::BannerNo = 0;  // as when the program starts
    }
    // The log's warnings (the URL service logs every page it opens, as information).
    static std::vector<std::string> warnings() {
        std::vector<std::string> out;
        for (const engine::LogLine& l : engine::log().lines())
            if (l.level == engine::LogLevel::Warning) out.push_back(l.text);
        return out;
    }

    // Calls an operation by name as a button does, with the engine's guard around it.
    void call(engine::Component& c, const char* op) {
        // An unknown name gives null, which the lambda below would dereference. The assertion
        // leaves only this helper; the calling test runs on, marked as failed.
        const engine::OpInfo* info = c.type().findOp(op);
        ASSERT_NE(info, nullptr) << op;
        w.guarded(c, op, [&] { info->call(c, {}); });
    }
    // A success panel's banner, started by one frame.
    SuccessBanner& banner(std::vector<std::string> sprites, std::vector<std::string> urls) {
        // Each call adds one more panel and leaves the earlier ones in the world, which is how the
        // tests get several banners in one run.
        const Ref<SceneObject> o = w.createObject("SuccessPanel");
        image = o->addComponent<engine::Image>();
        // A name that no test uses as a banner picture, so an image the banner never touched can
        // be told from one it set.
        image->sprite = {"placeholder"};
        SuccessBanner& b = o->addComponent<SuccessBanner>().get();
        b.BannerImage = image;
        for (std::string& s : sprites) b.BannerSprites.push_back({std::move(s)});
        for (std::string& u : urls) b.Bannerurl.push_back(std::move(u));
        // The picture is chosen when the component starts, in this frame, so the image and both
        // lists have to be filled before it.
        w.frame(1.0 / 60);
        return b;
    }

    // Belongs to the panel made last: banner() replaces it on each call.
    Ref<engine::Image> image;
};

TEST_F(Promotion, EachPromotionButtonOpensItsAppsStorePage) {
    Promos& p = w.createObject("Promos")->addComponent<Promos>().get();
    w.frame(1.0 / 60);
    const std::vector<std::pair<const char*, std::string_view>> buttons = {
        {"OpenPromoA", Promos::PROMO_A_BUNDLE_ID}, {"OpenPromoB", Promos::PROMO_B_BUNDLE_ID},
        {"OpenPromoC", Promos::PROMO_C_BUNDLE_ID}, {"OpenPromoD", Promos::PROMO_D_BUNDLE_ID},
        {"OpenPromoE", Promos::PROMO_E_BUNDLE_ID}, {"OpenPromoF", Promos::PROMO_F_BUNDLE_ID},
    };
    for (const auto& [op, id] : buttons) {
        SCOPED_TRACE(op);
        // Empties the list of opened pages, so the comparison below sees the page of this button
        // alone.
        engine::app().reset();
        call(p, op);
        EXPECT_EQ(engine::app().openedUrls(), std::vector<std::string>{page(id)});
    }
    EXPECT_TRUE(warnings().empty()) << "the build's ids are package ids";
    EXPECT_EQ(engine::log().errorCount(), 0);
}

TEST_F(Promotion, AMalformedPromotionIdIsReportedOnceAndNeverOpened) {
    // Built directly, since Promos has its ids as constants and offers no way to pass in bad ones.
    // Entries B and E are malformed, the latter by being empty.
    const PromoLinks links({"com.example.a", "com.example.b&id=other", "com.example.c",
                            "com.example.d", "", "com.example.f"},
                           {"A", "B", "C", "D", "E", "F"});
    // Both warnings are there before any link is opened, so the ids are checked on construction.
    ASSERT_EQ(warnings().size(), 2u);
    EXPECT_EQ(engine::log().count("Promos: B: 'com.example.b&id=other' is not a package id"), 1);
    EXPECT_EQ(engine::log().count("Promos: E: '' is not a package id"), 1);
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < PromoLinks::kCount; ++i) links.open(i);
    const std::vector<std::string> once = {page("com.example.a"), page("com.example.c"),
                                           page("com.example.d"), page("com.example.f")};
    std::vector<std::string> want;
    // Four good ids in three rounds make twelve pages, in button order, with B and E left out
    // without shifting the others.
    for (int round = 0; round < 3; ++round) want.insert(want.end(), once.begin(), once.end());
    EXPECT_EQ(engine::app().openedUrls(), want);
    EXPECT_EQ(warnings().size(), 2u) << "the buttons add no warnings";
}

TEST_F(Promotion, SuccessBannersTakeThePicturesInTurnForTheWholeRun) {
    const std::vector<std::string> sprites = {"promo0", "promo1", "promo2"};
    const std::vector<std::string> urls = {"com.example.zero", "com.example.one",
                                           "com.example.two"};
    // Five panels over three pictures: indexes 0, 1, 2, then round again to 0, 1.
    for (const char* want : {"promo0", "promo1", "promo2", "promo0", "promo1"}) {
        SCOPED_TRACE(want);
        banner(sprites, urls);
        EXPECT_EQ(image->sprite.name, want);
    }
    // The counter names the picture that comes next: the fifth banner showed index 1, so it stands
    // at 2.
    EXPECT_EQ(SuccessBanner::BannerNo, 2);
    EXPECT_EQ(engine::log().errorCount(), 0);
}

TEST_F(Promotion, TheLinkOpensTheBannerShownLastWhicheverBannerIsTapped) {
    const std::vector<std::string> urls = {"com.example.zero", "com.example.one"};
    SuccessBanner& first = banner({"promo0", "promo1"}, urls);
    call(first, "BannerLink");
    SuccessBanner& second = banner({"promo0", "promo1"}, urls);
    EXPECT_EQ(image->sprite.name, "promo1");
    // The first panel opened entry 0 a moment ago. Now that the second panel has shown picture 1,
    // the same tap opens entry 1, because the position is shared by the banners and not kept in
    // each.
    call(first, "BannerLink");
    call(second, "BannerLink");
    const std::vector<std::string> want = {page("com.example.zero"), page("com.example.one"),
                                           page("com.example.one")};
    EXPECT_EQ(engine::app().openedUrls(), want);
}

TEST_F(Promotion, NoPicturesResetTheCounterAndLeaveTheImage) {
    // Starts away from 0, or the reset could not be told from a counter left alone.
    SuccessBanner::BannerNo = 2;
    banner({}, {"com.example.zero"});
    EXPECT_EQ(SuccessBanner::BannerNo, 0);
    EXPECT_EQ(image->sprite.name, "placeholder");
    EXPECT_EQ(engine::log().errorCount(), 1) << "an empty picture list is a scene error";
}

TEST_F(Promotion, TheLinkOpensNothingBeforeAnyBannerHasBeenShown) {
    // Made by hand because banner() would run the frame that starts it and shows a picture.
    SuccessBanner& b = w.createObject("SuccessPanel")->addComponent<SuccessBanner>().get();
    b.Bannerurl.push_back("com.example.zero");
    call(b, "BannerLink");  // not started: no picture shown in this run
    EXPECT_TRUE(engine::app().openedUrls().empty());
    EXPECT_EQ(engine::log().errorCount(), 1);
}

TEST_F(Promotion, ABannerEntryThatIsNoPackageIdIsNotOpenedAndSaysWhy) {
    SuccessBanner& b = banner({"promo0"}, {"com.example.zero; rm -rf"});
    call(b, "BannerLink");
    EXPECT_TRUE(engine::app().openedUrls().empty());
    // Stops the test here if the list is empty, since warnings()[0] below would then read past its
    // end.
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings()[0].find("SuccessBanner on 'SuccessPanel': BannerLink: Bannerurl[0]: "
                                 "'com.example.zero; rm -rf' is not a package id"),
              std::string::npos)
        << warnings()[0];
}

}  // namespace
