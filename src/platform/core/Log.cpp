/*
 * Keeps recent log lines in memory and echoes them to standard error. write() also counts them,
 * and since() uses that count to find a reader's mark among the kept lines.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine {

void Log::write(LogLevel level, std::string_view text) {
    if (lines_.size() >= kKept + kDropBatch)
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(kDropBatch));
    lines_.push_back({level, frame_, gameTime_, std::string(text)});
    ++written_;
    errors_ += level == LogLevel::Error ? 1 : 0;
    warnings_ += level == LogLevel::Warning ? 1 : 0;
    if (echo_) {
        const char* prefix = level == LogLevel::Error     ? "error: "
                             : level == LogLevel::Warning ? "warning: "
                                                          : "";
        std::fprintf(stderr, "[%lld %.3f] %s%.*s\n", static_cast<long long>(frame_), gameTime_,
                     prefix, static_cast<int>(text.size()), text.data());
    }
}

std::span<const LogLine> Log::since(std::size_t mark) const {
    // The number of lines dropped so far. With 4609 written and 4097 kept it is 512: mark 4600
    // gives the last nine lines, and mark 100 is clamped to the first kept line. The span points
    // into lines_, so the next write() can invalidate it.
    const std::size_t firstKept = written_ - lines_.size();
    const std::size_t from = std::clamp(mark, firstKept, written_) - firstKept;
    return std::span<const LogLine>(lines_).subspan(from);
}

bool Log::contains(std::string_view text) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& line) {
        return line.text.find(text) != std::string::npos;
    });
}

int Log::count(std::string_view text) const {
    int n = 0;
    for (const LogLine& line : lines_) n += line.text.find(text) != std::string::npos ? 1 : 0;
    return n;
}

void Log::clear() {
    lines_.clear();
    // Reset together with lines_, since since() takes their difference as the number dropped.
    written_ = 0;
    errors_ = 0;
    warnings_ = 0;
}

Log& log() {
    static Log instance;
    return instance;
}

}  // namespace engine
