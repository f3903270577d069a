#pragma once
// A folder of its own for a test: made fresh, empty, and removed with everything in it when the
// TempDir goes.

#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
public:
    // `label` names the folder, so that one left by a crashed test says which test made it.
    explicit TempDir(const std::string& label = "test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    operator const std::filesystem::path&() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

}  // namespace testsupport
