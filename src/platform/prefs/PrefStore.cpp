// Index of this file
// [SECTION] What went wrong
// [SECTION] The file's layout
// [SECTION] SQLite's answers
// [SECTION] Checking a file
// [SECTION] A file that cannot be used
// [SECTION] Side files
// [SECTION] Opening
// [SECTION] Keys
// [SECTION] Saving
// [SECTION] The current store

#include "platform/prefs/PrefStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

#include "platform/app/App.h"
#include "platform/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

// --- What went wrong ---

struct PrefProblem {
    std::string text;      // for the log
    int code = SQLITE_OK;  // SQLite's primary result code, for the player's notice
    bool damaged = false;  // the file itself is bad, as opposed to out of reach
};

namespace {

// --- The file's layout ---

constexpr const char* kFileName = "prefs.sqlite3";

// The layout of our file; a file whose prefs table differs was written by something else.
struct Column {
    std::string_view name;
    std::string_view type;
    bool primaryKey;
};
constexpr std::array<Column, 2> kColumns{{{"key", "TEXT", true}, {"value", "INTEGER", false}}};
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID";

// --- SQLite's answers ---

// Only these codes say something about the file's bytes. Every other failure (busy, locked,
// read-only, full, cannot open, an I/O error, no memory) is about getting at them, and says
// nothing against the file.
PrefProblem failureOf(sqlite3* db) {
    if (!db) return {"out of memory", SQLITE_NOMEM, false};
    const int extended = sqlite3_extended_errcode(db);
    // SQLite's shared index beside the file fails to grow only for want of space.
    const int code = extended == SQLITE_IOERR_SHMSIZE ? SQLITE_FULL : extended & 0xff;
    return {sqlite3_errmsg(db), code, code == SQLITE_CORRUPT || code == SQLITE_NOTADB};
}

PrefProblem damage(std::string text) { return {std::move(text), SQLITE_CORRUPT, true}; }

std::string_view reasonForPlayer(int code) {
    switch (code) {
        case SQLITE_FULL:
            return "the disk is full";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "another program is using the save file";
        case SQLITE_READONLY:
            return "the save file is read-only";
        default:
            return "the save file cannot be written";
    }
}

std::string_view columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(
                      text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string_view();
}

bool exec(sqlite3* db, const char* sql, PrefProblem& problem) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    problem = failureOf(db);
    return false;
}

bool prepare(sqlite3* db, const char* sql, sqlite3_stmt*& statement, PrefProblem& problem) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) return true;
    problem = failureOf(db);
    return false;
}

// --- Checking a file ---

bool isIntact(sqlite3* db, PrefProblem& problem) {
    sqlite3_stmt* check = nullptr;
    if (!prepare(db, "PRAGMA quick_check", check, problem)) return false;
    const int rc = sqlite3_step(check);
    bool intact = false;
    if (rc == SQLITE_ROW) {
        std::string verdict(columnText(check, 0));
        intact = verdict == "ok";
        if (!intact) {
            // The verdict lists every damaged page, one per line; the log keeps one line.
            constexpr std::size_t kShown = 160;
            std::replace(verdict.begin(), verdict.end(), '\n', ' ');
            if (verdict.size() > kShown) verdict = verdict.substr(0, kShown) + "...";
            problem = damage("integrity check failed: " + verdict);
        }
    } else {
        problem = failureOf(db);
    }
    sqlite3_finalize(check);
    return intact;
}

bool sameTypeName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(a.size())) == 0;
}

