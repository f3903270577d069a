#pragma once
// The autopilot: a built-in player that plays the game through the same inputs a person has. It
// clicks the buttons a player would click (play in the main menu, the highest open level, the
// close button of each instruction panel and ad, "next" on the success panel), and in a level it
// drives the bus with the driving axes alone: it finds the zones the bus must enter next, plans a
// route over the city to the nearest, follows it, slows for turns, stops in the zones that hold a
// bus, slows and stops for the town's cars and walkers ahead on its route (driving on regardless
// after a wait of some seconds), and waits while the game holds it (braked, frozen, boarding, a
// cut scene, a panel).
//
// It runs once a frame, at the end of the world's frame, so that every front end that runs the
// world (headless, scripts, the window) plays it alike. It stops on the final panel, at a failed
// level, or when the bus makes no headway for a minute of game time; the last two are errors in
// the log that name the level, the objective and where the bus stands.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace client {

class Autopilot : public engine::Service {
public:
    enum class Outcome { Playing, Won, Failed, Stuck };

    // Seconds of game time without headway after which the bus counts as stuck.
    static constexpr double kStuckAfter = 60;

    // The world's autopilot, added on first use, turned on.
    static Autopilot& attach(engine::World& world);
    // The world's autopilot, or none when it was never attached.
    static Autopilot* of(const engine::World& world);

    Autopilot();
    ~Autopilot() override;

    // Turning it off lets go of the driving controls; turning it on again goes on from wherever
    // the game is.
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }

    Outcome outcome() const { return outcome_; }
    // Why it stopped playing: the line it logged; empty while it plays.
    const std::string& report() const { return report_; }
    // The levels it has won, in order.
    const std::vector<int>& levelsWon() const { return levelsWon_; }
    // Seconds of game time and of wall time it has played.
    double gameSeconds() const;
    double wallSeconds() const;
    // One line: the outcome, the levels won and the game time played, as the log keeps it; nothing
    // measured, so that two runs log the same.
    std::string summary() const;
    // How much faster than real time the game ran: measured, for standard error only.
    std::string speed() const;

    void endOfFrame() override;
    // A frame in which a full-screen ad covers the game, which stands still under it: the ad is
    // closed as soon as it can be.
    void closeFullScreenAd();

private:
    // Both in client/autopilot/detail/AutopilotPlay.h, shared by the autopilot's sources alone.
    struct Play;      // what it knows of the scene being played
    struct MapCache;  // the map of the city it drives in, kept from scene to scene
    using Clock = std::chrono::steady_clock;

    void finish(Outcome outcome, std::string report);

    bool enabled_ = false;
    bool started_ = false;
    bool throttled_ = false;  // the first throttle of the run is logged
    Outcome outcome_ = Outcome::Playing;
    std::string report_;
    std::vector<int> levelsWon_;
    double startGameTime_ = 0, endGameTime_ = 0;
    Clock::time_point startWall_, endWall_;
    std::unique_ptr<Play> play_;
    std::unique_ptr<MapCache> maps_;
};

}  // namespace client
