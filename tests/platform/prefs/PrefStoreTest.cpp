/*
 * Exercises a key/value settings store kept in an SQLite file, and the lock that gives one process
 * the data folder. The fixtures build on one another: a fresh temporary folder, then a healthy
 * saved file in it, then a disk that fails on demand. Tests usually open a store, change it, spoil
 * its surroundings through raw SQLite, file operations or a forked child, and then reopen the
 * folder to see what reached the file. Log lines and on-screen notices are shared by the whole
 * process, so tests clear them before the step whose messages they count. A store has to be closed
 * before its main file is compared or reopened, because confirmed writes can still sit in the log
 * beside it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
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
#include <string_view>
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

// Gives an empty string when the file cannot be opened, which is why callers that use the result
// as a baseline first assert that it is not empty.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// line can already open the file.
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs SQL on a database file directly, to lay out files that are valid SQLite but not ours.
void runSql(const fs::path& file, const char* sql) {
    // The ASSERT leaves this helper only, not the test that called it. Several statements
    // separated by semicolons may be passed, since sqlite3_exec runs them in turn.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // The message was allocated by SQLite and has to go back through its own free, which accepts
    // null when there was no error.
    sqlite3_free(error);
    sqlite3_close(db);
}

// Copies the texts in the order they were logged, so a test can check both how often something was
// reported and which report came first.
std::vector<std::string> errorLines() {
    std::vector<std::string> errors;
    for (const LogLine& line : log().lines()) {
        if (line.level == LogLevel::Error) errors.push_back(line.text);
    }
    return errors;
}

// Directory iteration has no fixed order, hence the sort. It compares names as text, so corrupt-10
// would come before corrupt-2; the tests here make at most two copies.
std::vector<fs::path> corruptCopies(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("prefs.sqlite3.corrupt-")) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The temporary folder is a member of the fixture, so it outlives the stores that a test body
// holds as locals, and these are closed before the folder goes.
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
    // Runs each test of this fixture twice, once against the file in the temporary folder and once
    // against memory, with the same expectations.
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
    // Keys one character shorter and one longer than the stored one catch a lookup that matches by
    // prefix.
    EXPECT_FALSE(store->hasKey("route.unlocke"));
    EXPECT_FALSE(store->hasKey("route.unlocked2"));
    EXPECT_EQ(store->getInt("route.unlocked2"), 0);
    EXPECT_EQ(log().errorCount(), 0);
}

// Keys are written in the order b, a, c and two of them twice, so the expected list shows both the
// sorting and that a second write leaves one entry with the last value.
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

// The dot belongs to the prefix: "audio" and "audiobook" share its letters but lack the dot, and
// "x.audio.y" has it in the middle, so one of the five keys remains.
TEST_P(PrefStoreKindTest, DeleteAllButAPrefixKeepsExactlyThoseKeys) {
    auto store = makeStore();
    for (const char* key : {"audio.volume", "audio", "audiobook", "best.route1", "x.audio.y"})
        store->setInt(key, 1);
    store->deleteAll("audio.");
    EXPECT_EQ(store->all(), (Values{{"audio.volume", 1}}));
    if (GetParam().persistent) {
        // Closes the first store before the file is opened again, so the second one reads what was
        // really written and not what the first still holds.
        store.reset();
        EXPECT_EQ(openStore()->all(), (Values{{"audio.volume", 1}}));
    }
}

TEST_F(PrefStoreTest, ValuesSurviveCloseAndReopen) {
    // Listed in key order, because the result of all() is compared with it directly. The values at
    // and next to both ends of int would show a conversion that loses a bit or a sign on the way
    // to the file and back.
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
        // Comes after both writes, so "erased" must be missing from the file and "replaced" must
        // come back as 7, not 99.
        store->deleteAll();
        for (const auto& [key, value] : written) store->setInt(key, value);
    }
    auto reopened = openStore();
    EXPECT_EQ(reopened->all(), written);
    EXPECT_EQ(reopened->file(), file());
    EXPECT_EQ(log().errorCount(), 0);

    // Erasing has to reach the file as well: a fresh store must find nothing after this one is
    // closed.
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
    // The wildcards a% and a_ stand beside ab and AB to expose pattern matching or case folding in
    // lookups. The key with a zero byte is built with its length, 10, because a plain literal
    // would end after "nul".
    Values expected;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Values start at 1, since 0 is also what a missing key reads as and would hide a lost
        // write.
        expected.emplace_back(keys[i], static_cast<int>(i) + 1);
    }
    // std::string compares bytes as unsigned, so the UTF-8 key sorts after the ASCII ones; all()
    // has to return the same order.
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
    // Neither key was stored. "a" would be found by a pattern or prefix match, and "nul" if the
    // key with the zero byte had been cut short there.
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
    // The fork comes before the parent opens a store, because an SQLite connection must not be
    // carried across a fork.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit or by being killed, so it never runs the rest of the test or the
    // exit handlers it inherited from the parent.
    if (child == 0) {
        close(pipeFds[0]);
        auto store = openStore();
        if (!store->isPersistent()) _exit(1);
        store->setInt("erased", 7);
        // Comes before the first confirmed trip, so by the time the parent has read one number the
        // erasure has been acknowledged too and "erased" must stay gone after the kill.
        store->deleteAll();
        for (std::int32_t trip = 1;; ++trip) {
            store->setInt("trip", trip);
            if (write(pipeFds[1], &trip, sizeof trip) != sizeof trip) _exit(2);
        }
    }
    // With its own copy of the write end closed, the parent's read returns 0 if the child dies
    // early; otherwise it would wait for ever.
    close(pipeFds[1]);
    std::int32_t acknowledged = 0;
    std::int32_t trip = 0;
    // Four bytes are far below the size up to which pipe writes are atomic, so each read gets one
    // whole number. The loop ends at the 50th confirmation or when the child closes the pipe by
    // dying.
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
    // At least, not exactly: the child goes on writing between the 50th confirmation and the kill,
    // so the file may hold a later trip.
    EXPECT_GE(reopened->getInt("trip"), acknowledged);
    EXPECT_FALSE(reopened->hasKey("erased"));
    EXPECT_TRUE(corruptCopies(dir_.path()).empty());
}

// Ways a prefs file can be unusable; each writes the bad file at the given path.
struct BadFile {
    const char* name;
    // Called with the path of the prefs file in a folder that exists but does not hold that file
    // yet.
    std::function<void(const fs::path&)> make;
};

class PrefStoreBadFileTest : public PrefStoreTest, public testing::WithParamInterface<BadFile> {};

INSTANTIATE_TEST_SUITE_P(
    Files, PrefStoreBadFileTest,
    testing::Values(
        BadFile{"GarbageBytes",
                [](const fs::path& file) {
                    std::string bytes;
                    // Gives 11, 48, 85 and so on. As 37 is odd, the sequence passes through all
                    // 256 byte values before it repeats, and it is the same in every run.
                    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 37 + 11) % 256);
                    writeBytes(file, bytes);
                }},
        BadFile{"DamagedPages",
                [](const fs::path& file) {
                    {
                        // The inner scope closes the store, so the 2000 keys are in the main file
                        // when its bytes are read below.
                        auto store = PrefStore::open(file.parent_path());
                        for (int i = 0; i < 2000; ++i) store->setInt("key." + std::to_string(i), i);
                    }
                    // Keep the header and page 1 and smash every page after it.
                    std::string bytes = readBytes(file);
                    // Requires more than 12288 bytes, so that there are pages left to damage; with
                    // fewer than 4096 bytes the iterator used next would be invalid.
                    ASSERT_GT(bytes.size(), 3 * 4096u);
                    std::fill(bytes.begin() + 4096, bytes.end(), '\xee');
                    writeBytes(file, bytes);
                }},
        BadFile{"ForeignDatabase",
                [](const fs::path& file) {
                    // Sound SQLite, but without a table named prefs.
                    runSql(file, "CREATE TABLE scores (name TEXT, points INTEGER)");
                }},
        BadFile{"WrongColumns",
                [](const fs::path& file) {
                    // The table has the right name, but its key column is called name and its
                    // value column holds text.
                    runSql(file, "CREATE TABLE prefs (name TEXT PRIMARY KEY, value TEXT)");
                }},
        BadFile{"TextValue",
                [](const fs::path& file) {
                    // A column declared INTEGER still accepts text that does not look like a
                    // number, so SQLite stores 'loud' as it is and the type has to be checked for
                    // each value.
                    runSql(file,
                           "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                           "INSERT INTO prefs VALUES ('audio.volume', 'loud')");
                }},
        // Once read as the text of its bytes: reading a blob as text turns its type to text.
        BadFile{"BlobKey",
                [](const fs::path& file) {
                    // A TEXT column does not convert blobs, so the key stays a blob although its
                    // bytes spell a valid name.
                    runSql(file,
                           "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                           "INSERT INTO prefs VALUES (CAST('Level' AS BLOB), 3)");
                }},
        BadFile{"ValueBeyond32Bits",
                [](const fs::path& file) {
                    // The value is 2 to the power of 32, which fits SQLite's 64-bit integers. Its
                    // low 32 bits are all zero, so cutting it down to int would quietly read 0.
                    runSql(file,
                           "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                           "INSERT INTO prefs VALUES ('audio.volume', 4294967296)");
                }}),
    testsupport::RowName());

TEST_P(PrefStoreBadFileTest, IsMovedAsideReportedOnceAndReplacedByAFreshFile) {
    GetParam().make(file());
    // Taken before the store opens the folder, as the baseline for the copy that is moved aside.
    const std::string badBytes = readBytes(file());
    ASSERT_FALSE(badBytes.empty());
    // Making the damaged file can itself open a store, so the log is emptied to count what the
    // next open says and nothing else.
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
        // The reason may come from SQLite or the system, but the whole report has to stay on one
        // log line.
        EXPECT_EQ(errors[0].find('\n'), std::string::npos) << errors[0];

        EXPECT_TRUE(store->isPersistent());
        EXPECT_TRUE(store->all().empty());
        store->setInt("audio.volume", 40);
        EXPECT_EQ(store->getInt("audio.volume"), 40);
    }
    auto reopened = openStore();
    EXPECT_EQ(reopened->getInt("audio.volume"), 40);
    // Still the one error from the first open: the replacement file is accepted without complaint.
    EXPECT_EQ(log().errorCount(), 1);
}

TEST_F(PrefStoreTest, RepeatedCorruptionKeepsEveryBadCopy) {
    writeBytes(file(), "first bad file, not a database at all");
    // The returned store is dropped at once, so the fresh file is closed before the next line
    // overwrites it with the second bad content.
    openStore();
    writeBytes(file(), "second bad file, not a database either");
    auto store = openStore();
    EXPECT_TRUE(store->isPersistent());
    EXPECT_EQ(log().errorCount(), 2);
    const std::vector<fs::path> copies = corruptCopies(dir_.path());
    ASSERT_EQ(copies.size(), 2u);
    // The second copy took the next number instead of replacing the first, and each still has its
    // own bytes.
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
    // isPersistent tells which kind of store this is and stays true, while isSaving tells whether
    // changes currently reach the file.
    EXPECT_TRUE(store->isPersistent());
    EXPECT_FALSE(store->isSaving());
    const std::vector<std::string> errors = errorLines();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find((dataDir / "prefs.sqlite3").string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("not being saved"), std::string::npos) << errors[0];
    store->setInt("audio.volume", 55);
    EXPECT_EQ(store->getInt("audio.volume"), 55);  // the game plays on with it
    EXPECT_EQ(store->unsaved(), std::vector<std::string>{"audio.volume"});
    // What blocks the path is the player's own file, so it must be neither replaced nor removed.
    EXPECT_EQ(readBytes(dataDir), "a file where the folder should be");

    fs::remove(dataDir);  // the player clears the way
    // With the name free, a retry has to create the folder and the file and write the waiting
    // value, all on the same store object.
    store->retry();
    EXPECT_TRUE(store->isSaving());
    EXPECT_TRUE(store->unsaved().empty());
    EXPECT_EQ(store->getInt("audio.volume"), 55);
    store.reset();
    EXPECT_EQ(PrefStore::open(dataDir)->getInt("audio.volume"), 55);
}

// Ways the disk can refuse, as SQLite meets them. A VFS in front of the system's becomes SQLite's
// default for one test and makes the disk misbehave the way a read-only file, a read-only folder,
// a full disk or a file that cannot be read does. Real permissions would not stop root, who may be
// running the tests; this works for everyone.
enum class Fault { None, ReadOnlyFile, ReadOnlyFolder, FullDisk, Unreadable };

// Wraps the system's VFS: opening and deleting files go through replacements, and each opened file
// gets a method table that hands calls on to the real file unless the current fault forbids them.
// It has to outlive every store opened while it is registered, so tests declare it before the
// store or hold it as a fixture member.
class FaultyDisk {
public:
    FaultyDisk() {
        // A null name finds the current default. This has to happen before registering below, or
        // the lookup would find this VFS and its calls would go round in a circle.
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;  // the system's methods ignore the VFS they are called through
        vfs_.zName = "faulty-disk";
        // SQLite allocates this many bytes for each open file. The shim takes the first part and
        // the system's own file structure the rest, so one block holds both.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = &FaultyDisk::open;
        // A lambda without captures converts to the plain function pointer SQLite wants; it can
        // still reach fault and real_ because they are static. Deleting needs a writable folder,
        // so that is the fault that refuses it.
        vfs_.xDelete = [](sqlite3_vfs*, const char* name, int sync) {
            return fault == Fault::ReadOnlyFolder ? SQLITE_IOERR_DELETE
                                                  : real_->xDelete(real_, name, sync);
        };
        // The second argument makes it the default, so connections that name no VFS go through it
        // without knowing.
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultyDisk() {
        // SQLite holds the address of vfs_, so it is unregistered before the member goes away.
        // Clearing the fault keeps it from leaking into the next test.
        sqlite3_vfs_unregister(&vfs_);
        fault = Fault::None;
    }
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // Looked at on each call, not when a file is opened, so a test can break or mend the disk
    // under a store that is already open. Read-only and unreadable files are the exception: they
    // take effect at the next open of the main file.
    static inline Fault fault = Fault::None;

private:
    struct File {
        sqlite3_file base;  // first, as SQLite sees it
        // Points into the same allocation, directly behind this structure, so it is not freed
        // separately.
        sqlite3_file* real;
        const char* name;  // SQLite keeps it until the file is closed
    };
    // The cast holds because base is the first member: the address SQLite passes is also the
    // address of the whole File.
    static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* outFlags) {
        auto* shim = reinterpret_cast<File*>(file);
        // SQLite calls xClose after a failed open if pMethods is set, so it stays null until the
        // real file is open.
        shim->base.pMethods = nullptr;
        shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
        shim->name = name;
        // The log and journal files are opened through here too; the two faults that follow
        // concern the main database file alone.
        const bool mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        if (mainDb && fault == Fault::Unreadable) return SQLITE_CANTOPEN;
        if (mainDb && fault == Fault::ReadOnlyFile) {
            // Removes write and create and asks for read-only instead, so the real open succeeds
            // and reports through outFlags that the file cannot be written.
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        // An unwritable folder still lets existing files be opened, so the open is refused when it
        // would have to create the file.
        if (fault == Fault::ReadOnlyFolder && (flags & SQLITE_OPEN_CREATE) && name &&
            !fs::exists(name)) {
            return SQLITE_CANTOPEN;
        }
        const int rc = real_->xOpen(real_, name, shim->real, flags, outFlags);
        // Follows the real file's state: if that one has methods, SQLite must get the shim's, so
        // that a later close reaches the real file.
        if (shim->real->pMethods) shim->base.pMethods = &kMethods;
        return rc;
    }

    // SQLite's shared index beside the file is made and grown inside the system's VFS, not
    // through open and write: a folder that cannot be written refuses to make it, a full disk to
    // grow it.
    static int shmMap(sqlite3_file* file, int page, int pageSize, int extend, void volatile** p) {
        // SQLite asks for the shared index on the main database file, so the kept name plus this
        // suffix is the path of the index.
        const std::string index = std::string(reinterpret_cast<File*>(file)->name) + "-shm";
        std::error_code ec;
        // On failure file_size returns the largest possible number and sets ec. The checks below
        // therefore test ec first; by size alone a missing index would look big enough.
        const auto size = fs::file_size(index, ec);
        if (fault == Fault::ReadOnlyFolder && ec) return SQLITE_CANTOPEN;
        // Refuses when the index would have to grow. With page 1 and a page size of 32768 it needs
        // 65536 bytes, so a smaller file fails, while a region already there can still be mapped
        // on a full disk.
        if (fault == Fault::FullDisk && extend &&
            (ec || size < static_cast<std::uintmax_t>(page + 1) * pageSize)) {
            return SQLITE_IOERR_SHMSIZE;
        }
        return real(file)->pMethods->xShmMap(real(file), page, pageSize, extend, p);
    }

    static inline sqlite3_vfs* real_ = nullptr;
    // The entries must stand in the order of sqlite3_io_methods. Version 3 tells SQLite that the
    // shared-memory and the fetch entries are present. Only the write and the mapping of the index
    // look at the fault; the rest pass straight to the real file.
    static inline const sqlite3_io_methods kMethods{
        3,
        [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
        [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
            return real(f)->pMethods->xRead(real(f), data, amount, offset);
        },
        [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
            // Refused before the real write, so a full disk leaves the file's bytes exactly as
            // they were, which the tests compare.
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

// In key order, as all() returns it, so the two can be compared directly.
const Values kSaved{{"Level", 4}, {"SavedLevel", 3}, {"TotalMoney", 1200}};

// The game's kinds of keys, as the game declares them for its own.
PrefStore::Merge testRule(std::string_view key) {
    // Add carries over the difference the game made, Highest and Lowest keep the better of two
    // values, and Latest takes the game's own. "Level" matches none of the names and so falls
    // through to Latest.
    if (key == "TotalMoney") return PrefStore::Merge::Add;
    if (key == "SavedLevel") return PrefStore::Merge::Highest;
    if (key.starts_with("BestTime")) return PrefStore::Merge::Lowest;
    return PrefStore::Merge::Latest;
}

// As the game pays the player: what it holds, plus the coins.
void earnCoins(PrefStore& store, int coins) {
    // Stores a new total, not a gain. When the balance could not be read it shows 0, so 300 coins
    // are stored as 300 and the store must work out the gain when it merges.
    store.setInt("TotalMoney", store.getInt("TotalMoney") + coins);
}

// A healthy file from an earlier run, closed cleanly; its bytes.
class PrefStoreTroubleTest : public PrefStoreTest {
protected:
    void SetUp() override {
        {
            // The scope closes the store, so the values are in the main file itself before its
            // bytes are taken as the baseline.
            auto store = openStore();
            for (const auto& [key, value] : kSaved) store->setInt(key, value);
        }
        saved_ = readBytes(file());
        ASSERT_FALSE(saved_.empty());
        // Drops what the setup logged and showed, so tests count from zero.
        log().clear();
        app().reset();
    }

    // The file is as the earlier run left it, and nothing was moved aside.
    void expectUntouched() const {
        // Compares the main file byte for byte. A change confirmed only into the log beside it
        // would not show here.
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
    // Built before SetUp runs, so the healthy file is written through it while no fault is set,
    // and destroyed after the stores in the test body are closed.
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
    // Set here and not in the fixture, because the setup needs a working disk to write the file.
    FaultyDisk::fault = GetParam().fault;
    auto store = openStore();
    store->setMergeRule(&testRule);
    EXPECT_TRUE(store->isPersistent());
    EXPECT_FALSE(store->isSaving());
    // An unreadable file gives an empty store, not an error for the caller, so play can start in
    // every row.
    EXPECT_EQ(store->all(), GetParam().readable ? kSaved : Values{});
    EXPECT_EQ(log().errorCount(), 1);
    EXPECT_EQ(app().notices(), std::vector<std::string>{"Progress is not being saved: " +
                                                        std::string(GetParam().told)});

    // A refused change is kept: the game plays on with it, and it waits.
    earnCoins(*store, 300);
    // The coins go on top of what the game can see: 1200 + 300 where the file was readable, 0 +
    // 300 where it was not.
    EXPECT_EQ(store->getInt("TotalMoney"), GetParam().readable ? 1500 : 300);
    EXPECT_FALSE(store->isSaving());
    EXPECT_EQ(store->unsaved(), std::vector<std::string>{"TotalMoney"});
    // A retry that fails has to leave the waiting change in place, neither lost nor counted a
    // second time, and the file alone.
    store->retry();  // still refused
    EXPECT_FALSE(store->isSaving());
    expectUntouched();

    FaultyDisk::fault = Fault::None;
    app().reset();
    store->retry();
    EXPECT_TRUE(store->isSaving());
    EXPECT_EQ(app().notices().size(), 1u);
    // The wording depends on how the retry went, so both forms are accepted, but exactly one
    // notice may appear.
    EXPECT_TRUE(app().notices()[0] == "Progress is being saved again" ||
                app().notices()[0].starts_with("Saving again: "))
        << app().notices()[0];
    // Coins earned on a balance the game could not read are added to the file's.
    EXPECT_EQ(store->getInt("TotalMoney"), 1500);
    EXPECT_EQ(store->getInt("SavedLevel"), 3);
    store.reset();
    EXPECT_EQ(openStore()->getInt("TotalMoney"), 1500);
    EXPECT_TRUE(corruptCopies(dir_.path()).empty());
}

TEST_F(PrefStoreTroubleTest, DiskFullInPlayKeepsTheChangesAndWritesThemLater) {
    FaultyDisk disk;
    auto store = openStore();
    ASSERT_TRUE(store->isSaving());
    // The disk fills after a clean open, so the store begins by saving and has to notice the
    // change at its first refused write.
    FaultyDisk::fault = Fault::FullDisk;
    store->setInt("TotalMoney", 1500);
    // Keeps keys that start with "Saved", so it erases Level and also the 1500 set just before.
    // With Level then set to 1, two keys remain.
    store->deleteAll("Saved");
    store->setInt("Level", 1);
    const Values expected{{"Level", 1}, {"SavedLevel", 3}};
    EXPECT_EQ(store->all(), expected);  // what the game plays on with
    // TotalMoney is listed although it no longer exists for the game: the file still holds 1200,
    // so its erasure is waiting to be written.
    EXPECT_EQ(store->unsaved(), (std::vector<std::string>{"Level", "TotalMoney"}));
    EXPECT_FALSE(store->isSaving());
    EXPECT_TRUE(toldThePlayer());
    const std::vector<std::string> errors = errorLines();
    ASSERT_EQ(errors.size(), 1u);  // said once; the later changes wait without a word
    EXPECT_NE(errors[0].find("could not save 'TotalMoney' = 1500 in " + file().string()),
              std::string::npos)
        << errors[0];
    store.reset();  // the game quits before the disk has room: the changes are lost, and said so
    // The number counts keys, not calls: three changes were made, but they concern Level and
    // TotalMoney. Closing adds this second error to the one from the first refusal.
    ASSERT_EQ(log().errorCount(), 2);
    EXPECT_NE(errorLines()[1].find("2 change(s) never reached " + file().string() +
                                   ", the last: save 'Level' = 1"),
              std::string::npos)
        << errorLines()[1];
    expectUntouched();

    FaultyDisk::fault = Fault::None;
    // The same changes again on a fresh store, but this time the disk has room before it is
    // closed, so the retry must write the erasure along with the new value.
    store = openStore();
    FaultyDisk::fault = Fault::FullDisk;
    store->setInt("TotalMoney", 1500);
    store->deleteAll("Saved");
    store->setInt("Level", 1);
    FaultyDisk::fault = Fault::None;
    store->retry();
    EXPECT_TRUE(store->isSaving());
    EXPECT_EQ(store->all(), expected);
    store.reset();
    EXPECT_EQ(openStore()->all(), expected);
}

// Opens the file as another program would.
struct OtherConnection {
    explicit OtherConnection(const fs::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    }
    // Closing a null handle does nothing, which lets a test close db early and set it to null.
    ~OtherConnection() { sqlite3_close(db); }
    // Rows are discarded, as there is no callback; a SELECT is run here for the lock it takes.
    void run(const char* sql) const {
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
    }
    sqlite3* db = nullptr;
};

// Passed to PrefStore::open where a test holds a lock on purpose, so that the store gives up
// waiting soon and the refusal can be checked.
constexpr std::chrono::milliseconds kShortWait{20};

TEST_F(PrefStoreTroubleTest, WriteLockedByAnotherProgramWaitsThenIsWritten) {
    OtherConnection other(file());
    other.run("BEGIN IMMEDIATE");  // holds the write lock; readers still read
    auto store = PrefStore::open(dir_.path(), kShortWait);
    EXPECT_TRUE(store->isSaving());
    EXPECT_EQ(store->all(), kSaved);
    store->setInt("TotalMoney", 1500);
    EXPECT_EQ(store->getInt("TotalMoney"), 1500);
    EXPECT_FALSE(store->isSaving());
    EXPECT_TRUE(toldThePlayer());
    // The main file shows neither the refused 1500 nor a copy moved aside: a lock is no sign of
    // damage.
    expectUntouched();

    // Ends the transaction without a change, so the file still holds what the store read and the
    // retry has nothing to merge.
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
        EXPECT_EQ(store->getInt("TotalMoney"), 1500);
        EXPECT_TRUE(toldThePlayer());
        expectUntouched();

        // Frees the file while the store is still open. Setting db to null keeps the destructor
        // from closing the same handle again.
        sqlite3_close(other.db);
        other.db = nullptr;
        store->retry();
        EXPECT_TRUE(store->isSaving());
        EXPECT_EQ(store->getInt("TotalMoney"), 1500);
    }
    EXPECT_EQ(openStore()->getInt("TotalMoney"), 1500);
    EXPECT_TRUE(corruptCopies(dir_.path()).empty());
}

// Finds the text anywhere in a notice, in spite of the parameter's name, whereas toldThePlayer
// looks at the beginning.
bool noticed(std::string_view start) {
    const std::vector<std::string>& notices = app().notices();
    return std::any_of(notices.begin(), notices.end(), [&](const std::string& notice) {
        return notice.find(start) != std::string::npos;
    });
}

// For failure messages: puts each notice in brackets so that their limits can be seen.
std::string noticesText() {
    std::string text;
    for (const std::string& notice : app().notices()) text += "[" + notice + "] ";
    return text;
}

// A child process that does what `body` does up to its call of the SayAndHold it is handed, says
// through a pipe what it was asked to, and then holds everything it made until it is killed: a
// game killed in the middle of play.
using SayAndHold = std::function<void(bool)>;
struct HeldChild {
    // The caller has to kill this process and wait for it. It is -1 when none was started, and
    // kill with -1 would signal every process it may reach, so callers assert that it is positive
    // first.
    pid_t pid;
    bool said;  // false too when the child said nothing
};
// The body runs in the child and the parent returns once a byte arrives or the pipe closes. The
// function handed to the body does not return, so no destructor in the body runs: stores stay open
// and locks stay held at the moment of the kill.
HeldChild holdInChild(const std::function<void(const SayAndHold&)>& body) {
    int ready[2];
    if (pipe(ready) != 0) return {-1, false};
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        body([&](bool said) {
            const char byte = said ? 1 : 0;
            if (write(ready[1], &byte, 1) != 1) _exit(2);
            pause();  // until killed
            _exit(0);
        });
        _exit(3);  // the body never said
    }
    // Leaves the child as the only holder of the write end. If it dies without a word, read
    // returns 0 and the expectation below fails instead of the test hanging.
    close(ready[1]);
    char said = 0;
    EXPECT_GE(child, 0);
    EXPECT_EQ(read(ready[0], &said, 1), 1);
    close(ready[0]);
    return {child, said == 1};
}

// Writes `value` under `key` in a game that is then killed, so that the confirmed write is still
// in the log beside the file and the main file holds what it held before.
void writeAndKill(const fs::path& dataDir, const std::string& key, int value) {
    // The store in the child is never closed, so SQLite gets no chance to fold the log into the
    // main file as it does on a clean close.
    const HeldChild child = holdInChild([&](const SayAndHold& sayAndHold) {
        auto store = PrefStore::open(dataDir);
        store->setInt(key, value);
        sayAndHold(store->isSaving());
    });
    ASSERT_GT(child.pid, 0);
    kill(child.pid, SIGKILL);
    // Once this returns the process is gone and its locks with it, so the caller can open the file
    // right away.
    waitpid(child.pid, nullptr, 0);
    ASSERT_TRUE(child.said);
}

TEST_F(PrefStoreTroubleTest, ChangesMadeOnTheMainFileAloneAreMergedOnceTheWholeFileIsFree) {
    writeAndKill(dir_.path(), "TotalMoney", 500);
    // Held in an optional so that the test can close the connection at a chosen moment by
    // resetting it.
    std::optional<OtherConnection> other(std::in_place, file());
    other->run("PRAGMA locking_mode=EXCLUSIVE");
    other->run("SELECT count(*) FROM prefs");  // takes the file, its log with it
    auto store = PrefStore::open(dir_.path(), kShortWait);
    store->setMergeRule(&testRule);
    EXPECT_FALSE(store->isSaving());
    EXPECT_EQ(store->getInt("TotalMoney"), 1200);  // the main file, without the 500 in the log
    earnCoins(*store, 300);
    store->setInt("SavedLevel", 4);
    other.reset();           // the file is free again
    earnCoins(*store, 300);  // and this one is made after that
    app().reset();
    // The game has gone from 1200 to 1800, a gain of 600. The whole file, log included, says 500,
    // so adding the gain gives 1100; writing the game's 1800 would overlook the change in the log.
    store->retry();
    EXPECT_TRUE(store->isSaving());
    // The file's 500 with the 600 earned meanwhile: nothing is dropped, nothing paid twice.
    const Values expected{{"Level", 4}, {"SavedLevel", 4}, {"TotalMoney", 1100}};
    EXPECT_EQ(store->all(), expected);
    EXPECT_TRUE(noticed("Saving again: what you earned meanwhile was added to your progress"))
        << noticesText();
    store.reset();
    EXPECT_EQ(openStore()->all(), expected);
    EXPECT_TRUE(corruptCopies(dir_.path()).empty());
}

TEST_F(PrefStoreTroubleTest, ChangesOnValuesTheGameCouldNotReadKeepWhatTheFileHolds) {
    {
        // Adds more keys to the healthy file while the disk still works, one for each kind of
        // merge that the table below checks.
        auto store = openStore();
        store->setInt("BestTime1", 40000);
        store->setInt("BestTime2", 50000);
        store->setInt("Bus1Owned", 1);
        store->setInt("settings.musicOn", 1);
    }
    FaultyDisk disk;
    FaultyDisk::fault = Fault::Unreadable;
    auto store = openStore();
    store->setMergeRule(&testRule);
    ASSERT_TRUE(store->all().empty());
    // The player plays on what looks like a new game.
    earnCoins(*store, 300);
    store->deleteAll("settings.");  // erases only what the game showed: its own 300
    struct Key {
        const char* key;
        std::optional<int> played;  // the game's change, if any
        std::optional<int> kept;    // in the file afterwards
    };
    const Key keys[] = {
        {"TotalMoney", 300, 1500},       // earned meanwhile: added to the file's 1200
        {"SavedLevel", 1, 3},            // levels unlocked: the larger
        {"Level", 2, 2},                 // the level chosen: the player's latest choice
        {"BestTime1", 45000, 40000},     // the better time stays
        {"BestTime2", 30000, 30000},     // the better time is the new one
        {"BestTime3", 60000, 60000},     // a first time
        {"settings.musicOn", 0, 0},      // a setting chosen
        {"Bus1Owned", std::nullopt, 1},  // never seen by the game: kept
    };
    // Played values are written as absolute numbers on a store that read nothing. TotalMoney is
    // set to 300 again after the erasure, and 1200 + 300 gives the 1500 in the table.
    for (const Key& k : keys) {
        if (k.played) store->setInt(k.key, *k.played);
    }
    FaultyDisk::fault = Fault::None;
    store->retry();
    EXPECT_TRUE(store->isSaving());
    store.reset();
    auto reopened = openStore();
    for (const Key& k : keys) {
        // Asks hasKey first, because a setting kept as 0 and a key that is missing would both read
        // as 0.
        EXPECT_EQ(
            reopened->hasKey(k.key) ? std::optional<int>(reopened->getInt(k.key)) : std::nullopt,
            k.kept)
            << k.key;
    }
}

struct Meanwhile {
    const char* name;
    // Positive means that the file is the newer side, negative that the game's change is.
    int fileHoursLater;  // when the other program wrote the file, against the game's change
    int coins;           // what stands
};

class PrefStoreMeanwhileTest : public PrefStoreTroubleTest,
                               public testing::WithParamInterface<Meanwhile> {};

INSTANTIATE_TEST_SUITE_P(Writers, PrefStoreMeanwhileTest,
                         testing::Values(Meanwhile{"TheOtherProgramsIsNewer", 1, 900},
                                         Meanwhile{"TheGamesIsNewer", -1, 1500}),
                         testsupport::RowName());

TEST_P(PrefStoreMeanwhileTest, AKeyAnotherProgramChangedMeanwhileKeepsTheNewerChange) {
    OtherConnection other(file());
    // Taken before the store opens, so the store reads the old values, starts from 1200 and has
    // its own writes refused until the commit.
    other.run("BEGIN IMMEDIATE");
    auto store = PrefStore::open(dir_.path(), kShortWait);
    store->setMergeRule(&testRule);
    earnCoins(*store, 300);  // refused while the other program writes
    store->setInt("SavedLevel", 4);
    EXPECT_FALSE(store->isSaving());
    other.run("UPDATE prefs SET value = 900 WHERE key = 'TotalMoney'");
    other.run("UPDATE prefs SET value = 7 WHERE key = 'Level'");
    other.run("COMMIT");
    // Moves the file's modification time an hour to one side of the game's change, so the order of
    // the two is certain and does not hang on a few milliseconds.
    const auto written =
        fs::file_time_type::clock::now() + std::chrono::hours(GetParam().fileHoursLater);
    // The commit may have gone to the log and not to the main file, so both get the same time. The
    // other connection is still open, which keeps the log in place.
    for (const char* side : {"", "-wal"}) {
        fs::path part = file();
        part += side;
        fs::last_write_time(part, written);
    }
    app().reset();
    store->retry();
    EXPECT_TRUE(store->isSaving());
    // Both sides changed TotalMoney, the file to 900 and the game to 1500, so one of these stands;
    // the rule for adding would have made 1200. Level was changed by the file alone and SavedLevel
    // by the game alone, so both changes stay.
    const Values expected{{"Level", 7}, {"SavedLevel", 4}, {"TotalMoney", GetParam().coins}};
    EXPECT_EQ(store->all(), expected);  // each side's other changes stand too
    EXPECT_TRUE(noticed("Saving again: another program changed your save; the newer stands"))
        << noticesText();
    const std::vector<LogLine>& lines = log().lines();
    // The conflict must also be in the log, in one line that names both the key and the amount
    // that was kept.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& line) {
        return line.text.find("'TotalMoney'") != std::string::npos &&
               line.text.find("the newer, " + std::to_string(GetParam().coins) + ", stands") !=
                   std::string::npos;
    }));
    store.reset();
    EXPECT_EQ(openStore()->all(), expected);
}

TEST_F(PrefStoreTroubleTest, AHeldFileIsTriedAgainQuietlyAsPlayGoesOn) {
    OtherConnection other(file());
    other.run("BEGIN IMMEDIATE");
    auto store = PrefStore::open(dir_.path(), kShortWait);
    store->setInt("TotalMoney", 1500);
    store->setInt("Level", 5);
    // Two writes were refused, but the trouble is reported once, at the first.
    EXPECT_EQ(log().errorCount(), 1);
    constexpr double kFrame = 1.0 / 60;
    for (int frame = 0; frame < 240; ++frame) store->tick(kFrame);  // four seconds of play
    EXPECT_FALSE(store->isSaving());
    EXPECT_EQ(log().errorCount(), 1);  // tried again and again, with nothing new to say
    EXPECT_EQ(app().notices().size(), 1u);

    other.run("ROLLBACK");
    int frames = 0;
    // The limit of 120 frames, two seconds of play, ends the loop if saving does not come back, so
    // the test fails instead of hanging.
    while (!store->isSaving() && frames < 120) {
        store->tick(kFrame);
        ++frames;
    }
    EXPECT_TRUE(store->isSaving());
    // Success must come within one retry interval of the lock being freed; the extra frame allows
    // for rounding when the interval is divided into frames.
    EXPECT_LE(frames, static_cast<int>(PrefStore::kRetrySeconds / kFrame) + 1);
    EXPECT_EQ(app().notices().back(), "Progress is being saved again");
    store.reset();
    EXPECT_EQ(openStore()->all(), (Values{{"Level", 5}, {"SavedLevel", 3}, {"TotalMoney", 1500}}));
}

// What a player or another program does to the save file while the game runs.
struct Replacement {
    const char* name;
    // Receives the live save file and a second, complete one in another folder that it may use up.
    // It runs while the store has the first one open.
    std::function<void(const fs::path& file, const fs::path& backup)> make;
    const char* told;
    // Entries that only the new file has; they must end up beside the game's own.
    Values kept;  // with the game's values
};

class PrefStoreReplacedTest : public PrefStoreTroubleTest,
                              public testing::WithParamInterface<Replacement> {};

INSTANTIATE_TEST_SUITE_P(
    Files, PrefStoreReplacedTest,
    testing::Values(Replacement{"Deleted",
                                [](const fs::path& file, const fs::path&) { fs::remove(file); },
                                "Save file deleted while you played",
                                {}},
                    Replacement{"DeletedWithItsSideFiles",
                                [](const fs::path& file, const fs::path&) {
                                    // A side file that does not exist is no problem, since remove
                                    // then just returns false.
                                    for (const char* side : {"", "-wal", "-shm"}) {
                                        fs::path part = file;
                                        part += side;
                                        fs::remove(part);
                                    }
                                },
                                "Save file deleted while you played",
                                {}},
                    Replacement{"ReplacedByAnOlderCopy",
                                [](const fs::path& file, const fs::path& backup) {
                                    // The rename puts a different file under the old path, while
                                    // the store's connection still refers to the one it opened.
                                    // Both temporary folders have to be on the same file system
                                    // for it to work.
                                    fs::rename(backup, file);
                                },
                                "Save file replaced while you played",
                                {{"BestTime3", 5000}}},
                    Replacement{"ReplacedByAFileThatIsNoSave",
                                [](const fs::path& file, const fs::path& backup) {
                                    writeBytes(backup, "not a database at all");
                                    fs::rename(backup, file);
                                },
                                "Save file replaced while you played",
                                {}}),
    testsupport::RowName());

TEST_P(PrefStoreReplacedTest, IsNoticedAtTheNextWriteWhichKeepsTheGamesProgress) {
    const TempDir elsewhere{"prefs-backup"};
    {
        // The scope closes the backup, so its main file is complete by itself and can be moved
        // without its side files.
        auto backup = PrefStore::open(elsewhere.path());
        backup->setInt("TotalMoney", 100);
        backup->setInt("BestTime3", 5000);
    }
    auto store = openStore();
    store->setInt("SavedLevel", 4);
    GetParam().make(file(), elsewhere.path() / "prefs.sqlite3");
    app().reset();
    // The first write after the swap, and the moment at which the store has to find out that the
    // path no longer leads to its file.
    earnCoins(*store, 300);
    EXPECT_TRUE(store->isSaving());
    EXPECT_TRUE(noticed(GetParam().told)) << noticesText();
    // The money is the game's 1200 + 300; the older copy's 100 does not count. Its BestTime3 is
    // unknown to the game and is kept, so it is appended and the list sorted again.
    Values expected{{"Level", 4}, {"SavedLevel", 4}, {"TotalMoney", 1500}};
    expected.insert(expected.end(), GetParam().kept.begin(), GetParam().kept.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(store->all(), expected);
    store.reset();
    EXPECT_EQ(openStore()->all(), expected);
}

// Side files of another database beside a sound save file.
struct ForeignSides {
    const char* name;
    bool log;    // its write-ahead log, with changes not yet in its file
    bool index;  // its shared index of that log
};

class PrefStoreForeignTest : public PrefStoreTroubleTest,
                             public testing::WithParamInterface<ForeignSides> {};

INSTANTIATE_TEST_SUITE_P(Sides, PrefStoreForeignTest,
                         testing::Values(ForeignSides{"Log", true, false},
                                         ForeignSides{"LogAndIndex", true, true},
                                         ForeignSides{"IndexAlone", false, true}),
                         testsupport::RowName());

TEST_P(PrefStoreForeignTest, AreMovedAsideNeverReplayedIntoTheFile) {
    const fs::path other = dir_.path() / "scores.db";
    std::string foreignLog;
    {
        OtherConnection writer(other);
        writer.run("PRAGMA journal_mode=WAL");
        // Turns off automatic checkpoints, so the table and its row stay in the log and have not
        // been moved into the database file.
        writer.run("PRAGMA wal_autocheckpoint=0");
        writer.run("CREATE TABLE scores (name TEXT, points INTEGER)");
        writer.run("INSERT INTO scores VALUES ('kim', 10)");
        // Read and copied while the writer is open: closing the last connection would fold the log
        // into its database and delete it.
        foreignLog = readBytes(dir_.path() / "scores.db-wal");
        ASSERT_FALSE(foreignLog.empty());
        if (GetParam().log)
            fs::copy_file(dir_.path() / "scores.db-wal", dir_.path() / "prefs.sqlite3-wal");
        if (GetParam().index)
            fs::copy_file(dir_.path() / "scores.db-shm", dir_.path() / "prefs.sqlite3-shm");
    }
    auto store = openStore();
    EXPECT_TRUE(store->isSaving());
    EXPECT_EQ(store->all(), kSaved);
    EXPECT_TRUE(corruptCopies(dir_.path()).empty());
    const fs::path aside = dir_.path() / "prefs.sqlite3-wal.foreign-1";
    if (GetParam().log) {
        // The log might hold someone's data, so it is kept whole under a new name and reported
        // once.
        EXPECT_EQ(readBytes(aside), foreignLog);
        const std::vector<std::string> errors = errorLines();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(aside.string()), std::string::npos) << errors[0];
    } else {
        // An index without a log holds no changes of its own, so nothing is set aside or reported.
        EXPECT_FALSE(fs::exists(aside));
        EXPECT_EQ(log().errorCount(), 0);
    }
    // The store must still be able to write and keep its own log after the foreign one was moved
    // away.
    store->setInt("TotalMoney", 1500);
    store.reset();
    EXPECT_EQ(openStore()->getInt("TotalMoney"), 1500);
}

// Runs `body` in a child process as a player runs the game, for whom file permissions hold:
// under the tests' own user, or when that is root (whose writes ignore them), as the user
// nobody. `dir` is handed to that user. The body says what went wrong, or nothing.
std::optional<std::string> asPlayer(const fs::path& dir, const std::function<std::string()>& body) {
    constexpr uid_t kNobody = 65534;
    // Without this the user nobody could not create files in a folder that root made. If it fails,
    // the result is empty and the caller skips the test.
    if (geteuid() == 0 && chown(dir.c_str(), kNobody, kNobody) != 0) return std::nullopt;
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        close(out[0]);
        // The group goes first, because after giving up root the process may no longer change it.
        // Exit code 3 is kept for this failure, so that the parent can tell it from a failed run.
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(3);
        const std::string said = body();
        const bool written =
            write(out[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        _exit(written ? 0 : 2);
    }
    close(out[1]);
    std::string said;
    char buffer[512];
    // Reads up to the end of the pipe before waiting for the child, so a long message cannot fill
    // the pipe and leave both sides waiting for each other.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the player's run ended with " + std::to_string(status);
    return said;
}

// A read-only spell of the save file, and what it leaves behind.
struct Spell {
    const char* name;
    // Null means the other course: the main file itself is made read-only and writable again
    // during play.
    std::function<void(const fs::path& file)> leaveBehind;  // before the game opens it again
};

class PrefStoreSpellTest : public testing::TestWithParam<Spell> {
protected:
    TempDir dir_{"prefs"};
};

INSTANTIATE_TEST_SUITE_P(Spells, PrefStoreSpellTest,
                         testing::Values(Spell{"DuringPlay", nullptr},
                                         Spell{"ReadOnlySideFilesOfAnEarlierRun",
                                               [](const fs::path& file) {
                                                   for (const char* side : {"-wal", "-shm"}) {
                                                       fs::path part = file;
                                                       part += side;
                                                       // The mode 0444 applies because the clean close
                                                       // before removed the side files and open creates
                                                       // them anew; the new files are empty.
                                                       close(::open(part.c_str(),
                                                                    O_WRONLY | O_CREAT, 0444));
                                                   }
                                               }}),
                         testsupport::RowName());

TEST_P(PrefStoreSpellTest, EndsWhenTheFileIsWritableAgain) {
    const fs::path dir = dir_.path();
    // Problems come back as text, because a failed expectation inside the child would not be
    // counted by the parent's test run.
    const std::optional<std::string> said = asPlayer(dir, [&]() -> std::string {
        const fs::path file = dir / "prefs.sqlite3";
        // The temporary store is closed at the end of the statement, leaving a clean file that
        // holds 1200.
        PrefStore::open(dir)->setInt("TotalMoney", 1200);
        std::unique_ptr<PrefStore> store;
        if (GetParam().leaveBehind) {
            GetParam().leaveBehind(file);
            store = PrefStore::open(dir, kShortWait);
        } else {
            if (chmod(file.c_str(), 0444) != 0) return "cannot make the file read-only";
            store = PrefStore::open(dir, kShortWait);
            if (store->isSaving()) return "a read-only file was taken as saving";
            if (store->getInt("TotalMoney") != 1200) return "the read-only file was not read";
            store->setInt("TotalMoney", 1500);
            if (chmod(file.c_str(), 0644) != 0) return "cannot make the file writable";
            store->retry();
        }
        // Both courses meet here: whatever came before, a write must now reach the file, and the
        // fresh open below checks that it did.
        store->setInt("TotalMoney", 1500);
        if (!store->isSaving())
            return "not saving once the file is writable: " +
                   (errorLines().empty() ? "" : errorLines().back());
        store.reset();
        const int stored = PrefStore::open(dir)->getInt("TotalMoney");
        return stored == 1500 ? "" : "the file holds " + std::to_string(stored);
    });
    if (!said) GTEST_SKIP() << "no ordinary user to run the game as";
    EXPECT_EQ(*said, "");
}

TEST_F(PrefStoreTroubleTest, ConcurrentWritersLoseNoWrite) {
    // Writers that hold the file in turn: a write that finds it taken waits, without holding up
    // the writer's frame, and is written by a later try or at the latest when the writer quits.
    constexpr int kWriters = 3;
    constexpr int kWrites = 100;
    // A starting gate: read returns 0 once every copy of the write end is closed, so each child
    // closes its own and the parent closes the last one after starting them all.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> writers;
    for (int k = 0; k < kWriters; ++k) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(go[1]);
            char start = 0;
            if (read(go[0], &start, 1) != 0) _exit(2);  // all start together, when go closes
            auto store = openStore();
            for (int n = 0; n < kWrites; ++n) {
                // Each writer has keys of its own, so what is tested is waiting for the lock and
                // not the merging of values.
                const std::string key = "writer" + std::to_string(k) + "." + std::to_string(n);
                store->setInt(key, n + 1);
                if (store->getInt(key) != n + 1) _exit(3);  // the game plays on with it
                store->tick(1.0 / 60);
            }
            // Gives the changes still waiting their last try. It has to be explicit, because _exit
            // runs no destructors.
            store.reset();
            // Exit code 1 says that the closing store gave up changes. Other errors in the log,
            // such as a write that had to wait, are allowed.
            _exit(log().errorCount() > 0 &&
                          log().lines().back().text.find("never reached") != std::string::npos
                      ? 1
                      : 0);
        }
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
        for (int n = 0; n < kWrites; ++n) {
            const std::string key = "writer" + std::to_string(k) + "." + std::to_string(n);
            EXPECT_EQ(store->getInt(key), n + 1) << key;
        }
    }
    // The values from before the writers started must have come through as well.
    for (const auto& [key, value] : kSaved) EXPECT_EQ(store->getInt(key), value);
}

TEST_F(PrefStoreTest, OneLockPerDataFolderUntilItsHolderLetsGo) {
    {
        DataFolderLock first(dir_.path());
        ASSERT_TRUE(first.held()) << first.problem();
        EXPECT_EQ(first.file(), dir_.path() / "prefs.lock");
        // Refused although it is the same process, which plain POSIX record locks would not do, as
        // they do not conflict within one process.
        DataFolderLock second(dir_.path());
        EXPECT_FALSE(second.held());
        EXPECT_TRUE(second.takenByAnotherGame());
        EXPECT_NE(second.problem().find("another copy"), std::string::npos) << second.problem();

        TempDir elsewhere{"prefs"};
        EXPECT_TRUE(DataFolderLock(elsewhere.path()).held());  // other folders are free

        // Deleting the lock file under the running game once let a second copy in.
        fs::remove(dir_.path() / "prefs.lock");
        // The path is free again, so a lock tied to a newly made file would succeed here; the
        // folder must still count as taken.
        DataFolderLock third(dir_.path());
        EXPECT_FALSE(third.held());
        EXPECT_TRUE(third.takenByAnotherGame()) << third.problem();
    }
    // The scope above has ended and the first lock is released, so the same folder can be taken
    // once more.
    DataFolderLock again(dir_.path());
    EXPECT_TRUE(again.held());
}

TEST_F(PrefStoreTest, AKilledGameLeavesItsFolderFree) {
    const HeldChild holder = holdInChild([&](const SayAndHold& sayAndHold) {
        DataFolderLock lock(dir_.path());
        sayAndHold(lock.held());
    });
    const pid_t child = holder.pid;
    ASSERT_GT(child, 0);
    ASSERT_TRUE(holder.said);
    EXPECT_TRUE(DataFolderLock(dir_.path()).takenByAnotherGame());  // from another process too

    // SIGKILL runs no destructors, so the lock has to vanish with the process. The wait below
    // ensures that it is gone before the folder is tried again.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(DataFolderLock(dir_.path()).held());
}

TEST_F(PrefStoreTroubleTest, ASecondGameOnTheSameFolderSaysSoAndExits) {
    const DataFolderLock running(dir_.path());  // the first game
    ASSERT_TRUE(running.held());
    // The lock is held by this test process. The time limit is passed so that a game that starts
    // in spite of it is asked to end.
    const testsupport::GameRun game = testsupport::runGame(
        {"--headless", "--data-dir", dir_.path().string(), "--max-seconds", "5"});
    const std::string output = game.out + game.err;
    // The exit status must show an ordinary failure. Values from 128 up are by convention used for
    // a process ended by a signal, so a crash does not pass.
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
    // The 12 written to the memory store is not carried over when another store takes its place.
    EXPECT_EQ(prefs().getInt("audio.volume"), 0);
    prefs().setInt("audio.volume", 64);

    setPrefs(nullptr);  // closes the file store
    EXPECT_FALSE(prefs().isPersistent());
    // Not the 64 from the file and not the earlier 12: the memory store that takes over starts
    // empty.
    EXPECT_EQ(prefs().getInt("audio.volume"), 0);
    EXPECT_EQ(openStore()->getInt("audio.volume"), 64);
}

// Puts an environment variable back as it was when the test ends.
class EnvVar {
public:
    EnvVar(const char* name, const std::optional<std::string>& value) : name_(name) {
        // Copied into a string at once, because the pointer from getenv may no longer be valid
        // after the variable is changed.
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~EnvVar() { set(old_); }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    // nullopt removes the variable, while a string sets it whatever its length; the table below
    // needs both, and restoring does too. name_ is kept as a bare pointer, so callers pass a
    // literal.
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
    // Both variables are set for each row, so the result does not depend on the environment the
    // tests run in, and both are put back when the test ends.
    const EnvVar xdg("XDG_DATA_HOME", GetParam().xdgDataHome);
    const EnvVar home("HOME", GetParam().home);
    EXPECT_EQ(defaultDataDir(), GetParam().expected);
}

}  // namespace
}  // namespace engine
