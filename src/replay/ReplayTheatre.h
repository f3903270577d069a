#pragma once
// Watching replays, between the game's buttons and the game's loop. What the buttons ask for (a
// run to watch, a jump, the end of the show) waits here until the game carries it out between
// two frames, since each one rebuilds the scene whose button asked; how the show goes (paused,
// its speed, where it is) is kept here for its controls and the loop. The front end says how a
// run leaves the game (a file on the desktop, a download or a link in the browser).
//
// A world service: the game adds it; components find it with of().

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "replay/ReplayFile.h"

class ReplayWatch;

namespace replay {

class ReplayTheatre : public engine::Service {
public:
    static constexpr int kSpeeds[] = {1, 2, 4};

    // The current world's, or null in a world without one (component tests).
    static ReplayTheatre* of();

    // --- What the buttons ask for ---
    struct Request {
        enum class Kind { Watch, Jump, End } kind = Kind::End;
        Replay replay;               // Watch
        std::int64_t frameDelta = 0;  // Jump: frames ahead (behind when negative)
    };
    void watch(Replay replay);
    // A replay's bytes, from a file, an upload or a link: watched when they read as a replay of
    // this game on these scenes; otherwise the reader's reason goes on screen and false.
    bool watchBytes(std::string_view bytes, std::string_view where);
    bool watchFile(const std::filesystem::path& file);  // likewise, a file dropped or named
    void jump(double seconds);
    // Back to the main menu, which opens its best times.
    void end();
    std::optional<Request> takeRequest();

    // --- The show, as the game tells it ---
    struct Show {
        int level = 0;
        std::uint32_t frame = 0, finishFrame = 0;
        double dt = 1.0 / 60;
    };
    const std::optional<Show>& show() const { return show_; }
    void setShow(std::optional<Show> show) { show_ = show; }
    // The replay being watched, for its export.
    void setWatched(const Replay* replay) { watched_ = replay; }
    const Replay* watched() const { return watched_; }

    bool paused() const { return paused_; }
    int speed() const { return speed_; }
    // Each shown at once on the controls, since no frame runs while paused.
    void setPaused(bool paused);
    void setSpeed(int times);  // one of kSpeeds
    engine::Ref<ReplayWatch> view;  // the controls of the scene being played
    // Set when a show ends: the menu that comes next opens its best times once.
    bool backToScores = false;

    // --- How a run leaves the game ---
    // Where the player's runs are exported to: the desktop's folder, none in the browser.
    std::filesystem::path exportFolder;
    // The browser's ways: a download of the file, a link that carries it. None on the desktop.
    std::function<void(const std::string& name, const std::string& bytes)> download;
    std::function<void(const std::string& bytes)> shareLink;
    // Asks the player for a file to watch (the browser's upload); none on the desktop, where a
    // file is dropped on the window or named with --replay.
    std::function<void()> chooseFile;
    // Exports the run being watched in the front end's way and says on screen where it went.
    void exportWatched();

private:
    bool paused_ = false;
    int speed_ = 1;
    std::optional<Request> request_;
    std::optional<Show> show_;
    const Replay* watched_ = nullptr;
};

// The name an exported run goes by: "schoolbus-level-3-1m05s4.replay".
std::string exportName(const Replay& replay);

}  // namespace replay
