/*
 * Takes two flocks without waiting, first on the lock file, then on its folder, and keeps both
 * descriptors open until the destructor closes them. If either step fails, both are given up, so
 * held() stands for the pair.
 */
#include "platform/prefs/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace engine {

DataFolderLock::DataFolderLock(const std::filesystem::path& dataDir)
    : file_(dataDir / "prefs.lock") {
    std::error_code ec;
    // The result goes unchecked: without the folder, both opens below fail and problem_ is set
    // there.
    std::filesystem::create_directories(dataDir, ec);
    fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock file that exists but cannot be written (a read-only folder) still takes a lock.
    if (fd_ < 0) fd_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        problem_ = "cannot open " + file_.string() + ": " + std::strerror(errno);
        return;
    }
    std::filesystem::path locked = file_;
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        folderFd_ = ::open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd_ >= 0 && flock(folderFd_, LOCK_EX | LOCK_NB) == 0) return;
        locked = dataDir;
    }
    // Kept before the string building and close() below can overwrite errno.
    const int error = errno;
    taken_ = error == EWOULDBLOCK;
    problem_ = taken_ ? "another copy of the game holds " + locked.string()
                      : "cannot lock " + locked.string() + ": " + std::strerror(error);
    ::close(fd_);
    // Makes held() false and stops the destructor from closing the descriptor twice.
    fd_ = -1;
    if (folderFd_ >= 0) ::close(folderFd_);
    folderFd_ = -1;
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
    if (folderFd_ >= 0) ::close(folderFd_);
}

}  // namespace engine
