#pragma once
// The player's saved settings and progress (volume, unlocked routes, best times, ...): string keys
// to 32-bit integers, kept in an SQLite file in the player's data folder. A write that returns
// with the store saving is on disk, so quitting, crashing or losing power never loses a setting
// the game confirmed, and never leaves a half-written file. Reads come from the game's copy in
// memory; the store is used from the main thread only, by one game at a time per folder
// (DataFolderLock), and never harms another program that has the file open.
//
// No frame waits for the file: a write waits at most kFrameWait for another program that holds
// it. When a write fails (the file or the folder is read-only, the disk is full, another program
// holds the file, the folder cannot be made), the game plays on with the change (reads show it),
// the change waits with any others, and the player is told on screen and in the log that
// progress is not being saved. The store tries again every kRetrySeconds of play (tick), quietly,
// and at every retry() (at each scene load), where it tells the player again; at quit it waits up
// to the busy timeout for one last try. unsaved() lists the keys whose value is not on disk.
//
// Each waiting change remembers the value it was made on. Once the file takes writes again:
// - a key the file still holds as it was gets the change;
// - a key another program changed meanwhile keeps the newer of the two changes (the file's when
//   it was modified after the game's change), and the log and the screen say so;
// - a key whose value the game had to guess (the file could not be read at start, or only its
//   main part without its last changes) is merged by the key's Merge rule, so that the player
//   keeps both: coins earned meanwhile are added to the file's, the better best time stays. A
//   key the game erased meanwhile stays erased; a key of the file the game never saw is kept.
// A save file deleted or replaced under the running game is noticed at the next write, said on
// screen, and the game's values are written into the file found at its place.
//
// A file is moved aside (prefs.sqlite3.corrupt-N, never deleted) only when it is proven damaged:
// not a database, a failed integrity check, a layout that is not ours, or a value that is not a
// 32-bit integer. A write-ahead log beside it that would spoil a sound file when replayed into
// it belongs to another database: it is moved aside (prefs.sqlite3-wal.foreign-N, with its index
// -shm) before the file is opened. The side files SQLite keeps beside the file are made writable
// before each opening wherever the folder is, so that a spell of a read-only save file does not
// outlive itself. Any other trouble leaves the file exactly as it was found.

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

struct PrefProblem;  // why the store cannot use its file

// Which file a path named when the store last looked, to tell when another took its place.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

class PrefStore {
public:
    // The longest a frame waits for another program that holds the file.
    static constexpr std::chrono::milliseconds kFrameWait{3};
    // How long the last write at quit waits for it.
    static constexpr std::chrono::milliseconds kBusyTimeout{2000};
    // Seconds of play between two quiet tries of a store that is not saving.
    static constexpr double kRetrySeconds = 0.5;

    // How a change made on a guessed value joins the file's value for that key (see above).
    enum class Merge {
        Latest,   // the game's change stands: a choice the player made
        Add,      // the file's value plus what the game added or spent, kept at 0 and above
        Highest,  // the larger: how far the player got
        Lowest,   // the smaller, where 0 or less (or none) means never set: a best time
    };
    using MergeRule = Merge (*)(std::string_view key);

    // Opens or creates dataDir/prefs.sqlite3, creating the folder. A damaged file is moved aside
    // and the player starts with fresh settings. A file that cannot be written is read as far as
    // it can be and the store runs without saving, as above. Either way an error line in the log
    // names the file and the reason. Never returns null.
    static std::unique_ptr<PrefStore> open(const std::filesystem::path& dataDir,
                                           std::chrono::milliseconds busyTimeout = kBusyTimeout);
    // Settings that live in memory only (tests, and the store before the client sets one).
    static std::unique_ptr<PrefStore> inMemory();

    // Writes what is waiting (waiting at most the busy timeout); logs what is lost otherwise.
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // How keys merge; every key is Latest until the game says otherwise.
    void setMergeRule(MergeRule rule) { mergeRule_ = rule; }

