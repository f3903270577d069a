// The log keeps its recent lines only, while its counters and standard error see every line.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Log.h"
#include "support/EngineTest.h"

namespace {

using engine::Log;
using engine::log;
using engine::LogLevel;

// Gives the tests numbered lines to write, so the text of a kept line tells its position in the
// whole run, even after older ones are dropped.
class LogTest : public testsupport::EngineTest {
protected:
    // Writes lines "line 0", "line 1", ...: every third an error, every fifth a warning.
    static void writeLines(std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const std::string text = "line " + std::to_string(i);
            log().write(i % 3 == 0   ? LogLevel::Error
                        : i % 5 == 0 ? LogLevel::Warning
                                     : LogLevel::Info,
                        text);
        }
    }
    static int errorsIn(std::size_t n) { return static_cast<int>((n + 2) / 3); }
};

TEST_F(LogTest, FarMoreLinesThanItKeepsStayBoundedAndTheCountersCountThemAll) {
    constexpr std::size_t kMany = 25 * Log::kKept;
    writeLines(0, 2 * Log::kKept);
    // Sampled after 2 * kKept lines, when the storage must have reached its lasting size for the
    // comparison below to hold.
    const std::size_t capacity = log().lines().capacity();
    writeLines(2 * Log::kKept, kMany);

    EXPECT_EQ(log().lines().capacity(), capacity);  // no growth with the number of lines
    EXPECT_GE(log().lines().size(), Log::kKept);
    EXPECT_LE(log().lines().size(), Log::kKept + Log::kDropBatch);
    EXPECT_EQ(log().written(), kMany);
    EXPECT_EQ(log().errorCount(), errorsIn(kMany));
    int warnings = 0;
    for (std::size_t i = 0; i < kMany; ++i) warnings += i % 3 != 0 && i % 5 == 0 ? 1 : 0;
    EXPECT_EQ(log().warningCount(), warnings);

    // The kept lines are the last ones, in order.
    EXPECT_EQ(log().lines().back().text, "line " + std::to_string(kMany - 1));
    // The oldest kept line's number is the total less the kept ones: with 100 written and 30 kept
    // it would be 70.
    const std::size_t first = kMany - log().lines().size();
    EXPECT_EQ(log().lines().front().text, "line " + std::to_string(first));
    EXPECT_TRUE(log().contains("line " + std::to_string(kMany - Log::kKept)));
    EXPECT_FALSE(log().contains("line " + std::to_string(first - 1)));
    EXPECT_EQ(log().count("line " + std::to_string(kMany - 1)), 1);
}

TEST_F(LogTest, LinesSinceAMarkAreThoseWrittenAfterItThatAreStillKept) {
    struct Case {
        const char* name;
        std::size_t before;  // lines written before the mark
        std::size_t after;   // and after it
    };
    const Case cases[] = {
        {"nothing new", 10, 0},
        {"a few new", 10, 3},
        {"more new than are kept", 10, 3 * Log::kKept},
        {"a mark in a full log", 3 * Log::kKept, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log().clear();
        writeLines(0, c.before);
        // The mark counts lines written since the clear, dropped ones included, so it is no index
        // into lines().
        const std::size_t mark = log().written();
        writeLines(c.before, c.before + c.after);
        const auto fresh = log().since(mark);
        // Where more were written after the mark than are kept, only the kept ones can come back.
        EXPECT_EQ(fresh.size(), std::min(c.after, log().lines().size()));
        if (!fresh.empty()) {
            EXPECT_EQ(fresh.back().text, "line " + std::to_string(c.before + c.after - 1));
            EXPECT_EQ(fresh.front().text,
                      "line " + std::to_string(c.before + c.after - fresh.size()));
        }
        EXPECT_TRUE(log().since(log().written()).empty());
    }
}

TEST_F(LogTest, ClearStartsTheCountsAgain) {
    writeLines(0, 2 * Log::kKept);
    log().clear();
    EXPECT_EQ(log().written(), 0u);
    EXPECT_EQ(log().errorCount(), 0);
    EXPECT_EQ(log().warningCount(), 0);
    EXPECT_TRUE(log().lines().empty());
    log().error("after clearing");
    EXPECT_EQ(log().errorCount(), 1);
    // The clear put the written count back to 0, so mark 0 covers just this one line.
    EXPECT_EQ(log().since(0).size(), 1u);
}

}  // namespace
