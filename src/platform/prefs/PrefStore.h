#pragma once
// The player's saved settings and progress (volume, unlocked routes, best times, ...): string keys
// to 32-bit integers, kept in an SQLite file in the player's data folder. Every write is on disk
// before it returns, so quitting, crashing or losing power never loses a setting the game already
// confirmed, and never leaves a half-written file. Reads come from a copy kept in memory; the
// store is used from the main thread only, by one game at a time per folder (DataFolderLock). It
// waits up to a busy timeout for another program that has the file open, and never harms it.
//
// Reads show what is stored, never a write the disk refused. When a write fails (the file or the
// folder is read-only, the disk is full, another program holds the file longer than the busy
// timeout, the folder cannot be made), getInt, hasKey and all() go on returning the stored
// values; the change waits, in order, with any others, and the player is told on screen and in
// the log that progress is not being saved. The store tries again at the next write and at every
// retry() (the game calls it at each scene load). Waiting changes are written only over the
// values they were made on: when the file, once it can be opened again, holds something else (it
// could not be read at start, or was changed meanwhile), the file wins and the changes are
// dropped, with a line in the log. They are lost, too, when the game quits before the file takes
// them.
//
// A file is moved aside (prefs.sqlite3.corrupt-N, never deleted) only when it is proven damaged:
// not a database, a failed integrity check, a layout that is not ours, or a value that is not a
// 32-bit integer. Any other trouble leaves the file exactly as it was found.

#include <chrono>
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

struct PrefProblem;  // why the store cannot use its file

class PrefStore {
public:
    // How long a read or a write waits for another program that holds the file.
    static constexpr std::chrono::milliseconds kBusyTimeout{2000};

    // Opens or creates dataDir/prefs.sqlite3, creating the folder. A damaged file is moved aside
    // and the player starts with fresh settings. A file that cannot be written is read as far as
    // it can be (without its last changes when only the main file can be read) and the store
    // runs without saving, as above. Either way an error line in the log names the file and the
    // reason. Never returns null.
    static std::unique_ptr<PrefStore> open(const std::filesystem::path& dataDir,
                                           std::chrono::milliseconds busyTimeout = kBusyTimeout);
    // Settings that live in memory only (tests, and the store before the client sets one).
    static std::unique_ptr<PrefStore> inMemory();

    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    int getInt(std::string_view key) const;  // the stored value; 0 for a key never written
    bool hasKey(std::string_view key) const;
    void setInt(std::string_view key, int value);
    // Erases every key, or every key but those that start with `keepPrefix` (a player's own
    // settings outlive a reset of the progress).
    void deleteAll(std::string_view keepPrefix = {});
    std::vector<std::pair<std::string, int>> all() const;  // stored, sorted by key

    // Writes the waiting changes, opening the file again first when it could not be opened for
    // writing; tells the player again when progress is still not being saved.
    void retry();
    // Every change so far is on disk, as far as the store knows (a full disk shows only at the
    // next write). False for a store in memory.
    bool isSaving() const { return db_ != nullptr && waiting_.empty(); }
    bool isPersistent() const { return !file_.empty(); }         // kept in the player's file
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
    using Values = std::map<std::string, int, std::less<>>;
    struct Change {
        std::string key;  // the prefix of the keys kept, for an erase
        int value = 0;
        bool erase = false;
    };
    PrefStore() = default;
    // Opens the file for writing, checks it and reads it into `found`; false with the reason.
    bool connect(Values& found, PrefProblem& problem);
    // What a file that cannot be written holds, as far as it can be read; empty when it cannot.
    Values readWhatCan() const;
    void change(Change change);
    bool writeWaiting();
    bool write(const Change& change, PrefProblem& problem);
    // Logs what could not be done and why, and tells the player progress is not being saved.
    void stopSaving(const PrefProblem& problem);
    static void apply(const Change& change, Values& values);
    static std::string describe(const Change& change);

    Db db_;  // declared first so that it outlives the statements
    Statement upsert_;
    Statement clear_;
    std::filesystem::path file_;
    std::chrono::milliseconds busyTimeout_ = kBusyTimeout;
    Values values_;                // as stored
    std::vector<Change> waiting_;  // refused by the disk, in the order they were made
    bool refused_ = false;         // the last attempt failed: the player has been told
};

// The process's current store. Until the client sets the player's file-backed one, this is an
// in-memory store; setting null goes back to a fresh in-memory one.
PrefStore& prefs();
void setPrefs(std::unique_ptr<PrefStore> store);
// Puts `store` in place of the current one and hands the current one back (a replay plays on a
// store of its own and gives the player's back afterwards); null as above.
std::unique_ptr<PrefStore> exchangePrefs(std::unique_ptr<PrefStore> store);

// Where the player's data lives when no --data-dir is given: $XDG_DATA_HOME/schoolbus, else
// $HOME/.local/share/schoolbus, else schoolbus-data under the working folder.
std::filesystem::path defaultDataDir();

}  // namespace engine
