#include "platform/core/Log.h"

#include <cstdio>

namespace engine {

void Log::write(LogLevel level, std::string_view text) {
    lines_.push_back({level, frame_, gameTime_, std::string(text)});
    if (echo_) {
        const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
        std::fprintf(stderr, "[%lld %.3f] %s%.*s\n", static_cast<long long>(frame_), gameTime_, prefix,
                     static_cast<int>(text.size()), text.data());
    }
}

bool Log::contains(std::string_view text) const { return count(text) > 0; }

int Log::count(std::string_view text) const {
    int n = 0;
    for (const LogLine& line : lines_) n += line.text.find(text) != std::string::npos ? 1 : 0;
    return n;
}

int Log::errorCount() const {
    int n = 0;
    for (const LogLine& line : lines_) n += line.level == LogLevel::Error ? 1 : 0;
    return n;
}

Log& log() {
    static Log instance;
    return instance;
}

}  // namespace engine
