#pragma once
// Application services: open a URL (store pages), quit. Headless runs log and record them; the
// desktop client also hands URLs to the system's opener.

#include <memory>
#include <string>
#include <vector>

namespace engine {

class App {
public:
    App();

    // Records and logs the URL; when launching is on, starts the opener with the URL as its one
    // argument, without a shell, so that nothing in the URL (spaces, quotes, ";", "$(...)") is
    // ever interpreted. The game does not wait: a thread reaps the opener when it exits, and an
    // opener that fails is logged at the next openUrl or waitForOpeners.
    void openUrl(const std::string& url);
    void quit();

    bool quitRequested() const { return quitRequested_; }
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
        quitRequested_ = false;
    }

private:
    struct Openers;  // the openers still running, shared with the threads that reap them
    void launch(const std::string& url);
    void reportFailures();

    std::vector<std::string> opened_;
    bool quitRequested_ = false;
    bool launch_ = false;
    std::string opener_ = "xdg-open";
    std::shared_ptr<Openers> openers_;
};

App& app();

}  // namespace engine
