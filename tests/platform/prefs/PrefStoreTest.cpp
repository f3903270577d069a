#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>

#include "platform/core/Log.h"
#include "platform/prefs/PrefStore.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Values = std::vector<std::pair<std::string, int>>;

// A folder of its own for each test, removed afterwards.
class TempDir {
public:
    TempDir() {
        static int serial = 0;
        path_ = fs::temp_directory_path() /
                ("schoolbus-prefs-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs SQL on a database file directly, to lay out files that are valid SQLite but not ours.
void runSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

std::vector<std::string> errorLines() {
    std::vector<std::string> errors;
    for (const LogLine& line : log().lines()) {
        if (line.level == LogLevel::Error) errors.push_back(line.text);
    }
    return errors;
}

std::vector<fs::path> corruptCopies(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("prefs.sqlite3.corrupt-")) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

class PrefStoreTest : public testing::Test {
protected:
    void SetUp() override { log().clear(); }

    fs::path file() const { return dir_.path() / "prefs.sqlite3"; }
    std::unique_ptr<PrefStore> openStore() const { return PrefStore::open(dir_.path()); }

    TempDir dir_;
};

// The same behaviour whether the settings live in a file or only in memory.
struct StoreKind {
    const char* name;
    bool persistent;
};

class PrefStoreKindTest : public PrefStoreTest, public testing::WithParamInterface<StoreKind> {
protected:
    std::unique_ptr<PrefStore> makeStore() const {
        return GetParam().persistent ? openStore() : PrefStore::inMemory();
    }
};

INSTANTIATE_TEST_SUITE_P(Kinds, PrefStoreKindTest,
                         testing::Values(StoreKind{"File", true}, StoreKind{"InMemory", false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_P(PrefStoreKindTest, MissingKeyReadsZeroAndIsNotPresent) {
    auto store = makeStore();
    EXPECT_EQ(store->isPersistent(), GetParam().persistent);
    EXPECT_EQ(store->getInt("audio.volume"), 0);
    EXPECT_FALSE(store->hasKey("audio.volume"));
    EXPECT_TRUE(store->all().empty());

    store->setInt("route.unlocked", 0);
    EXPECT_TRUE(store->hasKey("route.unlocked"));  // written as 0 is not the same as missing
    EXPECT_FALSE(store->hasKey("route.unlocke"));
    EXPECT_FALSE(store->hasKey("route.unlocked2"));
    EXPECT_EQ(store->getInt("route.unlocked2"), 0);
    EXPECT_EQ(log().errorCount(), 0);
}

TEST_P(PrefStoreKindTest, WriteReplacesAndAllIsSortedByKey) {
    auto store = makeStore();
    store->setInt("b.mirrors", 1);
    store->setInt("a.volume", 80);
    store->setInt("c.camera", 2);
    store->setInt("a.volume", 35);
    store->setInt("b.mirrors", -4);
    EXPECT_EQ(store->getInt("a.volume"), 35);
    EXPECT_EQ(store->all(), (Values{{"a.volume", 35}, {"b.mirrors", -4}, {"c.camera", 2}}));
}

TEST_P(PrefStoreKindTest, DeleteAllLeavesEveryKeyReadingZero) {
    auto store = makeStore();
    store->setInt("audio.volume", 70);
    store->setInt("best.route1", 9120);
    store->deleteAll();
    EXPECT_EQ(store->getInt("audio.volume"), 0);
    EXPECT_EQ(store->getInt("best.route1"), 0);
    EXPECT_FALSE(store->hasKey("audio.volume"));
    EXPECT_TRUE(store->all().empty());

    store->setInt("audio.volume", 5);  // the store stays usable
    EXPECT_EQ(store->all(), (Values{{"audio.volume", 5}}));
}

TEST_P(PrefStoreKindTest, DeleteAllButAPrefixKeepsExactlyThoseKeys) {
    auto store = makeStore();
    for (const char* key : {"audio.volume", "audio", "audiobook", "best.route1", "x.audio.y"})
        store->setInt(key, 1);
    store->deleteAll("audio.");
    EXPECT_EQ(store->all(), (Values{{"audio.volume", 1}}));
    if (GetParam().persistent) {
        store.reset();
        EXPECT_EQ(openStore()->all(), (Values{{"audio.volume", 1}}));
    }
}

TEST_F(PrefStoreTest, ValuesSurviveCloseAndReopen) {
    const Values written{{"extreme.max", std::numeric_limits<int>::max()},
                         {"extreme.max-1", std::numeric_limits<int>::max() - 1},
                         {"extreme.min", std::numeric_limits<int>::min()},
                         {"extreme.min+1", std::numeric_limits<int>::min() + 1},
                         {"minus.one", -1},
                         {"plain", 123456},
                         {"replaced", 7},
                         {"zero", 0}};
    {
        auto store = openStore();
        ASSERT_TRUE(store->isPersistent());
        store->setInt("replaced", 99);
        store->setInt("erased", 1);
        store->deleteAll();
        for (const auto& [key, value] : written) store->setInt(key, value);
    }
    auto reopened = openStore();
    EXPECT_EQ(reopened->all(), written);
    EXPECT_EQ(reopened->file(), file());
    EXPECT_EQ(log().errorCount(), 0);

    reopened->deleteAll();
    reopened.reset();
    EXPECT_TRUE(openStore()->all().empty());
}

TEST_F(PrefStoreTest, KeysWithQuotesAndSqlMetacharactersAreStoredLiterally) {
    // Keys that would break or change a statement if they were pasted into SQL.
    const std::vector<std::string> keys{"it's",
                                        "\"double\"",
                                        "'; DROP TABLE prefs; --",
                                        "a%",
                                        "a_",
                                        "ab",
                                        "AB",
                                        "?1",
                                        ":key",
                                        "back\\slash",
                                        "semi;colon",
                                        "",
                                        " padded ",
                                        std::string("nul\0inside", 10),
                                        "\xc3\xa9t\xc3\xa9"};
    Values expected;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        expected.emplace_back(keys[i], static_cast<int>(i) + 1);
    }
    std::sort(expected.begin(), expected.end());
    {
        auto store = openStore();
        for (const auto& [key, value] : expected) store->setInt(key, value);
    }
    auto reopened = openStore();
    EXPECT_EQ(reopened->all(), expected);
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(reopened->getInt(key), value) << "key [" << key << "]";
    }
    EXPECT_FALSE(reopened->hasKey("a"));
    EXPECT_FALSE(reopened->hasKey("nul"));
    EXPECT_EQ(log().errorCount(), 0);
}

TEST_F(PrefStoreTest, AcknowledgedWritesSurviveSigkill) {
    // The child confirms each write through the pipe as soon as setInt returns and keeps writing,
    // so the kill lands at an arbitrary point, usually inside a later write.
    constexpr std::int32_t kAcknowledged = 50;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        auto store = openStore();
        if (!store->isPersistent()) _exit(1);
        store->setInt("erased", 7);
        store->deleteAll();
        for (std::int32_t trip = 1;; ++trip) {
            store->setInt("trip", trip);
            if (write(pipeFds[1], &trip, sizeof trip) != sizeof trip) _exit(2);
        }
    }
    close(pipeFds[1]);
    std::int32_t acknowledged = 0;
    std::int32_t trip = 0;
    while (acknowledged < kAcknowledged && read(pipeFds[0], &trip, sizeof trip) == sizeof trip) {
        acknowledged = trip;
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(pipeFds[0]);
    ASSERT_EQ(acknowledged, kAcknowledged) << "the child stopped early, status " << status;
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    log().clear();
    auto reopened = openStore();
    EXPECT_EQ(log().errorCount(), 0);
    EXPECT_TRUE(reopened->isPersistent());
    EXPECT_GE(reopened->getInt("trip"), acknowledged);
    EXPECT_FALSE(reopened->hasKey("erased"));
    EXPECT_TRUE(corruptCopies(dir_.path()).empty());
}

// Ways a prefs file can be unusable; each writes the bad file at the given path.
struct BadFile {
    const char* name;
    std::function<void(const fs::path&)> make;
};

class PrefStoreBadFileTest : public PrefStoreTest, public testing::WithParamInterface<BadFile> {};

INSTANTIATE_TEST_SUITE_P(
    Files, PrefStoreBadFileTest,
    testing::Values(
        BadFile{"GarbageBytes",
                [](const fs::path& file) {
                    std::string bytes;
                    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 37 + 11) % 256);
                    writeBytes(file, bytes);
                }},
        BadFile{"DamagedPages",
                [](const fs::path& file) {
                    {
                        auto store = PrefStore::open(file.parent_path());
                        for (int i = 0; i < 2000; ++i) store->setInt("key." + std::to_string(i), i);
                    }
                    // Keep the header and page 1 and smash every page after it.
                    std::string bytes = readBytes(file);
                    ASSERT_GT(bytes.size(), 3 * 4096u);
                    std::fill(bytes.begin() + 4096, bytes.end(), '\xee');
                    writeBytes(file, bytes);
                }},
        BadFile{"ForeignDatabase",
                [](const fs::path& file) {
                    runSql(file, "CREATE TABLE scores (name TEXT, points INTEGER)");
                }},
        BadFile{"WrongColumns",
                [](const fs::path& file) {
                    runSql(file, "CREATE TABLE prefs (name TEXT PRIMARY KEY, value TEXT)");
                }},
        BadFile{"TextValue",
                [](const fs::path& file) {
                    runSql(file,
                           "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                           "INSERT INTO prefs VALUES ('audio.volume', 'loud')");
                }},
        BadFile{"ValueBeyond32Bits",
                [](const fs::path& file) {
                    runSql(file,
                           "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                           "INSERT INTO prefs VALUES ('audio.volume', 4294967296)");
                }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_P(PrefStoreBadFileTest, IsMovedAsideReportedOnceAndReplacedByAFreshFile) {
    GetParam().make(file());
    const std::string badBytes = readBytes(file());
    ASSERT_FALSE(badBytes.empty());
    log().clear();

    {
        auto store = openStore();
        ASSERT_NE(store, nullptr);
        const std::vector<std::string> errors = errorLines();
        ASSERT_EQ(errors.size(), 1u);
        const std::vector<fs::path> copies = corruptCopies(dir_.path());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].filename(), "prefs.sqlite3.corrupt-1");
        EXPECT_EQ(readBytes(copies[0]), badBytes);
        EXPECT_NE(errors[0].find(file().string() + " is unusable ("), std::string::npos)
            << errors[0];
        EXPECT_NE(errors[0].find(copies[0].string()), std::string::npos) << errors[0];
        EXPECT_EQ(errors[0].find('\n'), std::string::npos) << errors[0];

        EXPECT_TRUE(store->isPersistent());
        EXPECT_TRUE(store->all().empty());
        store->setInt("audio.volume", 40);
        EXPECT_EQ(store->getInt("audio.volume"), 40);
    }
    auto reopened = openStore();
    EXPECT_EQ(reopened->getInt("audio.volume"), 40);
    EXPECT_EQ(log().errorCount(), 1);
}

TEST_F(PrefStoreTest, RepeatedCorruptionKeepsEveryBadCopy) {
    writeBytes(file(), "first bad file, not a database at all");
    openStore();
    writeBytes(file(), "second bad file, not a database either");
    auto store = openStore();
    EXPECT_TRUE(store->isPersistent());
    EXPECT_EQ(log().errorCount(), 2);
    const std::vector<fs::path> copies = corruptCopies(dir_.path());
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(readBytes(dir_.path() / "prefs.sqlite3.corrupt-1"),
              "first bad file, not a database at all");
    EXPECT_EQ(readBytes(dir_.path() / "prefs.sqlite3.corrupt-2"),
              "second bad file, not a database either");
}

TEST_F(PrefStoreTest, UnusableFolderFallsBackToMemoryWithOneLogLine) {
    // The data folder's name is taken by a regular file.
    const fs::path dataDir = dir_.path() / "schoolbus";
    writeBytes(dataDir, "a file where the folder should be");

    auto store = PrefStore::open(dataDir);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->isPersistent());
    const std::vector<std::string> errors = errorLines();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find((dataDir / "prefs.sqlite3").string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("in memory"), std::string::npos) << errors[0];
    store->setInt("audio.volume", 55);
    EXPECT_EQ(store->getInt("audio.volume"), 55);
    EXPECT_EQ(readBytes(dataDir), "a file where the folder should be");
    EXPECT_EQ(log().errorCount(), 1);
}

TEST_F(PrefStoreTest, CurrentStoreDefaultsToMemoryAndCanBeReplaced) {
    EXPECT_FALSE(prefs().isPersistent());
    prefs().setInt("audio.volume", 12);
    EXPECT_EQ(prefs().getInt("audio.volume"), 12);

    setPrefs(openStore());
    EXPECT_TRUE(prefs().isPersistent());
    EXPECT_EQ(prefs().getInt("audio.volume"), 0);
    prefs().setInt("audio.volume", 64);

    setPrefs(nullptr);  // closes the file store
    EXPECT_FALSE(prefs().isPersistent());
    EXPECT_EQ(prefs().getInt("audio.volume"), 0);
    EXPECT_EQ(openStore()->getInt("audio.volume"), 64);
}

// Puts an environment variable back as it was when the test ends.
class EnvVar {
public:
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~EnvVar() { set(old_); }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> old_;
};

struct DataDirCase {
    const char* name;
    std::optional<std::string> xdgDataHome;
    std::optional<std::string> home;
    fs::path expected;
};

class DefaultDataDirTest : public testing::TestWithParam<DataDirCase> {};

INSTANTIATE_TEST_SUITE_P(
    Environments, DefaultDataDirTest,
    testing::Values(
        DataDirCase{"XdgDataHome", "/srv/data", "/home/kim", "/srv/data/schoolbus"},
        DataDirCase{"NoXdgDataHome", std::nullopt, "/home/kim", "/home/kim/.local/share/schoolbus"},
        DataDirCase{"EmptyXdgDataHome", "", "/home/kim", "/home/kim/.local/share/schoolbus"},
        DataDirCase{"RelativeXdgDataHomeIsIgnored", "data", "/home/kim",
                    "/home/kim/.local/share/schoolbus"},
        DataDirCase{"NeitherSet", std::nullopt, std::nullopt, "schoolbus-data"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_P(DefaultDataDirTest, FollowsTheXdgRules) {
    const EnvVar xdg("XDG_DATA_HOME", GetParam().xdgDataHome);
    const EnvVar home("HOME", GetParam().home);
    EXPECT_EQ(defaultDataDir(), GetParam().expected);
}

}  // namespace
}  // namespace engine
