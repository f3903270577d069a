#pragma once
// The player's data folder in the browser: a folder of the page's IndexedDB (Emscripten's IDBFS),
// read in by the page before the game starts. What the game writes there stays in the page's
// memory until the page stores it: after every frame in which the preference store wrote its
// files, the page writes what changed through to IndexedDB at once, so that closing the tab
// loses nothing the game had confirmed.

#include <filesystem>
#include <vector>

namespace engine {

class WebStorage {
public:
    // Watches `file` and SQLite's journal and write-ahead files beside it.
    explicit WebStorage(const std::filesystem::path& file);

    // Has the page store the folder when a watched file changed since the last time.
    void syncIfChanged();

private:
    struct Stamp {
        bool exists = false;
        long long size = 0;
        long long modified = 0;  // milliseconds
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    std::vector<Stamp> stamps() const;

    std::vector<std::filesystem::path> files_;
    std::vector<Stamp> synced_;
};

}  // namespace engine
