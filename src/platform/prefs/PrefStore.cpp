#include "platform/prefs/PrefStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "platform/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "prefs.sqlite3";

// The layout of our file; a file whose prefs table differs was written by something else.
struct Column {
    std::string_view name;
    std::string_view type;
    bool primaryKey;
};
constexpr std::array<Column, 2> kColumns{{{"key", "TEXT", true}, {"value", "INTEGER", false}}};
constexpr const char* kCreateTable =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID";

std::string errorOf(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

std::string_view columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(
                      text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string_view();
}

bool exec(sqlite3* db, const char* sql, std::string& problem) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    problem = errorOf(db);
    return false;
}

bool prepare(sqlite3* db, const char* sql, sqlite3_stmt*& statement, std::string& problem) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) return true;
    problem = errorOf(db);
    return false;
}

bool isIntact(sqlite3* db, std::string& problem) {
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
            problem = "integrity check failed: " + verdict;
        }
    } else {
        problem = errorOf(db);
    }
    sqlite3_finalize(check);
    return intact;
}

bool sameTypeName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(a.size())) == 0;
}

// Sets `empty` for a database with nothing in it yet, which becomes ours.
bool hasOurLayout(sqlite3* db, bool& empty, std::string& problem) {
    sqlite3_stmt* query = nullptr;
    if (!prepare(db, "SELECT count(*), sum(type = 'table' AND name = 'prefs') FROM sqlite_schema",
                 query, problem)) {
        return false;
    }
    const bool read = sqlite3_step(query) == SQLITE_ROW;
    if (!read) problem = errorOf(db);
    empty = read && sqlite3_column_int(query, 0) == 0;
    const bool hasTable = read && sqlite3_column_int(query, 1) == 1;
    sqlite3_finalize(query);
    if (!read || empty) return read;
    if (!hasTable) {
        problem = "wrong schema: no prefs table";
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
    problem = "wrong schema: prefs table has columns (" + found + ")";
    return false;
}

bool loadValues(sqlite3* db, std::map<std::string, int, std::less<>>& values,
                std::string& problem) {
    sqlite3_stmt* query = nullptr;
    if (!prepare(db, "SELECT key, value FROM prefs", query, problem)) return false;
    int rc = SQLITE_ROW;
    bool valid = true;
    while (valid && (rc = sqlite3_step(query)) == SQLITE_ROW) {
        const std::string_view key = columnText(query, 0);
        const std::int64_t value = sqlite3_column_int64(query, 1);
        valid = sqlite3_column_type(query, 0) == SQLITE_TEXT &&
                sqlite3_column_type(query, 1) == SQLITE_INTEGER &&
                value >= std::numeric_limits<int>::min() &&
                value <= std::numeric_limits<int>::max();
        if (valid) {
            values.emplace(key, static_cast<int>(value));
        } else {
            problem = "key '" + std::string(key) + "' does not hold a 32-bit integer";
        }
    }
    if (valid && rc != SQLITE_DONE) {
        problem = errorOf(db);
        valid = false;
    }
    sqlite3_finalize(query);
    return valid;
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

constexpr std::string_view kInMemory = "; keeping settings in memory for this run";

}  // namespace

void PrefStore::CloseDb::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void PrefStore::FinalizeStatement::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

PrefStore::~PrefStore() = default;

std::unique_ptr<PrefStore> PrefStore::inMemory() {
    return std::unique_ptr<PrefStore>(new PrefStore());
}

std::unique_ptr<PrefStore> PrefStore::inMemoryAfter(std::string_view problem) {
    log().error(std::string(problem) + std::string(kInMemory));
    return inMemory();
}

std::unique_ptr<PrefStore> PrefStore::open(const fs::path& dataDir) {
    const fs::path file = dataDir / kFileName;
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        return inMemoryAfter("prefs: cannot keep " + file.string() +
                             ", the folder cannot be made (" + ec.message() + ")");
    }

    std::string problem;
    if (auto store = openFile(file, problem)) {
        log().info("prefs: using " + file.string());
        return store;
    }
    const std::string unusable = "prefs: " + file.string() + " is unusable (" + problem + ")";
    if (!isTaken(file)) return inMemoryAfter(unusable);

    fs::path aside;
    std::string moveProblem;
    if (!moveAside(file, aside, moveProblem)) {
        return inMemoryAfter(unusable + " and could not be moved aside (" + moveProblem + ")");
    }
    const std::string moved = unusable + "; moved it to " + aside.string();
    std::string freshProblem;
    if (auto store = openFile(file, freshProblem)) {
        log().error(moved + " and started with fresh settings");
        return store;
    }
    return inMemoryAfter(moved + ", but a new file failed too (" + freshProblem + ")");
}

std::unique_ptr<PrefStore> PrefStore::openFile(const fs::path& file, std::string& problem) {
    auto store = inMemory();
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    store->db_.reset(raw);
    if (rc != SQLITE_OK) {
        problem = errorOf(raw);
        return nullptr;
    }
    if (sqlite3_db_readonly(raw, "main") == 1) {
        problem = "the file is read-only";
        return nullptr;
    }
    // Everything is checked before anything is written, so that a rejected file is moved aside
    // exactly as it was found.
    bool empty = false;
    if (!isIntact(raw, problem) || !hasOurLayout(raw, empty, problem) ||
        (!empty && !loadValues(raw, store->values_, problem))) {
        return nullptr;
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
        return nullptr;
    }
    store->upsert_.reset(upsert);
    // ?1 is the prefix of the keys that stay ('' keeps none).
    if (!prepare(raw, "DELETE FROM prefs WHERE ?1 = '' OR substr(key, 1, length(?1)) <> ?1", clear,
                 problem))
        return nullptr;
    store->clear_.reset(clear);
    store->file_ = file;
    return store;
}

int PrefStore::getInt(std::string_view key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? 0 : found->second;
}

bool PrefStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PrefStore::setInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), value);
    if (!db_) return;
    // An empty view may have no data pointer, which SQLite would bind as NULL.
    sqlite3_bind_text(upsert_.get(), 1, key.empty() ? "" : key.data(), static_cast<int>(key.size()),
                      SQLITE_STATIC);
    sqlite3_bind_int(upsert_.get(), 2, value);
    run(upsert_.get(), "save '" + std::string(key) + "' = " + std::to_string(value));
}

void PrefStore::deleteAll(std::string_view keepPrefix) {
    std::erase_if(values_, [&](const auto& kv) {
        return keepPrefix.empty() || !kv.first.starts_with(keepPrefix);
    });
    if (!db_) return;
    sqlite3_bind_text(clear_.get(), 1, keepPrefix.empty() ? "" : keepPrefix.data(),
                      static_cast<int>(keepPrefix.size()), SQLITE_TRANSIENT);
    run(clear_.get(), keepPrefix.empty()
                          ? std::string("erase all settings")
                          : "erase all but the '" + std::string(keepPrefix) + "' settings");
}

void PrefStore::run(sqlite3_stmt* statement, std::string_view what) {
    if (sqlite3_step(statement) != SQLITE_DONE) {
        log().error("prefs: could not " + std::string(what) + " in " + file_.string() + " (" +
                    errorOf(db_.get()) + "); the change holds until the game quits");
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

std::vector<std::pair<std::string, int>> PrefStore::all() const {
    return {values_.begin(), values_.end()};
}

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

fs::path defaultDataDir() {
    // The XDG rules say a relative XDG_DATA_HOME is to be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "schoolbus";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / "schoolbus";
    return "schoolbus-data";
}

}  // namespace engine
