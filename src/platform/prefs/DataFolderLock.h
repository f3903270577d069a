#pragma once
// One game at a time per data folder. The running game holds an exclusive flock on
// dataDir/prefs.lock for as long as it runs, so that two copies never write the same saved
// progress over each other. The kernel drops the lock when the process ends, however it ends, so
// a crashed game never leaves the folder locked; the file itself stays and means nothing. A flock
// belongs to one opening of the file: a second lock fails within the same process too, and
// programs the game starts (a browser for a store link) do not inherit it. The folder itself is
// locked too, so that deleting the lock file under a running game cannot let a second copy in.

#include <filesystem>
#include <string>

namespace engine {

class DataFolderLock {
public:
    // Takes the lock without waiting, creating the folder and the lock file when they are missing.
    explicit DataFolderLock(const std::filesystem::path& dataDir);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // Another running game holds the folder. Not held for any other reason (a read-only folder,
    // no lock file can be made) is not this: the game then runs on without the lock.
    bool takenByAnotherGame() const { return taken_; }
    const std::string& problem() const { return problem_; }  // why it is not held
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    int fd_ = -1;
    int folderFd_ = -1;  // the folder's own lock, held with the file's
    bool taken_ = false;
    std::string problem_;
};

}  // namespace engine
