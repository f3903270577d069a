#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/app/App.h"
#include "platform/core/Log.h"
#include "platform/prefs/DataFolderLock.h"
#include "platform/prefs/PrefStore.h"
#include "support/EngineTest.h"
#include "support/RowName.h"
#include "support/RunGame.h"
#include "support/TempDir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Values = std::vector<std::pair<std::string, int>>;

using testsupport::TempDir;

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

class PrefStoreTest : public testsupport::EngineTest {
protected:
    fs::path file() const { return dir_.path() / "prefs.sqlite3"; }
    std::unique_ptr<PrefStore> openStore() const { return PrefStore::open(dir_.path()); }

    TempDir dir_{"prefs"};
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
                         testsupport::RowName());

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
        // Once read as the text of its bytes: reading a blob as text turns its type to text.
        BadFile{"BlobKey",
                [](const fs::path& file) {
                    runSql(file,
                           "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                           "INSERT INTO prefs VALUES (CAST('Level' AS BLOB), 3)");
                }},
        BadFile{"ValueBeyond32Bits",
                [](const fs::path& file) {
                    runSql(file,
                           "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                           "INSERT INTO prefs VALUES ('audio.volume', 4294967296)");
                }}),
    testsupport::RowName());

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

TEST_F(PrefStoreTest, UnusableFolderRunsWithoutSavingAndRetriesLater) {
    // The data folder's name is taken by a regular file.
    const fs::path dataDir = dir_.path() / "schoolbus";
    writeBytes(dataDir, "a file where the folder should be");

    auto store = PrefStore::open(dataDir);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->isPersistent());
    EXPECT_FALSE(store->isSaving());
    const std::vector<std::string> errors = errorLines();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find((dataDir / "prefs.sqlite3").string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("not being saved"), std::string::npos) << errors[0];
    store->setInt("audio.volume", 55);
    EXPECT_EQ(store->getInt("audio.volume"), 0);  // not stored anywhere
    EXPECT_EQ(readBytes(dataDir), "a file where the folder should be");

    fs::remove(dataDir);  // the player clears the way
    store->retry();
    EXPECT_TRUE(store->isSaving());
    EXPECT_EQ(store->getInt("audio.volume"), 55);
    store.reset();
    EXPECT_EQ(PrefStore::open(dataDir)->getInt("audio.volume"), 55);
}

// Ways the disk can refuse, as SQLite meets them. A VFS in front of the system's becomes SQLite's
// default for one test and makes the disk misbehave the way a read-only file, a read-only folder,
// a full disk or a file that cannot be read does. Real permissions would not stop root, who may be
// running the tests; this works for everyone.
enum class Fault { None, ReadOnlyFile, ReadOnlyFolder, FullDisk, Unreadable };