    int getInt(std::string_view key) const;  // the game's value; 0 for a key never written
    bool hasKey(std::string_view key) const;
    void setInt(std::string_view key, int value);
    // Erases every key, or every key but those that start with `keepPrefix` (a player's own
    // settings outlive a reset of the progress).
    void deleteAll(std::string_view keepPrefix = {});
    std::vector<std::pair<std::string, int>> all() const;  // the game's values, sorted by key

    // Writes the waiting changes, opening the file again first when it could not be opened for
    // writing; tells the player again when progress is still not being saved.
    void retry();
    // Once a frame, with the frame's real time: a store that is not saving tries again, quietly,
    // every kRetrySeconds.
    void tick(double realSeconds);
    // Every change so far is on disk, as far as the store knows (a full disk shows only at the
    // next write). False for a store in memory.
    bool isSaving() const { return db_ != nullptr && changed_.empty(); }
    std::vector<std::string> unsaved() const;  // keys changed and not yet on disk, sorted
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
    using Clock = std::filesystem::file_time_type::clock;
    // A key the game changed since it last wrote the file.
    struct Change {
        std::optional<int> base;  // the value it was changed from: as last read or written
        Clock::time_point at;     // when the game last changed it
        bool erased = false;      // the game erased it since: its value stands over a guess
    };
    PrefStore() = default;
    // Opens the file for writing, checks it and reads it into `found`; false with the reason.
    bool connect(Values& found, PrefProblem& problem, std::chrono::milliseconds wait);
    // The same, moving a damaged file aside first (and saying so) and connecting to a fresh one.
    bool connectMovingDamageAside(Values& found, PrefProblem& problem,
                                  std::chrono::milliseconds wait, bool& movedAside);
    // What a file that cannot be written holds, as far as it can be read; sets guessed_ unless
    // that is all of it.
    Values readWhatCan();
    void note(const std::string& key, std::optional<int> now);
    // One try at writing what waits, waiting at most `wait`; `quiet` logs a refusal only when
    // its reason is new.
    void attempt(std::chrono::milliseconds wait, bool quiet);
    bool flush(std::chrono::milliseconds wait, std::string& said, PrefProblem& problem);
    // What the file should hold for a changed key, given what it holds now.
    std::optional<int> merged(const std::string& key, const Change& change,
                              std::optional<int> inFile, Clock::time_point fileTime,
                              std::string& said) const;
    bool writeKey(const std::string& key, std::optional<int> value, PrefProblem& problem);
    long long dataVersion() const;
    void disconnect();
    void noteSideFiles();  // which log and index the connection has beside the file
    std::chrono::milliseconds frameWait() const { return std::min(kFrameWait, busyTimeout_); }
    std::string describeLast() const;  // the latest change still waiting
    // Logs what could not be done and why, and tells the player progress is not being saved.
    void stopSaving(const PrefProblem& problem, bool quiet);

    Db db_;  // declared first so that it outlives the statements
    Statement upsert_;
    Statement remove_;
    Statement versionQuery_;
    std::filesystem::path file_;
    std::chrono::milliseconds busyTimeout_ = kBusyTimeout;
    MergeRule mergeRule_ = nullptr;
    Values values_;                                       // the game's
    std::map<std::string, Change, std::less<>> changed_;  // not yet on disk
    bool guessed_ = false;          // values_ were not read from the whole file
    std::optional<FileId> fileId_;  // of the file last opened, or read whole
    std::string rewrite_;           // another file took its place: all the game's values go into it
    std::array<std::optional<FileId>, 2> sideIds_;  // its log and index, as last seen
    long long seenVersion_ = 0;  // the file's data version when the store last read or wrote it
    bool refused_ = false;       // the last attempt failed: the player has been told
    int refusedCode_ = 0;        // why, for the quiet tries
    double sinceTry_ = 0;        // seconds of play since the last try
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
