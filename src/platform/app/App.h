#pragma once
// Application services: open a URL (store pages), quit, and a short notice to the player.
// Headless runs log and record them; the desktop client also hands URLs to the system's opener.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class App {
public:
    App();

    // Records and logs the URL. A URL whose scheme this platform has no opener for (the phone
    // store's "market:" on a computer) is not opened: a notice tells the player so. Otherwise,
    // when launching is on, starts the opener with the URL as its one argument, without a shell,
    // so that nothing in the URL (spaces, quotes, ";", "$(...)") is ever interpreted. The game
    // does not wait: a thread reaps the opener when it exits, and an opener that fails is logged
    // at the next openUrl or waitForOpeners.
    void openUrl(const std::string& url);
    void quit();

    // Whether the opener can open `url`: its scheme is one of the openable schemes.
    bool canOpen(const std::string& url) const;
    // The schemes the opener handles (default "http", "https"; a phone build adds "market").
    void setOpenableSchemes(std::vector<std::string> schemes) { schemes_ = std::move(schemes); }

    // Tells the player something for a few seconds, over everything on screen; logged too.
    void notify(const std::string& text);
    const std::vector<std::string>& notices() const { return notices_; }
    // What draws the notices (the client's: showNotice); none in tests that do not ask for one.
    void setNoticeView(std::function<void(const std::string&)> view) {
        noticeView_ = std::move(view);
    }

    bool quitRequested() const { return quitRequested_; }
    // The browser's page cannot close itself: it answers a quit and the game plays on.
    void cancelQuit() { quitRequested_ = false; }
    const std::vector<std::string>& openedUrls() const { return opened_; }
    // Desktop: hand URLs to the opener. Off in headless runs and tests.
    void setLaunchUrls(bool launch) { launch_ = launch; }
    // The opener program, a name looked up on PATH or a path (default "xdg-open").
    void setOpener(std::string program) { opener_ = std::move(program); }
    const std::string& opener() const { return opener_; }
    // Blocks until every opener started so far has exited and been reaped (tests, shutdown).
    void waitForOpeners();
    void reset() {
        opened_.clear();
        notices_.clear();
        quitRequested_ = false;
    }

private:
    struct Openers;  // the openers still running, shared with the threads that reap them
    void launch(const std::string& url);
    void reportFailures();

    std::vector<std::string> opened_;
    std::vector<std::string> notices_;
    std::function<void(const std::string&)> noticeView_;
    std::vector<std::string> schemes_ = {"http", "https"};
    bool quitRequested_ = false;
    bool launch_ = false;
    std::string opener_ = "xdg-open";
    std::shared_ptr<Openers> openers_;
};

App& app();

}  // namespace engine
