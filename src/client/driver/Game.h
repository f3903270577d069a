#pragma once
// The running game, the same for every front end: the world with its services, the player's
// preference store, and the frame loop at a fixed real frame time.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/content/SceneManager.h"
#include "platform/core/Engine.h"
#include "platform/prefs/DataFolderLock.h"
#include "replay/ReplayPlayer.h"
#include "replay/ReplayRecorder.h"
#include "replay/ReplayTheatre.h"

namespace client {

struct GameSettings {
    std::filesystem::path assetsDir;  // holds scenes/, sprites/, sounds/
    std::filesystem::path dataDir;    // the player's preference file
    double dt = 1.0 / 60;             // real seconds per frame
};

class Game {
public:
    // Registers every component type, adds the services and, unless another copy of the game
    // holds the data folder, takes the folder's lock and opens the preference store.
    explicit Game(const GameSettings& settings);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Loads the first scene at once; false, with the errors in the log, when it cannot be loaded
    // or another copy of the game is using the data folder. A second copy exits rather than runs
    // without saving: the player's progress stays with the copy that holds it, and whatever the
    // second one did would be thrown away.
    bool start(std::string_view scene);
    // One frame of dt real seconds: this frame's input, then the world's frame. While a
    // full-screen ad covers the game, as another activity covers it on a phone, the world stands
    // still (its frames, sound and input) and only the ad's frame runs; the game goes on from
    // where it was once the ad has closed.
    //
    // While a replay is watched, the watcher's requests (ReplayTheatre) are carried out first;
    // then a paused show runs no frame, and one at 2x or 4x runs that many.
    void frame();
    // The front ends' loop: the world runs at the fixed frame time whatever the display's, so
    // that a level played in a window or a page is recorded and plays back exactly. The real
    // time `seconds` since the last picture is paid in whole frames (kept until it makes one),
    // at most kMostFramesPerPicture at once; returns how many ran. A paused show's buttons are
    // served even so.
    static constexpr int kMostFramesPerPicture = 4;
    int runFor(double seconds);
    // Carries out what the watching view's buttons asked for (frame() and runFor() do first).
    void serveTheatre();
    // Frames that make up `seconds` of real time (at least one for any time above zero).
    long framesFor(double seconds) const;

    // Every level played is recorded into the data folder's replays/ (ReplayRecorder), except
    // while a replay plays. playReplay() starts one from its first frame (false, with the reason
    // in the log, when it was made at another frame time or the game scene cannot be built);
    // stopReplay() ends it and gives the player's saved keys back.
    bool playReplay(replay::Replay replay);
    void stopReplay();
    // The watcher's jump: the replay under way played again from its start to `frame` (or its
    // end), headless, as fast as the frames run; false when its scene cannot be built.
    bool seekReplay(std::uint32_t frame);
    replay::ReplayPlayer* replayPlayer() { return player_.get(); }
    replay::ReplayRecorder& recorder() { return recorder_; }
    replay::ReplayTheatre& theatre() { return *theatre_; }

    engine::World& world() { return world_; }
    engine::SceneManager& scenes() { return *scenes_; }
    double dt() const { return dt_; }

private:
    // The one place where the world gets its services (scene loading, physics, navigation, ...),
    // in the order they take part in the frame.
    void addServices(const GameSettings& settings);

    void openPrefs(const std::filesystem::path& dataDir);
    void step();                  // one frame of the world, or of the ad that covers it
    void announceShow();          // the theatre's show, at the start of the replay under way

    engine::DataFolderLock dataLock_;  // released after the store has closed
    engine::World world_;
    engine::SceneManager* scenes_ = nullptr;
    replay::ReplayTheatre* theatre_ = nullptr;
    std::string prefsScene_;  // the scene in which the store last retried its waiting changes
    double dt_;
    replay::ReplayRecorder recorder_;
    std::unique_ptr<replay::ReplayPlayer> player_;
    bool covered_ = false;  // a full-screen ad was on screen at the last frame
    double owed_ = 0;       // real time not yet paid in frames (runFor)
};

}  // namespace client
