#pragma once
// Application services: open a URL (store pages), quit. Headless runs log and record them; the
// desktop client starts the system's URL opener without a shell, the URL as one argument.

#include <string>
#include <vector>

namespace engine {

class App {
public:
    void openUrl(const std::string& url);
    void quit();

    bool quitRequested() const { return quitRequested_; }
    const std::vector<std::string>& openedUrls() const { return opened_; }
    // Desktop: open URLs with the system's opener (xdg-open). Off in headless runs and tests.
    void setLaunchUrls(bool launch) { launch_ = launch; }
    void reset() {
        opened_.clear();
        quitRequested_ = false;
    }

private:
    std::vector<std::string> opened_;
    bool quitRequested_ = false;
    bool launch_ = false;
};

App& app();

// Starts `program` with `argument` as its single argument, without a shell, and does not wait.
// Returns false when the process could not be started.
bool spawnDetached(const std::string& program, const std::string& argument);

}  // namespace engine
