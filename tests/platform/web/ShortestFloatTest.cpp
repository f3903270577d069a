// The browser build's numbers as text against the desktop's own std::to_chars and
// std::from_chars: a page must print and read what the desktop prints and reads.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/web/compat/ShortestFloat.h"

namespace {

// Gives the reference text for x. The to_chars overload without a format or precision picks the
// shortest text that reads back to the same value. It writes no terminating zero, so the string is
// cut at the returned end.
template <class F>
std::string desktop(F x) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
    EXPECT_EQ(ec, std::errc());
    return std::string(buf, end);
}

template <class F>
std::string browser(F x) {
    char buf[64];
    auto [end, ec] = schoolbus_compat::toChars(buf, buf + sizeof buf, x);
    EXPECT_EQ(ec, std::errc());
    return std::string(buf, end);
}

TEST(ShortestFloat, PrintsWhatTheDesktopPrints) {
    struct Case {
        const char* name;
        float x;
        const char* printed;
    };
    // Fixed form wins when it is no longer than scientific: 0.0015 takes six characters against
    // seven for 1.5e-03, while 1e+20 takes five against 21 digits.
    const Case cases[] = {
        {"a whole number with a zero", 160.0f, "160"},
        {"a position's coordinate", 33.5f, "33.5"},
        {"zero", 0.0f, "0"},
        {"negative zero", -0.0f, "-0"},
        {"a tenth", 0.1f, "0.1"},
        {"small", 1.5e-7f, "1.5e-07"},
        {"a small fraction in fixed form", 0.0015f, "0.0015"},
        {"large", 1e20f, "1e+20"},
        {"a whole number the float holds exactly", 16777216.0f, "16777216"},
        {"the largest float", std::numeric_limits<float>::max(), "3.4028235e+38"},
        {"the smallest normal float", std::numeric_limits<float>::min(), "1.1754944e-38"},
        {"a denormal", std::numeric_limits<float>::denorm_min(), "1e-45"},
        {"infinity", -std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(browser(c.x), c.printed) << c.name;
        EXPECT_EQ(browser(c.x), desktop(c.x)) << c.name;
    }
    // Literals without a suffix are doubles, so these lines check the other width. The sum 0.1 +
    // 0.2 needs 17 digits, 0.30000000000000004.
    EXPECT_EQ(browser(160.0), "160");
    EXPECT_EQ(browser(0.1 + 0.2), desktop(0.1 + 0.2));
    EXPECT_EQ(browser(1e100), "1e+100");
}

// Random bit patterns cover every exponent and both signs; each must print as the desktop does.
TEST(ShortestFloat, RandomNumbersPrintAsOnTheDesktop) {
    // The fixed seed repeats the same sequence on each run, so a mismatch can be reproduced.
    std::mt19937_64 random(27);
    int differ = 0;
    // Five mismatches end the loop, which keeps a broken printer from flooding the log.
    for (int i = 0; i < 20000 && differ < 5; ++i) {
        const std::uint64_t bits = random();
        float f;
        const auto b32 = static_cast<std::uint32_t>(bits);
        std::memcpy(&f, &b32, sizeof f);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Numbers near the scale of a town (a metre to a few hundred, a few decimals) as well.
        const float town = static_cast<float>(static_cast<int>(bits % 400000) - 200000) / 100.0f;
        // town runs from -2000 to 1999.99 in steps of a hundredth; a remainder of 203350 gives
        // 33.5.
        for (float x : {f, town})
            if (std::isfinite(x) && browser(x) != desktop(x)) {
                ADD_FAILURE() << "float " << desktop(x) << " printed " << browser(x);
                ++differ;
            }
        if (std::isfinite(d) && browser(d) != desktop(d)) {
            ADD_FAILURE() << "double " << desktop(d) << " printed " << browser(d);
            ++differ;
        }
    }
}

TEST(ShortestFloat, ReadsWhatTheDesktopReads) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"plain", "33.5"}, {"scientific", "1.6e+02"}, {"negative", "-0.25"},
        {"a leading plus", "+1"}, {"a leading space", " 1"}, {"hexadecimal", "0x1p3"},
        {"trailing text", "12abc"}, {"out of range", "1e999"}, {"no number", "abc"},
    };
    for (const Case& c : cases) {
        const char* end = c.text + std::strlen(c.text);
        double want = -1, got = -1;
        const auto d = std::from_chars(c.text, end, want);
        const auto b = schoolbus_compat::fromChars(c.text, end, got);
        EXPECT_EQ(b.ec, d.ec) << c.name;
        // Offsets show where reading stopped: "12abc" succeeds at 2, and "0x1p3" reads only the 0
        // and stops at 1.
        EXPECT_EQ(b.ptr - c.text, d.ptr - c.text) << c.name;
        // On failure from_chars leaves its output untouched, so there is no number to compare.
        if (d.ec == std::errc()) {
            EXPECT_EQ(got, want) << c.name;
        }
    }
}

}  // namespace
