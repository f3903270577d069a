// Index of this file
// [SECTION] What went wrong
// [SECTION] The file's layout
// [SECTION] SQLite's answers
// [SECTION] Checking a file
// [SECTION] A file that cannot be used
// [SECTION] Opening
// [SECTION] Keys
// [SECTION] Saving
// [SECTION] The current store

#include "platform/prefs/PrefStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <system_error>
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
            problem = damage(textKey ? "key '" + std::string(key) + "' does not hold a 32-bit integer"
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

// Renames the file to the first free prefs.sqlite3.corrupt-N. Whatever SQLite kept beside it has
// already been folded in or dropped by SQLite when the file was closed.
bool moveAside(const fs::path& file, fs::path& aside, std::string& problem) {
    int n = 0;
    do {
        aside = file;
        aside += ".corrupt-" + std::to_string(++n);
    } while (isTaken(aside));
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) problem = "cannot rename it: " + ec.message();
    return !ec;
}

}  // namespace

// --- Opening ---

void PrefStore::CloseDb::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void PrefStore::FinalizeStatement::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

PrefStore::~PrefStore() {
    if (waiting_.empty()) return;
    log().error("prefs: " + std::to_string(waiting_.size()) + " change(s) never reached " +
                file_.string() + ", the last: " + describe(waiting_.back()));
}

std::unique_ptr<PrefStore> PrefStore::inMemory() {
    return std::unique_ptr<PrefStore>(new PrefStore());
}

std::unique_ptr<PrefStore> PrefStore::open(const fs::path& dataDir,
                                           std::chrono::milliseconds busyTimeout) {
    std::unique_ptr<PrefStore> store(new PrefStore());
    store->file_ = dataDir / kFileName;
    store->busyTimeout_ = busyTimeout;
    const std::string name = store->file_.string();

    Values found;
    PrefProblem problem;
    if (store->connect(found, problem)) {
        store->values_ = std::move(found);
        log().info("prefs: using " + name);
        return store;
    }
    if (!problem.damaged || !isTaken(store->file_)) {
        store->values_ = store->readWhatCan();
        store->stopSaving(problem);
        return store;
    }

    const std::string damaged = problem.text;
    fs::path aside;
    std::string moveProblem;
    if (!moveAside(store->file_, aside, moveProblem)) {
        problem.text += "; it cannot be moved aside: " + moveProblem;
        store->stopSaving(problem);
        return store;
    }
    const std::string moved =
        "prefs: " + name + " is unusable (" + damaged + "); moved it to " + aside.string();
    if (store->connect(found, problem)) {
        log().error(moved + " and started with fresh settings");
        return store;
    }
    log().error(moved);
    store->stopSaving(problem);
    return store;
}

bool PrefStore::connect(Values& found, PrefProblem& problem) {
    found.clear();
    std::error_code ec;
    if (!file_.parent_path().empty()) fs::create_directories(file_.parent_path(), ec);
    if (ec) {
        problem = {"the folder cannot be made: " + ec.message(), SQLITE_CANTOPEN, false};
        return false;
    }
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(file_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        problem = failureOf(raw);
        return false;
    }
    sqlite3_busy_timeout(raw, static_cast<int>(busyTimeout_.count()));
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
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* clear = nullptr;
    if (!exec(raw, "PRAGMA journal_mode=WAL", problem) ||
        !exec(raw, "PRAGMA synchronous=FULL", problem) ||
        (empty && !exec(raw, kCreateTable, problem)) ||
        !prepare(raw,
                 "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                 "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                 upsert, problem)) {
        return false;
    }
    Statement upsertStatement(upsert);
    // ?1 is the prefix of the keys that stay ('' keeps none).
    if (!prepare(raw, "DELETE FROM prefs WHERE ?1 = '' OR substr(key, 1, length(?1)) <> ?1", clear,
                 problem))
        return false;
    db_ = std::move(db);
    upsert_ = std::move(upsertStatement);
    clear_.reset(clear);
    return true;
}

