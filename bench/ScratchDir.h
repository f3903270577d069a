#pragma once
// A fresh, empty folder of a benchmark's own (a data folder, generated assets, frame statistics),
// removed with everything in it when the ScratchDir goes. Empty path when none could be made.

#include <stdlib.h>

#include <filesystem>
#include <string>

class ScratchDir {
public:
    // `label` names the folder, so that one left by a crashed run says which bench made it.
    explicit ScratchDir(const std::string& label) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("schoolbus-" + label + "-XXXXXX")).string();
        if (mkdtemp(pattern.data())) dir_ = pattern;
    }
    ~ScratchDir() {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};