// Sets `empty` for a database with nothing in it yet, which becomes ours.
bool hasOurLayout(sqlite3* db, bool& empty, PrefProblem& problem) {
    sqlite3_stmt* query = nullptr;
    if (!prepare(db, "SELECT count(*), sum(type = 'table' AND name = 'prefs') FROM sqlite_schema",
                 query, problem)) {
        return false;
    }
    const bool read = sqlite3_step(query) == SQLITE_ROW;
    if (!read) problem = failureOf(db);
    empty = read && sqlite3_column_int(query, 0) == 0;
    const bool hasTable = read && sqlite3_column_int(query, 1) == 1;
    sqlite3_finalize(query);
    if (!read || empty) return read;
    if (!hasTable) {
        problem = damage("wrong schema: no prefs table");
        return false;
    }

    if (!prepare(db, "PRAGMA table_info(prefs)", query, problem)) return false;
    std::string found;
    bool matches = true;
    std::size_t count = 0;
    while (sqlite3_step(query) == SQLITE_ROW) {
        const std::string_view name = columnText(query, 1);
        const std::string_view type = columnText(query, 2);
        const bool primaryKey = sqlite3_column_int(query, 5) != 0;
        found += (count ? ", " : "") + std::string(name) + " " + std::string(type) +
                 (primaryKey ? " primary key" : "");
        matches = matches && count < kColumns.size() && kColumns[count].name == name &&
                  sameTypeName(kColumns[count].type, type) &&
                  kColumns[count].primaryKey == primaryKey;
        ++count;
    }
    sqlite3_finalize(query);
    if (matches && count == kColumns.size()) return true;
    problem = damage("wrong schema: prefs table has columns (" + found + ")");
    return false;
}

bool loadValues(sqlite3* db, std::map<std::string, int, std::less<>>& values,
                PrefProblem& problem) {
    sqlite3_stmt* query = nullptr;
    if (!prepare(db, "SELECT key, value FROM prefs", query, problem)) return false;
    int rc = SQLITE_ROW;
    bool valid = true;
    while (valid && (rc = sqlite3_step(query)) == SQLITE_ROW) {
        // The types first: reading a column converts it, after which its type is the new one.
        const bool textKey = sqlite3_column_type(query, 0) == SQLITE_TEXT;
        const bool integerValue = sqlite3_column_type(query, 1) == SQLITE_INTEGER;
        const std::string_view key = columnText(query, 0);
        const std::int64_t value = sqlite3_column_int64(query, 1);
        valid = textKey && integerValue && value >= std::numeric_limits<int>::min() &&
                value <= std::numeric_limits<int>::max();
        if (valid) {
            values.emplace(key, static_cast<int>(value));
        } else {
            problem =
                damage(textKey ? "key '" + std::string(key) + "' does not hold a 32-bit integer"
                               : std::string("a key that is not text"));
        }
    }
    if (valid && rc != SQLITE_DONE) {
        problem = failureOf(db);
        valid = false;
    }
    sqlite3_finalize(query);
    return valid;
}

// --- A file that cannot be used ---

// The file as an SQLite URI that reads the main file alone, taking no locks and needing no
// shared index beside it: what can still be read in a folder that cannot be written, or of a
// file another program holds exclusively.
std::string immutableUri(const fs::path& file) {
    std::error_code ec;
    std::string uri = "file://";
    for (const char c : fs::absolute(file, ec).string()) {
        if (c == '%' || c == '?' || c == '#') {
            constexpr std::string_view kHex = "0123456789ABCDEF";
            uri += {'%', kHex[static_cast<unsigned char>(c) >> 4], kHex[c & 0xf]};
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

bool isTaken(const fs::path& file) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(file, ec));
}

fs::path besideIt(const fs::path& file, std::string_view suffix) {
    fs::path side = file;
    side += suffix;
    return side;
}

// Renames the file to the first free FILE.<kind>-N.
bool moveAside(const fs::path& file, std::string_view kind, fs::path& aside, std::string& problem) {
    int n = 0;
    do {
        aside = besideIt(file, "." + std::string(kind) + "-" + std::to_string(++n));
    } while (isTaken(aside));
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) problem = "cannot rename it: " + ec.message();
    return !ec;
}

// --- Side files ---

// Whether `name` opens as a sound file of ours with its values readable.
bool isSoundAndOurs(const std::string& name, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, &sqlite3_close_v2);
    if (rc != SQLITE_OK) return false;
    std::map<std::string, int, std::less<>> values;
    PrefProblem problem;
    bool empty = false;
    return isIntact(raw, problem) && hasOurLayout(raw, empty, problem) &&
           (empty || loadValues(raw, values, problem));
}

