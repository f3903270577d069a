#include "platform/app/App.h"

#include <spawn.h>
#include <sys/wait.h>

#include "platform/core/Log.h"

extern char** environ;

namespace engine {

App& app() {
    static App instance;
    return instance;
}

void App::openUrl(const std::string& url) {
    opened_.push_back(url);
    log().info("open url: " + url);
    if (launch_ && !spawnDetached("xdg-open", url)) log().error("could not start xdg-open for " + url);
}

void App::quit() {
    quitRequested_ = true;
    log().info("quit requested");
}

bool spawnDetached(const std::string& program, const std::string& argument) {
    std::string prog = program;
    std::string arg = argument;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // Reap the opener without blocking the game: it exits at once after handing the URL over.
    waitpid(pid, nullptr, WNOHANG);
    return true;
}

}  // namespace engine