class FaultyDisk {
public:
    FaultyDisk() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;  // the system's methods ignore the VFS they are called through
        vfs_.zName = "faulty-disk";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = &FaultyDisk::open;
        vfs_.xDelete = [](sqlite3_vfs*, const char* name, int sync) {
            return fault == Fault::ReadOnlyFolder ? SQLITE_IOERR_DELETE
                                                  : real_->xDelete(real_, name, sync);
        };
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultyDisk() {
        sqlite3_vfs_unregister(&vfs_);
        fault = Fault::None;
    }
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    static inline Fault fault = Fault::None;

private:
    struct File {
        sqlite3_file base;  // first, as SQLite sees it
        sqlite3_file* real;
        const char* name;  // SQLite keeps it until the file is closed
    };
    static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* outFlags) {
        auto* shim = reinterpret_cast<File*>(file);
        shim->base.pMethods = nullptr;
        shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
        shim->name = name;
        const bool mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        if (mainDb && fault == Fault::Unreadable) return SQLITE_CANTOPEN;
        if (mainDb && fault == Fault::ReadOnlyFile) {
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        if (fault == Fault::ReadOnlyFolder && (flags & SQLITE_OPEN_CREATE) && name &&
            !fs::exists(name)) {
            return SQLITE_CANTOPEN;
        }
        const int rc = real_->xOpen(real_, name, shim->real, flags, outFlags);
        if (shim->real->pMethods) shim->base.pMethods = &kMethods;
        return rc;
    }

    // SQLite's shared index beside the file is made and grown inside the system's VFS, not
    // through open and write: a folder that cannot be written refuses to make it, a full disk to
    // grow it.
    static int shmMap(sqlite3_file* file, int page, int pageSize, int extend, void volatile** p) {
        const std::string index = std::string(reinterpret_cast<File*>(file)->name) + "-shm";
        std::error_code ec;
        const auto size = fs::file_size(index, ec);
        if (fault == Fault::ReadOnlyFolder && ec) return SQLITE_CANTOPEN;
        if (fault == Fault::FullDisk && extend &&
            (ec || size < static_cast<std::uintmax_t>(page + 1) * pageSize)) {
            return SQLITE_IOERR_SHMSIZE;
        }
        return real(file)->pMethods->xShmMap(real(file), page, pageSize, extend, p);
    }

    static inline sqlite3_vfs* real_ = nullptr;
    static inline const sqlite3_io_methods kMethods{
        3,
        [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
        [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
            return real(f)->pMethods->xRead(real(f), data, amount, offset);
        },
        [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
            return fault == Fault::FullDisk
                       ? SQLITE_FULL
                       : real(f)->pMethods->xWrite(real(f), data, amount, offset);
        },
        [](sqlite3_file* f, sqlite3_int64 size) {
            return real(f)->pMethods->xTruncate(real(f), size);
        },
        [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); },
        [](sqlite3_file* f, sqlite3_int64* size) {
            return real(f)->pMethods->xFileSize(real(f), size);
        },
        [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
        [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
        [](sqlite3_file* f, int* out) {
            return real(f)->pMethods->xCheckReservedLock(real(f), out);
        },
        [](sqlite3_file* f, int op, void* arg) {
            return real(f)->pMethods->xFileControl(real(f), op, arg);
        },
        [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
        [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
        &FaultyDisk::shmMap,
        [](sqlite3_file* f, int offset, int n, int flags) {
            return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
        },
        [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
        [](sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); },
        [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** p) {
            return real(f)->pMethods->xFetch(real(f), offset, amount, p);
        },
        [](sqlite3_file* f, sqlite3_int64 offset, void* p) {
            return real(f)->pMethods->xUnfetch(real(f), offset, p);
        }};

    sqlite3_vfs vfs_{};
};

const Values kSaved{{"Level", 4}, {"SavedLevel", 3}, {"TotalMoney", 1200}};

// A healthy file from an earlier run, closed cleanly; its bytes.
class PrefStoreTroubleTest : public PrefStoreTest {
protected:
    void SetUp() override {
        {
            auto store = openStore();
            for (const auto& [key, value] : kSaved) store->setInt(key, value);
        }
        saved_ = readBytes(file());
        ASSERT_FALSE(saved_.empty());
        log().clear();
        app().reset();
    }

    // The file is as the earlier run left it, and nothing was moved aside.
    void expectUntouched() const {
        EXPECT_EQ(readBytes(file()), saved_);
        EXPECT_TRUE(corruptCopies(dir_.path()).empty());
    }

    static bool toldThePlayer() {
        const std::vector<std::string>& notices = app().notices();
        return std::any_of(notices.begin(), notices.end(), [](const std::string& notice) {
            return notice.starts_with("Progress is not being saved");
        });
    }

    std::string saved_;
};

struct Trouble {
    const char* name;
    Fault fault;
    bool readable;     // the values can still be read
    const char* told;  // what the player reads on screen
};

class PrefStoreFaultTest : public PrefStoreTroubleTest,
                           public testing::WithParamInterface<Trouble> {
protected:
    FaultyDisk disk_;
};

INSTANTIATE_TEST_SUITE_P(
    Faults, PrefStoreFaultTest,
    testing::Values(
        Trouble{"ReadOnlyFile", Fault::ReadOnlyFile, true, "the save file is read-only"},
        Trouble{"ReadOnlyFolder", Fault::ReadOnlyFolder, true, "the save file cannot be written"},
        Trouble{"FullDisk", Fault::FullDisk, true, "the disk is full"},
        Trouble{"Unreadable", Fault::Unreadable, false, "the save file cannot be written"}),
    testsupport::RowName());

TEST_P(PrefStoreFaultTest, AtStartTheFileIsKeptReadAndRetriedNeverMovedAside) {
    FaultyDisk::fault = GetParam().fault;
    auto store = openStore();
    EXPECT_TRUE(store->isPersistent());
    EXPECT_FALSE(store->isSaving());
    EXPECT_EQ(store->all(), GetParam().readable ? kSaved : Values{});
    EXPECT_EQ(log().errorCount(), 1);
    EXPECT_EQ(app().notices(), std::vector<std::string>{"Progress is not being saved: " +
                                                        std::string(GetParam().told)});

    // A refused write reads as what is stored, and waits.
    store->setInt("TotalMoney", 1500);
    EXPECT_EQ(store->getInt("TotalMoney"), GetParam().readable ? 1200 : 0);
    EXPECT_FALSE(store->isSaving());
    store->retry();  // still refused
    EXPECT_FALSE(store->isSaving());
    expectUntouched();

    FaultyDisk::fault = Fault::None;
    app().reset();
    store->retry();
    EXPECT_TRUE(store->isSaving());
    EXPECT_EQ(app().notices(), std::vector<std::string>{"Progress is being saved again"});
    // A change made on values the store could not read is not written over the file's.
    const int expected = GetParam().readable ? 1500 : 1200;
    EXPECT_EQ(store->getInt("TotalMoney"), expected);
    EXPECT_EQ(store->getInt("SavedLevel"), 3);
    store.reset();
    EXPECT_EQ(openStore()->getInt("TotalMoney"), expected);
    EXPECT_TRUE(corruptCopies(dir_.path()).empty());
}

TEST_F(PrefStoreTroubleTest, DiskFullInPlayKeepsTheStoredValuesAndWritesChangesInOrderLater) {
    FaultyDisk disk;
    auto store = openStore();
    ASSERT_TRUE(store->isSaving());
    FaultyDisk::fault = Fault::FullDisk;
    store->setInt("TotalMoney", 1500);
    store->deleteAll("Saved");
    store->setInt("Level", 1);
    EXPECT_EQ(store->all(), kSaved);  // what `state` lists: what is stored
    EXPECT_FALSE(store->isSaving());
    EXPECT_TRUE(toldThePlayer());
    const std::vector<std::string> errors = errorLines();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[2].find("could not save 'Level' = 1 (with 2 earlier change(s)) in " +
                             file().string()),
              std::string::npos)
        << errors[2];
    store.reset();  // the game quits before the disk has room: the changes are lost, and said so
    EXPECT_EQ(log().errorCount(), 4);
    expectUntouched();

    FaultyDisk::fault = Fault::None;
    store = openStore();
    FaultyDisk::fault = Fault::FullDisk;
    store->setInt("TotalMoney", 1500);
    store->deleteAll("Saved");
    store->setInt("Level", 1);
    FaultyDisk::fault = Fault::None;
    store->retry();
    const Values expected{{"Level", 1}, {"SavedLevel", 3}};
    EXPECT_EQ(store->all(), expected);
    store.reset();
    EXPECT_EQ(openStore()->all(), expected);
}

// Opens the file as another program would.
struct OtherConnection {
    explicit OtherConnection(const fs::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    }
    ~OtherConnection() { sqlite3_close(db); }
    void run(const char* sql) const {
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
    }
    sqlite3* db = nullptr;
};

constexpr std::chrono::milliseconds kShortWait{20};

TEST_F(PrefStoreTroubleTest, WriteLockedByAnotherProgramWaitsThenIsWritten) {
    OtherConnection other(file());
    other.run("BEGIN IMMEDIATE");  // holds the write lock; readers still read
    auto store = PrefStore::open(dir_.path(), kShortWait);
    EXPECT_TRUE(store->isSaving());
    EXPECT_EQ(store->all(), kSaved);
    store->setInt("TotalMoney", 1500);
    EXPECT_EQ(store->getInt("TotalMoney"), 1200);
    EXPECT_FALSE(store->isSaving());
    EXPECT_TRUE(toldThePlayer());
    expectUntouched();

    other.run("ROLLBACK");
    store->retry();
    EXPECT_TRUE(store->isSaving());
    EXPECT_EQ(store->getInt("TotalMoney"), 1500);
    store.reset();
    EXPECT_EQ(openStore()->getInt("TotalMoney"), 1500);
}

TEST_F(PrefStoreTroubleTest, HeldExclusivelyAtStartIsReadAndWrittenOnceFree) {
    {
        // Takes the file for itself at its first read, as after a crash while it recovers.
        OtherConnection other(file());
        other.run("PRAGMA locking_mode=EXCLUSIVE");
        other.run("SELECT count(*) FROM prefs");
        auto store = PrefStore::open(dir_.path(), kShortWait);
        EXPECT_FALSE(store->isSaving());
        EXPECT_EQ(store->all(), kSaved);  // the main file, read without locks
        store->setInt("TotalMoney", 1500);
        EXPECT_EQ(store->getInt("TotalMoney"), 1200);
        EXPECT_TRUE(toldThePlayer());
        expectUntouched();

        sqlite3_close(other.db);
        other.db = nullptr;
        store->retry();
        EXPECT_TRUE(store->isSaving());
        EXPECT_EQ(store->getInt("TotalMoney"), 1500);
    }
    EXPECT_EQ(openStore()->getInt("TotalMoney"), 1500);
    EXPECT_TRUE(corruptCopies(dir_.path()).empty());
}

TEST_F(PrefStoreTroubleTest, ConcurrentWritersNeverReportAFailedWriteAsStored) {
    // Each writer says, write by write, whether its store then read the value back as stored.
    constexpr int kWriters = 3;
    constexpr int kWrites = 100;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<std::array<int, 2>> claims(kWriters);
    std::vector<pid_t> writers;
    for (int k = 0; k < kWriters; ++k) {
        ASSERT_EQ(pipe(claims[k].data()), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(go[1]);
            char start = 0;
            if (read(go[0], &start, 1) != 0) _exit(2);  // all start together, when go closes
            auto store = openStore();
            for (int n = 0; n < kWrites; ++n) {
                const std::string key = "writer" + std::to_string(k) + "." + std::to_string(n);
                store->setInt(key, n + 1);
                const char stored = store->getInt(key) == n + 1 ? 1 : 0;
                if (write(claims[k][1], &stored, 1) != 1) _exit(2);
            }
            _exit(store->isSaving() ? 0 : 1);
        }
        close(claims[k][1]);
        writers.push_back(child);
    }
    close(go[0]);
    close(go[1]);
    for (const pid_t child : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    auto store = openStore();
    EXPECT_EQ(log().errorCount(), 0);
    EXPECT_TRUE(corruptCopies(dir_.path()).empty());
    for (int k = 0; k < kWriters; ++k) {
        std::string claimed(kWrites, '\0');
        EXPECT_EQ(read(claims[k][0], claimed.data(), kWrites), kWrites);
        close(claims[k][0]);
        for (int n = 0; n < kWrites; ++n) {
            const std::string key = "writer" + std::to_string(k) + "." + std::to_string(n);
            // Waiting for the others, every write gets through; none is claimed and missing.
            EXPECT_EQ(claimed[n], 1) << key;
            EXPECT_EQ(store->getInt(key), n + 1) << key;
        }
    }
    for (const auto& [key, value] : kSaved) EXPECT_EQ(store->getInt(key), value);
}

TEST_F(PrefStoreTest, OneLockPerDataFolderUntilItsHolderLetsGo) {
    {
        DataFolderLock first(dir_.path());
        ASSERT_TRUE(first.held()) << first.problem();
        EXPECT_EQ(first.file(), dir_.path() / "prefs.lock");
        DataFolderLock second(dir_.path());
        EXPECT_FALSE(second.held());
        EXPECT_TRUE(second.takenByAnotherGame());
        EXPECT_NE(second.problem().find("another copy"), std::string::npos) << second.problem();

        TempDir elsewhere{"prefs"};
        EXPECT_TRUE(DataFolderLock(elsewhere.path()).held());  // other folders are free

        // Deleting the lock file under the running game once let a second copy in.
        fs::remove(dir_.path() / "prefs.lock");
        DataFolderLock third(dir_.path());
        EXPECT_FALSE(third.held());
        EXPECT_TRUE(third.takenByAnotherGame()) << third.problem();
    }
    DataFolderLock again(dir_.path());
    EXPECT_TRUE(again.held());
}

TEST_F(PrefStoreTest, AKilledGameLeavesItsFolderFree) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        DataFolderLock lock(dir_.path());
        const char held = lock.held() ? 1 : 0;
        if (write(ready[1], &held, 1) != 1) _exit(2);
        pause();  // until killed
        _exit(0);
    }
    close(ready[1]);
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    ASSERT_EQ(held, 1);
    EXPECT_TRUE(DataFolderLock(dir_.path()).takenByAnotherGame());  // from another process too

    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(DataFolderLock(dir_.path()).held());
}

TEST_F(PrefStoreTroubleTest, ASecondGameOnTheSameFolderSaysSoAndExits) {
    const DataFolderLock running(dir_.path());  // the first game
    ASSERT_TRUE(running.held());
    const testsupport::GameRun game = testsupport::runGame(
        {"--headless", "--data-dir", dir_.path().string(), "--max-seconds", "5"});
    const std::string output = game.out + game.err;
    EXPECT_TRUE(game.status != 0 && game.status < 128) << output;
    EXPECT_NE(output.find("another copy of the game is using " + dir_.path().string()),
              std::string::npos)
        << output;
    expectUntouched();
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
    testsupport::RowName());

TEST_P(DefaultDataDirTest, FollowsTheXdgRules) {
    const EnvVar xdg("XDG_DATA_HOME", GetParam().xdgDataHome);
    const EnvVar home("HOME", GetParam().home);
    EXPECT_EQ(defaultDataDir(), GetParam().expected);
}

}  // namespace
}  // namespace engine