// A write-ahead log beside the file is replayed into it when the file is opened. One that would
// spoil a sound file of ours was written for another database (copied in with a backup, left
// where a file of another program stood): the check replays it into a copy of the two.
bool isForeignLog(const fs::path& file, const fs::path& log) {
    std::error_code ec;
    if (fs::file_size(log, ec) == 0 || ec) return false;  // nothing to replay
    if (!fs::exists(file, ec)) return true;               // a log left without its file
    static int checks = 0;
    const fs::path scratch =
        fs::temp_directory_path(ec) /
        ("schoolbus-prefs-check-" + std::to_string(::getpid()) + "-" + std::to_string(++checks));
    const fs::path copy = scratch / kFileName;
    fs::remove_all(scratch, ec);
    const bool copied = !ec && fs::create_directories(scratch, ec) &&
                        fs::copy_file(file, copy, ec) &&
                        fs::copy_file(log, besideIt(copy, "-wal"), ec);
    // A log that cannot be checked is taken for the file's own, as SQLite would take it.
    const bool foreign = copied && !isSoundAndOurs(copy.string(), SQLITE_OPEN_READWRITE) &&
                         isSoundAndOurs(immutableUri(file), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    fs::remove_all(scratch, ec);
    return foreign;
}

// A log beside the file that is not its own is moved aside, with its index, before SQLite can
// replay it into the file.
void moveForeignLogAside(const fs::path& file) {
    const fs::path wal = besideIt(file, "-wal");
    if (!isForeignLog(file, wal)) return;
    std::string moved;
    for (const fs::path& side : {wal, besideIt(file, "-shm")}) {
        fs::path aside;
        std::string problem;
        if (!isTaken(side)) continue;
        moved += (moved.empty() ? "" : ", ") +
                 (moveAside(side, "foreign", aside, problem)
                      ? "moved " + side.filename().string() + " to " + aside.string()
                      : side.filename().string() + " " + problem);
    }
    log().error("prefs: " + wal.string() + " is not the log of " + file.string() +
                " (replayed into it, it would spoil it, or the file is gone): " + moved);
}

// SQLite makes its side files with the file's own permissions (and gives an empty one made
// beforehand the same), so a read-only spell of the file once left a read-only -shm that
// refused every write after the file was writable again. Before each opening they are made
// writable wherever the folder is, as any file the game makes there.
void mendSideFiles(const fs::path& file) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (::access(folder.c_str(), W_OK) != 0) return;
    for (const fs::path& side : {besideIt(file, "-wal"), besideIt(file, "-shm")}) {
        struct stat st {};
        if (::stat(side.c_str(), &st) != 0 || ::access(side.c_str(), W_OK) == 0) continue;
        if (::chmod(side.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0)
            log().info("prefs: made " + side.string() + " writable again");
    }
}

std::optional<FileId> idOf(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

std::optional<int> lookup(const std::map<std::string, int, std::less<>>& values,
                          std::string_view key) {
    const auto found = values.find(key);
    return found == values.end() ? std::nullopt : std::optional<int>(found->second);
}

std::string shown(std::optional<int> value) {
    return value ? std::to_string(*value) : std::string("none");
}

// When the file or its log was last written, by anyone.
fs::file_time_type modifiedAt(const fs::path& file) {
    fs::file_time_type latest = fs::file_time_type::min();
    for (const fs::path& part : {file, besideIt(file, "-wal")}) {
        std::error_code ec;
        const fs::file_time_type at = fs::last_write_time(part, ec);
        if (!ec) latest = std::max(latest, at);
    }
    return latest;
}

}  // namespace

// --- Opening ---

void PrefStore::CloseDb::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void PrefStore::FinalizeStatement::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

PrefStore::~PrefStore() {
    if (file_.empty() || changed_.empty()) return;
    // The game is quitting: a wait now freezes no play.
    std::string said;
    PrefProblem problem;
    if (flush(busyTimeout_, said, problem)) return;
    log().error("prefs: " + std::to_string(changed_.size()) + " change(s) never reached " +
                file_.string() + ", the last: " + describeLast() + " (" + problem.text + ")");
}

std::unique_ptr<PrefStore> PrefStore::inMemory() {
    return std::unique_ptr<PrefStore>(new PrefStore());
}

std::unique_ptr<PrefStore> PrefStore::open(const fs::path& dataDir,
                                           std::chrono::milliseconds busyTimeout) {
    std::unique_ptr<PrefStore> store(new PrefStore());
    store->file_ = dataDir / kFileName;
    store->busyTimeout_ = busyTimeout;
    moveForeignLogAside(store->file_);

    Values found;
    PrefProblem problem;
    bool movedAside = false;
    if (store->connectMovingDamageAside(found, problem, store->frameWait(), movedAside)) {
        store->values_ = std::move(found);
        if (!movedAside) log().info("prefs: using " + store->file_.string());
        return store;
    }
    if (!movedAside) store->values_ = store->readWhatCan();
    store->stopSaving(problem, false);
    return store;
}

bool PrefStore::connectMovingDamageAside(Values& found, PrefProblem& problem,
                                         std::chrono::milliseconds wait, bool& movedAside) {
    movedAside = false;
    if (connect(found, problem, wait)) return true;
    if (!problem.damaged || !isTaken(file_)) return false;
    const std::string damaged = problem.text;
    fs::path aside;
    std::string moveProblem;
    if (!moveAside(file_, "corrupt", aside, moveProblem)) {
        problem.text += "; it cannot be moved aside: " + moveProblem;
        return false;
    }
    movedAside = true;
    const bool fresh = connect(found, problem, wait);
    log().error("prefs: " + file_.string() + " is unusable (" + damaged + "); moved it to " +
                aside.string() + (fresh ? " and started a fresh one" : ""));
    return fresh;
}

bool PrefStore::connect(Values& found, PrefProblem& problem, std::chrono::milliseconds wait) {
    found.clear();
    std::error_code ec;
    if (!file_.parent_path().empty()) fs::create_directories(file_.parent_path(), ec);
    if (ec) {
        problem = {"the folder cannot be made: " + ec.message(), SQLITE_CANTOPEN, false};
        return false;
    }
    mendSideFiles(file_);
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(file_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        problem = failureOf(raw);
        return false;
    }
    sqlite3_busy_timeout(raw, static_cast<int>(wait.count()));
    if (sqlite3_db_readonly(raw, "main") == 1) {
        problem = {"the file is read-only", SQLITE_READONLY, false};
        return false;
    }
    // Everything is checked before anything is written, so that a rejected file is moved aside
    // exactly as it was found.
    bool empty = false;
    if (!isIntact(raw, problem) || !hasOurLayout(raw, empty, problem) ||
        (!empty && !loadValues(raw, found, problem))) {
        return false;
    }
    // Write-ahead log with a sync on every commit: one fsync per write, and a write that
    // returned is on disk.
    sqlite3_stmt* statements[3] = {};
    if (!exec(raw, "PRAGMA journal_mode=WAL", problem) ||
        !exec(raw, "PRAGMA synchronous=FULL", problem) ||
        (empty && !exec(raw, kCreateTable, problem)) ||
        !prepare(raw,
                 "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                 "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                 statements[0], problem) ||
        !prepare(raw, "DELETE FROM prefs WHERE key = ?1", statements[1], problem) ||
        !prepare(raw, "PRAGMA data_version", statements[2], problem)) {
        for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
        return false;
    }
    const std::optional<FileId> id = idOf(file_);
    if (!id) {
        for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
        problem = {"the file vanished as it was opened", SQLITE_CANTOPEN, false};
        return false;
    }
    db_ = std::move(db);
    upsert_.reset(statements[0]);
    remove_.reset(statements[1]);
    versionQuery_.reset(statements[2]);
    fileId_ = *id;
    noteSideFiles();
    seenVersion_ = dataVersion();
    return true;
}

void PrefStore::noteSideFiles() {
    sideIds_ = {idOf(besideIt(file_, "-wal")), idOf(besideIt(file_, "-shm"))};
}

void PrefStore::disconnect() {
    upsert_.reset();
    remove_.reset();
    versionQuery_.reset();
    db_.reset();
}

PrefStore::Values PrefStore::readWhatCan() {
    // Read-only first, which sees the last changes wherever SQLite can keep its shared index
    // beside the file; else the main file alone, as of its last checkpoint, which misses the
    // changes still in the log beside it.
    std::error_code ec;
    const bool logged = fs::file_size(besideIt(file_, "-wal"), ec) > 0 && !ec;
    const std::array<std::tuple<std::string, int, bool>, 2> ways{
        {{file_.string(), SQLITE_OPEN_READONLY, false},
         {immutableUri(file_), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, logged}}};
    for (const auto& [name, flags, partial] : ways) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
        const Db db(raw);
        if (rc != SQLITE_OK) continue;
        sqlite3_busy_timeout(raw, static_cast<int>(frameWait().count()));
        Values found;
        PrefProblem problem;
        bool empty = false;
        if (hasOurLayout(raw, empty, problem) && (empty || loadValues(raw, found, problem))) {
            guessed_ = partial;
            if (!partial) fileId_ = idOf(file_);
            return found;
        }
    }
    guessed_ = true;
    return {};
}

