#pragma once
// The player's saved settings and progress (volume, unlocked routes, best times, ...): string keys
// to 32-bit integers, kept in an SQLite file in the player's data folder. Every write is on disk
// before it returns, so quitting, crashing or losing power never loses a setting the game already
// confirmed, and never leaves a half-written file. Reads come from a copy kept in memory; the
// store is used from the main thread only.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class PrefStore {
public:
    // Opens or creates dataDir/prefs.sqlite3, creating the folder. A file that cannot be used
    // (unopenable, not a database, damaged, or not laid out as ours) is renamed to
    // prefs.sqlite3.corrupt-N, never deleted, and the player starts with fresh settings; when no
    // file can be written at all, the settings live in memory for this run. Either way one error
    // line in the log names the file and the reason. Never returns null.
    static std::unique_ptr<PrefStore> open(const std::filesystem::path& dataDir);
    static std::unique_ptr<PrefStore> inMemory();

    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    int getInt(std::string_view key) const;  // 0 for a key never written
    bool hasKey(std::string_view key) const;
    // A write that the disk refuses is logged and kept in memory until the game quits.
    void setInt(std::string_view key, int value);
    // Erases every key, or every key but those that start with `keepPrefix` (a player's own
    // settings outlive a reset of the progress).
    void deleteAll(std::string_view keepPrefix = {});
    std::vector<std::pair<std::string, int>> all() const;  // sorted by key

    bool isPersistent() const { return db_ != nullptr; }
    const std::filesystem::path& file() const { return file_; }  // empty when in memory

private:
    struct CloseDb {
        void operator()(sqlite3* db) const;
    };
    struct FinalizeStatement {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Db = std::unique_ptr<sqlite3, CloseDb>;
    using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

    PrefStore() = default;
    // Null with the reason in `problem` when the file is unusable.
    static std::unique_ptr<PrefStore> openFile(const std::filesystem::path& file,
                                               std::string& problem);
    static std::unique_ptr<PrefStore> inMemoryAfter(std::string_view problem);
    void run(sqlite3_stmt* statement, std::string_view what);

    Db db_;  // declared first so that it outlives the statements
    Statement upsert_;
    Statement clear_;
    std::filesystem::path file_;
    std::map<std::string, int, std::less<>> values_;
};

// The process's current store. Until the client sets the player's file-backed one, this is an
// in-memory store; setting null goes back to a fresh in-memory one.
PrefStore& prefs();
void setPrefs(std::unique_ptr<PrefStore> store);

// Where the player's data lives when no --data-dir is given: $XDG_DATA_HOME/schoolbus, else
// $HOME/.local/share/schoolbus, else schoolbus-data under the working folder.
std::filesystem::path defaultDataDir();

}  // namespace engine
