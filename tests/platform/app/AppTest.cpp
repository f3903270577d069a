// Opening store pages: the URL reaches the opener as one argument, untouched by any shell, and
// the opener is reaped when it exits; a link this computer has no opener for is not started and
// says so to the player.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/app/App.h"
#include "platform/core/Log.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Runs app().openUrl() with a small shell script as the opener and checks what reached it, what
// was logged and what the player was told. The opener runs as a child process, so a test calls
// waitForOpeners() before it reads the script's record or the log of a failure. app() is shared by
// all tests: the constructor points it at the script and the destructor puts launching and the
// opener back. A test that changes the schemes or the notice view restores them itself.
class AppTest : public testsupport::EngineTest {
protected:
    AppTest() {
        // The opener records its arguments, each ended by a NUL byte, so that nothing is lost.
        opener = dir / "opener";
        // The quoted "$@" keeps each argument whole and "$0" adds the script's own path. For one
        // URL the file holds the path, a NUL, the URL and a NUL.
        writeScript(opener, "for a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                                argvFile().string() + "'\n");
        app().reset();
        app().setLaunchUrls(true);
        app().setOpener(opener.string());
    }
    ~AppTest() override {
        // Waits before the members go, as an opener still running could write into the directory
        // that dir stands for.
        app().waitForOpeners();
        app().setLaunchUrls(false);
        app().setOpener("xdg-open");
        app().reset();
    }

    static void writeScript(const fs::path& path, const std::string& body) {
        // The stream is a temporary, closed at the end of this statement. That matters because
        // Linux refuses to execute a file that is still open for writing.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        fs::permissions(path, fs::perms::owner_all);
    }
    fs::path argvFile() const { return dir / "argv"; }
    // The arguments the opener was started with, its own name first.
    std::vector<std::string> recordedArgv() const {
        // If the opener never ran there is no file, the read gives an empty string and the result
        // is an empty list.
        std::ifstream in(argvFile(), std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        // Cuts at each NUL and keeps everything between, line breaks included: "a\0b c\0" gives
        // "a" and "b c". Bytes after the last NUL are not returned.
        for (std::size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos;
             start = end + 1)
            args.push_back(all.substr(start, end - start));
        return args;
    }

    const testsupport::TempDir dir{"app"};
    fs::path opener;
};

TEST_F(AppTest, TheUrlReachesTheOpenerAsOneArgumentWithNoShellInvolved) {
    // The URLs below carry commands that would create this file if a shell interpreted them, so
    // its absence shows that they stayed plain text.
    const std::string planted = (dir / "planted").string();
    struct Row {
        const char* name;
        std::string url;
    };
    const Row rows[] = {
        {"a store page", "https://play.google.com/store/apps/details?id=com.example.schoolbus"},
        {"spaces", "https://example.com/search?q=school bus  driver"},
        {"quotes", "https://example.com/?a='single'&b=\"double\""},
        {"a command separator", "https://example.com/;touch " + planted + ";"},
        {"a command substitution", "https://example.com/$(touch " + planted + ")"},
        {"backquotes", "https://example.com/`touch " + planted + "`"},
        {"a variable and a glob", "https://example.com/$HOME/*"},
        {"a new line and a pipe", "https://example.com/a\n| touch " + planted},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Removes the record of the previous row, which could otherwise pass for this row's.
        fs::remove(argvFile());
        app().openUrl(r.url);
        app().waitForOpeners();
        EXPECT_EQ(recordedArgv(), (std::vector<std::string>{opener.string(), r.url}));
        EXPECT_FALSE(fs::exists(planted)) << "nothing in the URL ran";
    }
    // The list of requested URLs grows over the whole loop, as nothing resets it between rows.
    EXPECT_EQ(app().openedUrls().size(), std::size(rows));
    EXPECT_EQ(log().errorCount(), 0);
}

TEST_F(AppTest, TheOpenerIsReapedAndLeavesNoZombie) {
    app().openUrl("https://example.com/search?q=pub:Quorrel+Vintrop");
    app().openUrl("market://details?id=com.example.schoolbus");
    app().waitForOpeners();
    // Any child left unreaped, zombie or running, would be returned here.
    errno = 0;
    // With -1 this asks about any child of the test process. ECHILD means there is none, whereas a
    // child still running would give 0.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(AppTest, HeadlessRunsRecordTheUrlAndStartNothing) {
    // Overrides the fixture's setting: the request is still recorded and logged, but no child
    // starts.
    app().setLaunchUrls(false);
    app().openUrl("market://details?id=com.example.schoolbus");
    app().waitForOpeners();
    EXPECT_EQ(app().openedUrls(),
              (std::vector<std::string>{"market://details?id=com.example.schoolbus"}));
    EXPECT_TRUE(log().contains("open url: market://details?id=com.example.schoolbus"));
    EXPECT_FALSE(fs::exists(argvFile()));
}

TEST_F(AppTest, AnOpenerThatCannotStartOrFailsIsLoggedAndTheGameRunsOn) {
    struct Row {
        const char* name;
        std::string body;  // the opener's script; empty: no such program
        const char* logged;
    };
    // The rows cover the three ways an opener can fail: it cannot be started, it exits with a
    // status other than 0, or a signal ends it. In the last script $$ is the script's own process
    // id.
    const Row rows[] = {
        {"missing", "", "could not start '"},
        {"exits with an error", "exit 3\n", "' exited with status 3 opening https://x"},
        {"killed", "kill -9 $$\n", "' was ended by signal 9 opening https://x"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        log().clear();
        // Row names contain spaces, so a path such as "opener-exits with an error" also has to be
        // started as one program name.
        const fs::path program = dir / (std::string("opener-") + r.name);
        if (!r.body.empty()) writeScript(program, r.body);
        app().setOpener(program.string());
        app().openUrl("https://x");
        app().waitForOpeners();
        // The log is cleared for each row, so this means exactly one error per failed launch.
        EXPECT_EQ(log().errorCount(), 1);
        EXPECT_TRUE(log().contains(r.logged))
            << (log().lines().empty() ? "" : log().lines().back().text);
        EXPECT_TRUE(log().contains(program.string()));
        EXPECT_EQ(app().openedUrls().back(), "https://x");
    }
}

// The phone store's links, and anything else the computer's opener is not for, never reach it:
// the player is told on screen instead of finding nothing happens.
TEST_F(AppTest, ALinkThisComputerCannotOpenStartsNothingAndSaysSoOnScreen) {
    std::vector<std::string> shown;
    // The view holds a reference to the local list, so it has to be removed before the test
    // returns; the last line does that.
    app().setNoticeView([&](const std::string& text) { shown.push_back(text); });
    struct Row {
        const char* url;
        const char* notice;  // nullptr: opened
    };
    // The scheme decides: http and https are opened, market gets the store's own message, and
    // other schemes or none at all get the general one.
    const Row rows[] = {
        {"market://details?id=com.example.schoolbus",
         "The store is not available on this computer"},
        {"market://search?q=pub:Quorrel+Vintrop", "The store is not available on this computer"},
        {"file:///etc/passwd", "This link cannot be opened on this computer"},
        {"javascript:alert(1)", "This link cannot be opened on this computer"},
        {"details?id=com.example", "This link cannot be opened on this computer"},
        {"https://example.com/", nullptr},
        {"http://example.com/", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.url);
        fs::remove(argvFile());
        shown.clear();
        app().openUrl(r.url);
        app().waitForOpeners();
        EXPECT_EQ(app().canOpen(r.url), r.notice == nullptr);
        EXPECT_EQ(fs::exists(argvFile()), r.notice == nullptr) << "the opener ran";
        EXPECT_EQ(shown,
                  r.notice ? std::vector<std::string>{r.notice} : std::vector<std::string>{});
        EXPECT_EQ(app().openedUrls().back(), r.url) << "the game's request is recorded";
    }
    // One notice for each of the five refused rows; the two opened links add none.
    EXPECT_EQ(app().notices().size(), 5u);
    EXPECT_TRUE(log().contains("notice: The store is not available on this computer"));
    // Refusing a link is a normal outcome and does not count as an error.
    EXPECT_EQ(log().errorCount(), 0);

    // A phone build opens its store's links.
    app().setOpenableSchemes({"http", "https", "market"});
    app().openUrl("market://details?id=com.example.schoolbus");
    app().waitForOpeners();
    EXPECT_EQ(recordedArgv(), (std::vector<std::string>{
                                  opener.string(), "market://details?id=com.example.schoolbus"}));
    // Back to the two schemes the other tests count on, as the setting outlives this test.
    app().setOpenableSchemes({"http", "https"});
    app().setNoticeView(nullptr);
}

TEST_F(AppTest, QuitIsRecordedUntilReset) {
    EXPECT_FALSE(app().quitRequested());
    app().quit();
    EXPECT_TRUE(app().quitRequested());
    EXPECT_TRUE(log().contains("quit requested"));
    app().reset();
    EXPECT_FALSE(app().quitRequested());
}

}  // namespace