long long PrefStore::dataVersion() const {
    sqlite3_stmt* query = versionQuery_.get();
    const long long version =
        sqlite3_step(query) == SQLITE_ROW ? sqlite3_column_int64(query, 0) : -1;
    sqlite3_reset(query);
    return version;
}

// --- Keys ---

int PrefStore::getInt(std::string_view key) const { return lookup(values_, key).value_or(0); }

bool PrefStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PrefStore::setInt(std::string_view key, int value) {
    if (file_.empty()) {
        values_.insert_or_assign(std::string(key), value);
        return;
    }
    const bool saving = isSaving();
    note(std::string(key), value);
    // A store that is not saving writes at its next try, not in this frame.
    if (saving && !changed_.empty()) attempt(frameWait(), false);
}

void PrefStore::deleteAll(std::string_view keepPrefix) {
    std::vector<std::string> erased;
    for (const auto& [key, value] : values_) {
        if (keepPrefix.empty() || !key.starts_with(keepPrefix)) erased.push_back(key);
    }
    const bool saving = isSaving();
    for (const std::string& key : erased) {
        if (file_.empty()) {
            values_.erase(key);
        } else {
            note(key, std::nullopt);
        }
    }
    if (saving && !changed_.empty()) attempt(frameWait(), false);
}

