/*
 * Compares stat stamps of the watched files with those from the last sync and calls the page's
 * save only when they differ.
 */
#include "platform/web/WebStorage.h"

#include <emscripten.h>
#include <sys/stat.h>

namespace engine {

namespace {
// The page writes the folder's changed files through to IndexedDB (browser/page.mjs).
EM_JS(void, jsSave, (), { Module.schoolbusSave(); });
}  // namespace

// files_ is declared before synced_, so stamps() already has the paths to read here.
WebStorage::WebStorage(const std::filesystem::path& file)
    : files_{file, file.string() + "-journal", file.string() + "-wal"}, synced_(stamps()) {}

std::vector<WebStorage::Stamp> WebStorage::stamps() const {
    std::vector<Stamp> result;
    for (const std::filesystem::path& f : files_) {
        struct stat s {};
        if (stat(f.c_str(), &s) != 0) {
            // A missing file keeps its place with a default stamp, so creating or deleting it
            // counts as a change.
            result.push_back({});
            continue;
        }
        result.push_back(
            {true, static_cast<long long>(s.st_size),
             static_cast<long long>(s.st_mtim.tv_sec) * 1000 + s.st_mtim.tv_nsec / 1'000'000});
    }
    return result;
}

void WebStorage::syncIfChanged() {
    std::vector<Stamp> now = stamps();
    if (now == synced_) return;
    synced_ = std::move(now);
    jsSave();
}

}  // namespace engine
