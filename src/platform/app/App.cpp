/*
 * Records URLs and notices and, on the desktop, hands URLs to an external opener program. openUrl
 * filters by scheme before launch spawns the process and gives it to a detached thread that waits
 * for its exit. That thread shares nothing with the game but the Openers block, under its mutex.
 * It leaves failure lines there, and reportFailures logs them on the caller's thread.
 */
#include "platform/app/App.h"

#ifndef __EMSCRIPTEN__  // the browser opens links itself: platform/web/WebApp.cpp
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/core/Log.h"

#ifndef __EMSCRIPTEN__
// POSIX leaves this declaration to the program; passing it on lets the opener inherit the game's
// environment.
extern char** environ;
#endif

namespace engine {

// Held through a shared_ptr that each reaping thread copies, so a detached thread still has a
// valid block if App is destroyed first. The mutex guards both running and failures.
struct App::Openers {
    std::mutex mutex;
    std::condition_variable exited;
    int running = 0;
    std::vector<std::string> failures;  // log lines, written out by the game's thread
};

#ifndef __EMSCRIPTEN__
namespace {

// Waits for the opener to exit; returns what went wrong, or nothing.
std::string reap(pid_t pid, const std::string& program, const std::string& url) {
    int status = 0;
    pid_t r;
    // A signal handler can interrupt waitpid before the child has exited, so EINTR means wait
    // again.
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return {};  // reaped elsewhere (SIGCHLD ignored): nothing to report
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "'" + program + "' exited with status " + std::to_string(WEXITSTATUS(status)) +
               " opening " + url;
    if (WIFSIGNALED(status))
        return "'" + program + "' was ended by signal " + std::to_string(WTERMSIG(status)) +
               " opening " + url;
    return {};
}

}  // namespace
#endif

App::App() : openers_(std::make_shared<Openers>()) {}

App& app() {
    static App instance;
    return instance;
}

void App::openUrl(const std::string& url) {
    // The reaping threads don't log, so failures of earlier openers come out here, ahead of the
    // new URL.
    reportFailures();
    opened_.push_back(url);
    log().info("open url: " + url);
    if (!canOpen(url)) {
        notify(url.starts_with("market:") ? "The store is not available on this computer"
                                          : "This link cannot be opened on this computer");
        return;
    }
    if (launch_) launch(url);
}

bool App::canOpen(const std::string& url) const {
    // The scheme is the text before the first colon, compared exactly; a text without a colon
    // cannot be opened.
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    const std::string scheme = url.substr(0, colon);
    return std::find(schemes_.begin(), schemes_.end(), scheme) != schemes_.end();
}

void App::notify(const std::string& text) {
    notices_.push_back(text);
    log().info("notice: " + text);
    if (noticeView_) noticeView_(text);
}

void App::quit() {
    quitRequested_ = true;
    log().info("quit requested");
}

#ifndef __EMSCRIPTEN__
void App::launch(const std::string& url) {
    // posix_spawnp wants mutable char pointers, hence the local copies, which must live until it
    // returns.
    std::string program = opener_;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    // The opener starts with no signal blocked, whatever the game's threads block.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without this flag the mask set above is ignored and the child inherits the calling thread's.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    int error = posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns its error number, so the message is built from that and not from errno.
    if (error != 0) {
        log().error("could not start '" + program + "' to open " + url + ": " +
                    std::strerror(error));
        notify("The link could not be opened");
        return;
    }
    {
        // Counted before the thread exists, so waitForOpeners can't see 0 while an opener runs.
        // The block ends the lock early because finish takes the same mutex, possibly on this
        // thread.
        std::lock_guard lock(openers_->mutex);
        ++openers_->running;
    }
    // Captures copies and not this, since the thread outlives the call.
    auto finish = [state = openers_, pid, program, url] {
        // Waits without the lock; otherwise a long-running opener would block the game in
        // reportFailures.
        std::string failure = reap(pid, program, url);
        std::lock_guard lock(state->mutex);
        // Stored before the count drops, so whoever sees 0 also finds the failure.
        if (!failure.empty()) state->failures.push_back(std::move(failure));
        --state->running;
        state->exited.notify_all();
    };
    try {
        std::thread(finish).detach();
    } catch (const std::system_error&) {
        finish();  // no thread to be had: wait here rather than leave a zombie
    }
}
#endif

void App::waitForOpeners() {
    {
        // The predicate covers openers that exited before the wait began. The lock must be
        // released before reportFailures locks the same mutex.
        std::unique_lock lock(openers_->mutex);
        openers_->exited.wait(lock, [this] { return openers_->running == 0; });
    }
    reportFailures();
}

void App::reportFailures() {
    std::vector<std::string> failures;
    {
        std::lock_guard lock(openers_->mutex);
        // Swapping empties the shared list, so a line is logged once, and the logging happens
        // outside the lock.
        failures.swap(openers_->failures);
    }
    for (const std::string& f : failures) log().error(f);
}

}  // namespace engine