std::vector<std::pair<std::string, int>> PrefStore::all() const {
    return {values_.begin(), values_.end()};
}

std::vector<std::string> PrefStore::unsaved() const {
    std::vector<std::string> keys;
    for (const auto& [key, change] : changed_) keys.push_back(key);
    return keys;
}

void PrefStore::note(const std::string& key, std::optional<int> now) {
    const std::optional<int> old = lookup(values_, key);
    if (old == now && !changed_.contains(key)) return;  // nothing to write
    Change& change = changed_.try_emplace(key, Change{old, {}}).first->second;
    change.at = Clock::now();
    // An erase of a value the game had shown stands over a guess; one of the game's own
    // changes to a value it never saw only takes that change back.
    change.erased = change.erased || (!now && change.base.has_value());
    if (now) {
        values_.insert_or_assign(key, *now);
    } else {
        values_.erase(key);
    }
}

// --- Saving ---

void PrefStore::tick(double realSeconds) {
    if (file_.empty() || isSaving()) {
        sinceTry_ = 0;
        return;
    }
    sinceTry_ += realSeconds;
    if (sinceTry_ >= kRetrySeconds) attempt(frameWait(), true);
}

void PrefStore::retry() {
    if (file_.empty() || isSaving()) return;
    attempt(frameWait(), false);
}

void PrefStore::attempt(std::chrono::milliseconds wait, bool quiet) {
    sinceTry_ = 0;
    std::string said;
    PrefProblem problem;
    if (!flush(wait, said, problem)) {
        // The next try opens the file afresh and reads what it holds then.
        disconnect();
        stopSaving(problem, quiet);
        return;
    }
    // One line on screen: what happened to the progress says that saving works again.
    if (std::exchange(refused_, false)) {
        log().info("prefs: " + file_.string() + " takes writes again");
        if (said.empty()) said = "Progress is being saved again";
    }
    if (!said.empty()) app().notify(said);
}

