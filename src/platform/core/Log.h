#pragma once
// The engine's log: one line per message, written to standard error with the frame number and
// game time in front, and the recent lines kept in memory so that tests and the script driver can
// read them back.
//
// Only the most recent lines are kept, so that a long run with a hook failing every frame does not
// grow without bound: standard error gets every line. A whole ten-level game logs about sixty
// lines, so every ordinary run and every test keeps all of its lines; a hook failing every frame
// (sixty lines a second) keeps its last minute or so, about a megabyte. The counters
// (written(), errorCount(), warningCount()) count every line, kept or dropped.

#include <cstddef>
#include <cstdint>
#include <span>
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
    static constexpr std::size_t kKept = 4096;
    // The oldest lines go in batches of this many, so that writing a line stays cheap.
    static constexpr std::size_t kDropBatch = 512;

    void info(std::string_view text) { write(LogLevel::Info, text); }
    void warning(std::string_view text) { write(LogLevel::Warning, text); }
    void error(std::string_view text) { write(LogLevel::Error, text); }
    void write(LogLevel level, std::string_view text);

    // The kept lines, oldest first: all of them until more than kKept were written, then at least
    // the last kKept (at most kKept + kDropBatch).
    const std::vector<LogLine>& lines() const { return lines_; }
    // Lines written since the start of the run (or the last clear), dropped ones included. A
    // reader keeps it as a mark and later asks for the lines written since.
    std::size_t written() const { return written_; }
    // The kept lines written since `mark` (an earlier written()); those dropped meanwhile are not
    // there, and written() - mark tells how many there were.
    std::span<const LogLine> since(std::size_t mark) const;
    bool contains(std::string_view text) const;  // a kept line contains text
    int count(std::string_view text) const;      // kept lines that contain text
    int errorCount() const { return errors_; }   // every error line, kept or dropped
    int warningCount() const { return warnings_; }
    void clear();

    void setEcho(bool echo) { echo_ = echo; }  // write to standard error (default on)
    void setClock(std::int64_t frame, double gameTime) {
        frame_ = frame;
        gameTime_ = gameTime;
    }

private:
    std::vector<LogLine> lines_;
    std::size_t written_ = 0;
    int errors_ = 0;
    int warnings_ = 0;
    bool echo_ = true;
    std::int64_t frame_ = 0;
    double gameTime_ = 0.0;
};

Log& log();  // the process's log

}  // namespace engine
