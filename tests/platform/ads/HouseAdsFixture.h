#pragma once
// A world on house networks: the log silenced, an in-memory preference store, the URL service
// reset, a scene manager over the test folder's scenes/, and helpers to read the networks'
// history and to click the overlay as a player's pointer would (1280 x 720 window). The game's
// ad tests add the game's types and its ad manager on top.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/HouseAds.h"
#include "platform/app/App.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Engine.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/HitTest.h"
#include "platform/ui/RectLayout.h"
#include "support/EngineTest.h"
#include "support/Frames.h"

namespace housetest {

inline constexpr int kWindowW = 1280, kWindowH = 720;

class HouseAdTest : public testsupport::EngineTest {
protected:
    HouseAdTest() {
        engine::app().reset();
        engine::setPrefs(engine::PrefStore::inMemory());
        w.addService<engine::SceneManager>(std::filesystem::path(SCHOOLBUS_TEST_DATA) / "scenes");
    }

    engine::HouseAds& install(const engine::HouseAdSettings& settings = {}) {
        ads.emplace(settings);
        ads->install();
        return *ads;
    }
    // Settings as a tester writes them.
    static engine::HouseAdSettings fill(const char* text) {
        engine::HouseAdSettings s;
        const std::optional<std::string> problem = engine::applyAdFill(s, text);
        EXPECT_FALSE(problem) << *problem;
        return s;
    }

    void frames(int n) { testsupport::runFrames(w, n); }

    // The history as text, optionally only the events of one action and kind.
    std::vector<std::string> history(const std::string& action = {},
                                     const std::string& kind = {}) const {
        std::vector<std::string> out;
        for (const engine::HouseAdEvent& e : ads->history())
            if ((action.empty() || e.action == action) && (kind.empty() || e.kind == kind))
                out.push_back(e.text());
        return out;
    }
    // Shows that took place (not the ignored ones), as "show <kind> <subject>".
    std::vector<std::string> shows() const {
        std::vector<std::string> out;
        for (const engine::HouseAdEvent& e : ads->history())
            if (e.action == "show" && !e.ignored && e.kind != "banner") out.push_back(e.text());
        return out;
    }

    // An object of the overlay by its path below the root; the root for an empty path.
    engine::Ref<engine::SceneObject> overlay(const std::string& path) const {
        return w.findPath(path.empty() ? "HouseAds" : "HouseAds/" + path);
    }
    // A pointer click at the middle of `o` as laid out in the window.
    static bool clickOn(const engine::SceneObject& o) {
        const std::optional<engine::ScreenRect> r = engine::screenRect(o, kWindowW, kWindowH);
        if (!r) return false;
        return engine::clickAt({r->x + r->width / 2, r->y + r->height / 2, 0}, kWindowW, kWindowH);
    }
    // Waits out the countdown of the full-screen ad on screen, if any, and closes it by its
    // button, as a player does.
    void closeShownAd() {
        const engine::HouseAdPanel* ad = engine::fullScreenAd().tryGet();
        if (!ad) return;
        frames(testsupport::framesIn(ad->closeAfter));
        ASSERT_TRUE(clickOn(ad->closeButton->object()));
        frames(1);
    }
    static std::string logText() {
        std::string out;
        for (const engine::LogLine& l : engine::log().lines()) out += l.text + "\n";
        return out;
    }

    std::optional<engine::HouseAds> ads;
};

}  // namespace housetest
