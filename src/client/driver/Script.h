#pragma once
// The script runner: plays a script against a running game, one command a line, and stops at the
// first failed check or bad line. What the commands print goes to `out`, flushed after every
// command; failures and notes go to `err`. The commands and their arguments are listed by
// printCommands (schoolbus --help).

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "client/driver/Game.h"

namespace client {

// How a run ends, as the process's exit status.
enum ExitStatus { kExitOk = 0, kExitCheckFailed = 1, kExitBadLine = 2 };

class ScriptRunner {
public:
    // The most frames one command may run: about a year at 60 frames a second, and a count that
    // the frame loops hold. A time beyond it is a bad line.
    static constexpr long kMaxFrames = 2147483647;
    // The longest line: a longer one is a bad line, refused once this much of it is read, so that
    // input without line breaks cannot fill the memory.
    static constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

    // `maxFrames` lowers that bound (the fuzz target keeps its runs short with it).
    ScriptRunner(Game& game, std::ostream& out, std::ostream& err, long maxFrames = kMaxFrames);

    // Runs every line of `script` (read one line at a time, so a pipe can feed it as it goes).
    ExitStatus run(std::istream& script);

    static void printCommands(std::ostream& out);

private:
    struct Args;  // the rest of a line, taken word by word
    struct Command {
        std::string_view name;
        std::string_view usage;
        std::string_view summary;
        void (ScriptRunner::*run)(Args&);
    };
    static const Command kCommands[];

    void prefs(Args& a);
    void load(Args& a);
    void startLevel(Args& a);
    void frames(Args& a);
    void run(Args& a);
    void untilActive(Args& a);
    void untilLog(Args& a);
    void untilScene(Args& a);
    void untilTimescale(Args& a);
    void until(Args& a);
    void click(Args& a);
    void call(Args& a);
    void key(Args& a);
    void drive(Args& a);
    void brake(Args& a);
    void autopilot(Args& a);
    void place(Args& a);
    void setActive(Args& a);
    void get(Args& a);
    void set(Args& a);
    void query(Args& a);
    void state(Args& a);
    void assertField(Args& a);
    void assertActive(Args& a);
    void assertPref(Args& a);
    void assertLog(Args& a);
    void assertScene(Args& a);
    void assertTimescale(Args& a);
    void assertText(Args& a);
    void assertSame(Args& a);
    void assertExists(Args& a);

    void note(std::string_view text);
    void runFrames(long n);
    long framesWithin(std::string_view secondsWord) const;  // throws BadScript beyond maxFrames_
    void waitFor(const std::function<std::optional<std::string>()>& condition,
                 std::string_view secondsWord);

    Game& game_;
    std::ostream& out_;
    std::ostream& err_;
    long maxFrames_;
    int lineNumber_ = 0;
    std::size_t logShown_ = 0;  // log lines already printed by `state`
};

}  // namespace client