bool PrefStore::flush(std::chrono::milliseconds wait, std::string& said, PrefProblem& problem) {
    // Another file at the file's place, or none: the game's values go into the one there now.
    const std::optional<FileId> id = idOf(file_);
    const bool present = id.has_value();
    const bool moved = fileId_ && id != fileId_;
    if (moved) {
        log().error("prefs: " + file_.string() + " was " + (present ? "replaced" : "deleted") +
                    " while the game ran; the game's values are written into the one there now");
        // SQLite keeps the side files of a file that has gone, and would replay its log into
        // the next file at that place; the game holds all they hold.
        const std::array<std::optional<FileId>, 2> sides = sideIds_;
        disconnect();
        const std::array<fs::path, 2> paths{besideIt(file_, "-wal"), besideIt(file_, "-shm")};
        for (std::size_t i = 0; i < paths.size(); ++i) {
            std::error_code ec;
            if (sides[i] && idOf(paths[i]) == sides[i]) fs::remove(paths[i], ec);
        }
        moveForeignLogAside(file_);
        fileId_.reset();
        rewrite_ = present ? "Save file replaced while you played: your progress is saved in it"
                           : "Save file deleted while you played: your progress is saved again";
    }
    const bool fresh = !db_;
    bool movedAside = false;
    if (fresh) {
        Values ignored;
        if (!connectMovingDamageAside(ignored, problem, wait, movedAside)) return false;
    }
    sqlite3_busy_timeout(db_.get(), static_cast<int>(wait.count()));
    if (!exec(db_.get(), "BEGIN IMMEDIATE", problem)) return false;
    // What the file holds is read again unless nobody else has written it since the game did.
    const bool readIt = fresh || guessed_ || dataVersion() != seenVersion_;
    Values inFile;
    if (readIt && !loadValues(db_.get(), inFile, problem)) {
        sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    const fs::file_time_type fileTime = readIt ? modifiedAt(file_) : fs::file_time_type::min();
    Values next = readIt ? inFile : values_;
    std::vector<std::pair<std::string, std::optional<int>>> writes;
    const auto put = [&](const std::string& key, std::optional<int> value) {
        if (readIt && lookup(inFile, key) == value) return;
        writes.emplace_back(key, value);
        if (value) {
            next.insert_or_assign(key, *value);
        } else {
            next.erase(key);
        }
    };
    if (!rewrite_.empty() || movedAside) {
        for (const auto& [key, value] : values_) put(key, value);
        for (const auto& [key, change] : changed_) {
            if (!values_.contains(key)) put(key, std::nullopt);
        }
    } else {
        for (const auto& [key, change] : changed_) {
            put(key, readIt ? merged(key, change, lookup(inFile, key), fileTime, said)
                            : lookup(values_, key));
        }
    }
    bool written = true;
    for (auto write = writes.begin(); written && write != writes.end(); ++write) {
        written = writeKey(write->first, write->second, problem);
    }
    if (!written || !exec(db_.get(), "COMMIT", problem)) {
        if (sqlite3_get_autocommit(db_.get()) == 0) {
            sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return false;
    }
    if (readIt && !guessed_) {
        std::size_t others = 0;
        for (const auto& [key, value] : next) {
            if (!changed_.contains(key) && lookup(values_, key) != value) ++others;
        }
        for (const auto& [key, value] : values_) {
            if (!changed_.contains(key) && !next.contains(key)) ++others;
        }
        if (others > 0) {
            log().info("prefs: another program changed " + std::to_string(others) + " key(s) of " +
                       file_.string() + " the game had not; their values stand");
        }
    }
    seenVersion_ = dataVersion();
    noteSideFiles();
    values_ = std::move(next);
    changed_.clear();
    guessed_ = false;
    if (!rewrite_.empty()) said = std::exchange(rewrite_, {});
    return true;
}

std::optional<int> PrefStore::merged(const std::string& key, const Change& change,
                                     std::optional<int> inFile, fs::file_time_type fileTime,
                                     std::string& said) const {
    const std::optional<int> game = lookup(values_, key);
    if (game == change.base) return inFile;  // changed and changed back
    if (inFile == change.base || inFile == game) return game;
    const std::string what = "'" + key + "' changed from " + shown(change.base) + " to " +
                             shown(game) + " while it waited; " + file_.string() + " holds " +
                             shown(inFile);
    if (!guessed_) {
        // Another program changed the key after the game read it: the later change stands.
        const bool theirs = fileTime > change.at;
        const std::optional<int> kept = theirs ? inFile : game;
        log().warning("prefs: " + what + ", written by another program " +
                      (theirs ? "after" : "before") + " the game's change; the newer, " +
                      shown(kept) + ", stands");
        said = "Saving again: another program changed your save; the newer stands";
        return kept;
    }
    // The game changed a value it had to guess: the player keeps what both hold.
    std::optional<int> kept = game;
    const Merge rule = change.erased || !mergeRule_ ? Merge::Latest : mergeRule_(key);
    const auto positive = [](std::optional<int> v) { return v && *v > 0 ? v : std::nullopt; };
    switch (rule) {
        case Merge::Latest:
            break;
        case Merge::Add: {
            const long long sum = static_cast<long long>(inFile.value_or(0)) + game.value_or(0) -
                                  change.base.value_or(0);
            kept = static_cast<int>(std::clamp<long long>(sum, 0, std::numeric_limits<int>::max()));
            break;
        }
        case Merge::Highest:
            kept = std::max(inFile, game);  // none is below every value
            break;
        case Merge::Lowest:
            if (positive(inFile) && (!positive(game) || *inFile < *game)) kept = inFile;
            break;
    }
    log().warning("prefs: " + what +
                  ", which the game could not read when it changed it; "
                  "merged to " +
                  shown(kept));
    if (kept != game) {
        said = "Saving again: what you earned meanwhile was added to your progress";
    }
    return kept;
}

bool PrefStore::writeKey(const std::string& key, std::optional<int> value, PrefProblem& problem) {
    sqlite3_stmt* statement = value ? upsert_.get() : remove_.get();
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (value) sqlite3_bind_int(statement, 2, *value);
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    if (!done) problem = failureOf(db_.get());
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return done;
}

void PrefStore::stopSaving(const PrefProblem& problem, bool quiet) {
    // The quiet tries of every frame say nothing the player has already been told.
    if (quiet && refused_ && problem.code == refusedCode_) return;
    const std::string what =
        changed_.empty()
            ? "cannot open " + file_.string() + " for writing"
            : "could not " + describeLast() +
                  (changed_.size() > 1
                       ? " (with " + std::to_string(changed_.size() - 1) + " other change(s))"
                       : std::string()) +
                  " in " + file_.string();
    log().error("prefs: " + what + " (" + problem.text +
                "); progress is not being saved, the game tries again later");
    app().notify("Progress is not being saved: " + std::string(reasonForPlayer(problem.code)));
    refused_ = true;
    refusedCode_ = problem.code;
}

std::string PrefStore::describeLast() const {
    const auto last =
        std::max_element(changed_.begin(), changed_.end(),
                         [](const auto& a, const auto& b) { return a.second.at < b.second.at; });
    if (last == changed_.end()) return "change nothing";
    const std::optional<int> value = lookup(values_, last->first);
    return value ? "save '" + last->first + "' = " + std::to_string(*value)
                 : "erase '" + last->first + "'";
}

// --- The current store ---

namespace {

std::unique_ptr<PrefStore>& currentStore() {
    static std::unique_ptr<PrefStore> store;
    return store;
}

}  // namespace

PrefStore& prefs() {
    std::unique_ptr<PrefStore>& store = currentStore();
    if (!store) store = PrefStore::inMemory();
    return *store;
}

void setPrefs(std::unique_ptr<PrefStore> store) { currentStore() = std::move(store); }

std::unique_ptr<PrefStore> exchangePrefs(std::unique_ptr<PrefStore> store) {
    std::unique_ptr<PrefStore> previous = std::move(currentStore());
    currentStore() = std::move(store);
    return previous ? std::move(previous) : PrefStore::inMemory();
}

fs::path defaultDataDir() {
    // The XDG rules say a relative XDG_DATA_HOME is to be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "schoolbus";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / "schoolbus";
    return "schoolbus-data";
}

}  // namespace engine
