// The game as a tester starts it: the schoolbus executable, headless, installs the house networks
// with the fill from --ad-fill over SCHOOLBUS_AD_FILL, or (neither given) ads that never fill, so
// that scripts about the levels meet no ads.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string err;
};

class AdFillDriver : public ::testing::Test {
protected:
    AdFillDriver() {
        std::string pattern = (fs::temp_directory_path() / "schoolbus-adfill-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
    }
    ~AdFillDriver() override { fs::remove_all(dir_); }

    // Plays `script` headless in the opening scene of tests/ads/scenes, which carries the ad
    // manager; `env` is SCHOOLBUS_AD_FILL for the run, or unset.
    Outcome play(const std::string& script, std::vector<std::string> extra,
                 const std::optional<std::string>& env) const {
        const fs::path in = dir_ / "script.txt", err = dir_ / "stderr.txt";
        std::ofstream(in) << script;
        std::vector<std::string> args = {
            SCHOOLBUS_BINARY, "--headless", "--assets",   SCHOOLBUS_TEST_DATA,
            "--scene",        "Opening",    "--data-dir", (dir_ / "data").string(),
            "--script",       "-"};
        args.insert(args.end(), extra.begin(), extra.end());
        const pid_t pid = fork();
        if (pid == 0) {
            const int inFd = open(in.c_str(), O_RDONLY);
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int nullFd = open("/dev/null", O_WRONLY);
            dup2(inFd, 0);
            dup2(nullFd, 1);
            dup2(errFd, 2);
            if (env)
                setenv("SCHOOLBUS_AD_FILL", env->c_str(), 1);
            else
                unsetenv("SCHOOLBUS_AD_FILL");
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(SCHOOLBUS_BINARY, argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        std::ifstream e(err);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                {std::istreambuf_iterator<char>(e), {}}};
    }

private:
    fs::path dir_;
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
        const Outcome r = play(script, c.args, c.env);
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

TEST_F(AdFillDriver, AMalformedCommandLineFillStopsTheRunAndAMalformedEnvironmentIsLogged) {
    const Outcome bad = play("", {"--ad-fill", "interstitial=sometimes"}, std::nullopt);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--ad-fill: 'sometimes' is not a fill"), std::string::npos) << bad.err;

    const Outcome logged = play("frames 1\n", {}, "sometimes");
    EXPECT_EQ(logged.status, 0) << logged.err;
    EXPECT_NE(logged.err.find("SCHOOLBUS_AD_FILL: 'sometimes' is not a fill"), std::string::npos)
        << logged.err;
}

}  // namespace
