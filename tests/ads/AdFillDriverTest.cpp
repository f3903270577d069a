// The game as a tester starts it: the schoolbus executable, headless, installs the house networks
// with the fill from --ad-fill over SCHOOLBUS_AD_FILL, or (neither given) ads that never fill, so
// that scripts about the levels meet no ads.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/RunGame.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class AdFillDriver : public ::testing::Test {
protected:
    // Plays `script` headless in the opening scene of tests/ads/scenes, which carries the ad
    // manager; `env` is SCHOOLBUS_AD_FILL for the run, or unset.
    testsupport::GameRun play(const std::string& script, std::vector<std::string> extra,
                              const std::optional<std::string>& env) const {
        std::vector<std::string> args = {
            "--headless", "--assets",   SCHOOLBUS_TEST_DATA,      "--scene",
            "Opening",    "--data-dir", (dir_ / "data").string(), "--script",
            "-"};
        args.insert(args.end(), extra.begin(), extra.end());
        return testsupport::runGame(args, script, {{"SCHOOLBUS_AD_FILL", env}});
    }

private:
    const testsupport::TempDir dir_{"adfill"};
};

// The menu's play placement shows the interstitial only when it has loaded.
TEST_F(AdFillDriver, TheFillComesFromTheCommandLineOverTheEnvironment) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::optional<std::string> env;
        bool shown;
    };
    const Case cases[] = {
        {"NeitherGiven", {}, std::nullopt, false},
        {"EmptyEnvironment", {}, "", false},
        {"CommandLine", {"--ad-fill", "interstitial=always"}, std::nullopt, true},
        {"CommandLineOneKindOnly", {"--ad-fill", "video=always"}, std::nullopt, false},
        {"EnvironmentAlways", {}, "always", true},
        {"CommandLineInlineValue", {"--ad-fill=never"}, std::nullopt, false},
        {"Environment", {}, "never", false},
        {"CommandLineOverEnvironment", {"--ad-fill", "interstitial=always"}, "never", true},
        {"ALaterLoad", {"--ad-fill", "after:30f"}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script =
            "frames 40\n"
            "call AdManager AdManager.MainMenuPlay\n"
            "frames 1\n"
            "assert-exists HouseAds/Panels/Interstitial " +
            std::string(c.shown ? "true" : "false") + "\n";
        const testsupport::GameRun r = play(script, c.args, c.env);
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

TEST_F(AdFillDriver, AMalformedCommandLineFillStopsTheRunAndAMalformedEnvironmentIsLogged) {
    const testsupport::GameRun bad =
        play("", {"--ad-fill", "interstitial=sometimes"}, std::nullopt);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--ad-fill: 'sometimes' is not a fill"), std::string::npos) << bad.err;

    const testsupport::GameRun logged = play("frames 1\n", {}, "sometimes");
    EXPECT_EQ(logged.status, 0) << logged.err;
    EXPECT_NE(logged.err.find("SCHOOLBUS_AD_FILL: 'sometimes' is not a fill"), std::string::npos)
        << logged.err;
}

}  // namespace
