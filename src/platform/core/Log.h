#pragma once
// The engine's log: one line per message, written to standard error with the frame number and
// game time in front, and kept in memory so that tests and the script driver can read it back.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::int64_t frame;
    double gameTime;
    std::string text;
};

class Log {
public:
    void info(std::string_view text) { write(LogLevel::Info, text); }
    void warning(std::string_view text) { write(LogLevel::Warning, text); }
    void error(std::string_view text) { write(LogLevel::Error, text); }
    void write(LogLevel level, std::string_view text);

    const std::vector<LogLine>& lines() const { return lines_; }
    bool contains(std::string_view text) const;  // any line since the start of the run
    int count(std::string_view text) const;      // lines that contain text
    int errorCount() const;
    void clear() { lines_.clear(); }

    void setEcho(bool echo) { echo_ = echo; }  // write to standard error (default on)
    void setClock(std::int64_t frame, double gameTime) {
        frame_ = frame;
        gameTime_ = gameTime;
    }

private:
    std::vector<LogLine> lines_;
    bool echo_ = true;
    std::int64_t frame_ = 0;
    double gameTime_ = 0.0;
};

Log& log();  // the process's log

}  // namespace engine
