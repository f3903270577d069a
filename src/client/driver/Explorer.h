#pragma once
// The explorer: a seeded random player that hunts for dead ends. From the opening scene it presses
// what a player could press (a button that a click at its centre reaches, the back key), holds the
// driving input for random spans and, now and then, lets the autopilot drive for a while so that
// it gets through levels to their panels. It fails when
//   - the game stays in a dead end for kDeadEndAfter seconds: no button takes a click and the
//     player cannot drive (controls hidden, or the bus frozen); or the driving controls have been
//     shown over a frozen bus that long, pauses aside, since the bus last moved; or
//   - the log shows a fault that names a destroyed object or a missing reference.
// Every action goes through the driver's script runner, so the steps it prints on a failure are
// a script that replays the run exactly (schoolbus --headless --ad-fill FILLS --script FILE).
// The same seed makes the same run.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "client/driver/Game.h"
#include "client/driver/Script.h"

namespace client {

class Explorer {
public:
    // The ads it meets, unless the command line asks for others: every ad fills, the video a
    // little late, so that it closes interstitials and waits through videos.
    static constexpr const char* kAdFill = "always,video=after:2";
    // Real seconds without anything to press or drive before a state counts as a dead end. The
    // longest wait a player sits through with nothing to do is the splash (9 s) followed by the
    // loading screen (a few frames); cut scenes and boarding are shorter.
    static constexpr double kDeadEndAfter = 30;

    // `adFill` is what the run's ads were set to, for the replay command it prints.
    Explorer(Game& game, std::uint64_t seed, std::string adFill);

    // Plays `seconds` of real frame time. On a dead end or a fault it prints the seed, what went
    // wrong and the replay script to `out` and returns kExitCheckFailed.
    ExitStatus run(double seconds, std::ostream& out);

    const std::vector<std::string>& steps() const { return steps_; }

private:
    struct Press {
        std::string path;
        bool primary;
    };

    // The buttons a click at their centre reaches now, with a path that names each of them.
    std::vector<Press> pressable() const;
    // The first fault logged since the last look, or an empty string.
    std::string newFault();

    void act(bool drivable, const std::vector<Press>& presses);
    void perform(const std::string& line);
    void wait(long frames);
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    void report(std::ostream& out, std::string_view what) const;

    Game& game_;
    std::uint64_t seed_;
    std::string adFill_;
    std::mt19937_64 rng_;
    std::ostringstream scriptOut_, scriptErr_;  // what the replayed commands print
    ScriptRunner runner_;
    std::vector<std::string> steps_;
    long frames_ = 0;           // frames run so far
    long autopilotUntil_ = -1;  // the frame at which the autopilot's span ends, -1: off
    std::size_t logSeen_ = 0;   // log().written() at the last look for faults
};

}  // namespace client