PrefStore::Values PrefStore::readWhatCan() const {
    // Read-only first, which sees the last changes wherever SQLite can keep its shared index
    // beside the file; else the main file alone, as of its last checkpoint.
    const std::pair<std::string, int> ways[] = {
        {file_.string(), SQLITE_OPEN_READONLY},
        {immutableUri(file_), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI}};
    for (const auto& [name, flags] : ways) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
        const Db db(raw);
        if (rc != SQLITE_OK) continue;
        sqlite3_busy_timeout(raw, static_cast<int>(busyTimeout_.count()));
        Values found;
        PrefProblem problem;
        bool empty = false;
        if (hasOurLayout(raw, empty, problem) && (empty || loadValues(raw, found, problem))) {
            return found;
        }
    }
    return {};
}

// --- Keys ---

int PrefStore::getInt(std::string_view key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? 0 : found->second;
}

bool PrefStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PrefStore::setInt(std::string_view key, int value) {
    change({std::string(key), value, false});
}

void PrefStore::deleteAll(std::string_view keepPrefix) {
    change({std::string(keepPrefix), 0, true});
}

std::vector<std::pair<std::string, int>> PrefStore::all() const {
    return {values_.begin(), values_.end()};
}

// --- Saving ---

void PrefStore::change(Change change) {
    if (file_.empty()) {
        apply(change, values_);
        return;
    }
    waiting_.push_back(std::move(change));
    retry();
}

void PrefStore::retry() {
    if (file_.empty() || isSaving()) return;
    if (!db_) {
        Values found;
        PrefProblem problem;
        if (!connect(found, problem)) {
            stopSaving(problem);
            return;
        }
        if (found != values_) {
            if (!waiting_.empty()) {
                log().error("prefs: " + file_.string() +
                            " does not hold what the game read from it; its values stand and " +
                            std::to_string(waiting_.size()) + " change(s) made meanwhile are " +
                            "dropped, the last: " + describe(waiting_.back()));
            }
            values_ = std::move(found);
            waiting_.clear();
        }
    }
    if (!waiting_.empty() && !writeWaiting()) return;
    if (std::exchange(refused_, false)) {
        log().info("prefs: " + file_.string() + " takes writes again");
        app().notify("Progress is being saved again");
    }
}

bool PrefStore::writeWaiting() {
    PrefProblem problem;
    bool written = exec(db_.get(), "BEGIN IMMEDIATE", problem);
    for (auto change = waiting_.begin(); written && change != waiting_.end(); ++change) {
        written = write(*change, problem);
    }
    written = written && exec(db_.get(), "COMMIT", problem);
    if (!written) {
        if (sqlite3_get_autocommit(db_.get()) == 0) {
            sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        stopSaving(problem);
        return false;
    }
    for (const Change& change : waiting_) apply(change, values_);
    waiting_.clear();
    return true;
}

bool PrefStore::write(const Change& change, PrefProblem& problem) {
    sqlite3_stmt* statement = change.erase ? clear_.get() : upsert_.get();
    sqlite3_bind_text(statement, 1, change.key.data(), static_cast<int>(change.key.size()),
                      SQLITE_STATIC);
    if (!change.erase) sqlite3_bind_int(statement, 2, change.value);
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    if (!done) problem = failureOf(db_.get());
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return done;
}

void PrefStore::stopSaving(const PrefProblem& problem) {
    const std::string what =
        waiting_.empty()
            ? "cannot open " + file_.string() + " for writing"
            : "could not " + describe(waiting_.back()) +
                  (waiting_.size() > 1
                       ? " (with " + std::to_string(waiting_.size() - 1) + " earlier change(s))"
                       : std::string()) +
                  " in " + file_.string();
    log().error("prefs: " + what + " (" + problem.text +
                "); progress is not being saved, the game tries again later");
    app().notify("Progress is not being saved: " + std::string(reasonForPlayer(problem.code)));
    refused_ = true;
}

void PrefStore::apply(const Change& change, Values& values) {
    if (!change.erase) {
        values.insert_or_assign(change.key, change.value);
        return;
    }
    std::erase_if(values, [&](const auto& kv) {
        return change.key.empty() || !kv.first.starts_with(change.key);
    });
}

std::string PrefStore::describe(const Change& change) {
    if (!change.erase) return "save '" + change.key + "' = " + std::to_string(change.value);
    return change.key.empty() ? std::string("erase all settings")
                              : "erase all but the '" + change.key + "' settings";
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
