// The autopilot's reports: the levels it wins, the outcome it ends on, the line it logs when it
// fails or gets stuck (which level, which objective, where the bus stands, what holds it), and
// its summary.
//
// Index of this file
// [SECTION] Reports of play
// [SECTION] Outcome and summary

#include <chrono>
#include <cstdio>
#include <string>

#include "client/autopilot/detail/AutopilotPlay.h"
#include "level/GameManager.h"
#include "platform/content/SceneManager.h"
#include "platform/input/Input.h"

namespace client {

using engine::SceneObject;
using engine::Vec3;

namespace {

std::string position(Vec3 p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", p.x, p.y, p.z);
    return text;
}

}  // namespace

// --- Reports of play ---

void Autopilot::Play::wonLevel(int n) {
    // Call this once per win: n is appended unchecked, so a second call for the same level would
    // list it twice in summary().
    objectives.won = true;
    pilot.levelsWon_.push_back(n);
    engine::log().info("autopilot: level " + std::to_string(n) + " won");
    engine::input().setDriving({});
    headway.made();
}

// Builds the tail of a sentence: each part brings its own leading space or semicolon, so callers
// append it directly, and it is empty when nothing applies. A current target takes precedence over
// the first open objective.
std::string Autopilot::Play::where() const {
    const std::vector<ObjectiveZone>& zones = objectives.zones;
    const std::vector<int>& open = objectives.open;
    const int target = driving.target;
    std::string s;
    // The target is an index into zones; a negative or outdated one fails this test and falls
    // through to the open objectives.
    if (target >= 0 && target < static_cast<int>(zones.size())) {
        s += " on the way to '" + zones[target].path + "' (" + describe(zones[target].kind) + ")";
    } else if (!open.empty()) {
        s += " with '" + zones[open.front()].path + "' (" + describe(zones[open.front()].kind) +
             ") open";
    } else if (objectives.controller) {
        s += " with no objective open";
    }
    // The bus reference may no longer resolve; the report then leaves the bus out.
    if (const SceneObject* b = driving.bus.tryGet())
        s += "; the bus '" + b->path() + "' stands at " + position(b->position());
    if (!headway.holding.empty()) s += "; " + headway.holding;
    return s;
}

// gm may be null, outside a level; the active scene's name then stands in for the level number.
std::string Autopilot::Play::stuckReport(const GameManager* gm) const {
    std::string s = "autopilot: stuck ";
    if (gm)
        s += "on level " + std::to_string(gm->lvl);
    else
        s += "in scene '" + engine::scenes().activeScene() + "'";
    char quiet[64];
    std::snprintf(quiet, sizeof quiet, ": no headway for %.0f s", kStuckAfter);
    return s + quiet + where();
}

// --- Outcome and summary ---

double Autopilot::gameSeconds() const {
    // The live clock counts only while playing; afterwards the time stays at what finish()
    // recorded.
    return (outcome_ == Outcome::Playing ? engine::world().time().gameTime : endGameTime_) -
           startGameTime_;
}

double Autopilot::wallSeconds() const {
    const Clock::time_point end = outcome_ == Outcome::Playing ? Clock::now() : endWall_;
    return std::chrono::duration<double>(end - startWall_).count();
}

// With levels 1, 2 and 3 won and the outcome Won, this reads "autopilot: won the game (won levels
// 1, 2, 3); 312.4 s of game time".
std::string Autopilot::summary() const {
    std::string levels = "no level";
    if (!levelsWon_.empty()) {
        levels = levelsWon_.size() > 1 ? "levels " : "level ";
        for (std::size_t i = 0; i < levelsWon_.size(); ++i)
            levels += (i ? ", " : "") + std::to_string(levelsWon_[i]);
    }
    const char* how = outcome_ == Outcome::Won      ? "won the game"
                      : outcome_ == Outcome::Failed ? "failed a level"
                      : outcome_ == Outcome::Stuck  ? "got stuck"
                                                    : "is still playing";
    char played[64];
    std::snprintf(played, sizeof played, "%.1f s of game time", gameSeconds());
    return std::string("autopilot: ") + how + " (won " + levels + "); " + played;
}

std::string Autopilot::speed() const {
    const double game = gameSeconds(), wall = wallSeconds();
    char figures[96];
    // 600 s of game time in 12 s of wall time gives "12.00 s of wall time: 50 times real time"; a
    // wall time of zero gives 0 instead of a division by zero.
    std::snprintf(figures, sizeof figures, "%.2f s of wall time: %.0f times real time", wall,
                  wall > 0 ? game / wall : 0.0);
    return figures;
}

// The outcome and both end times must be set before summary() runs, because gameSeconds() reads
// endGameTime_ once the outcome is no longer Playing.
void Autopilot::finish(Outcome outcome, std::string report) {
    outcome_ = outcome;
    endGameTime_ = engine::world().time().gameTime;
    endWall_ = Clock::now();
    // An empty report means the summary serves as the report.
    report_ = report.empty() ? summary() : std::move(report);
    engine::input().setDriving({});
    if (outcome == Outcome::Won)
        engine::log().info(report_);
    else
        engine::log().error(report_);
}

}  // namespace client
