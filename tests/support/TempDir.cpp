#include "support/TempDir.h"

#include <stdlib.h>

#include <stdexcept>

namespace testsupport {

TempDir::TempDir(const std::string& label) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("schoolbus-" + label + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;  // a test that failed halfway must not fail again here
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace testsupport
