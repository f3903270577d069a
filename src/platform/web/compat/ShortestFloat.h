#pragma once
// Numbers as text, as the standard's std::to_chars and std::from_chars do them without a format:
// the fewest significant digits that read back as the same number, written in fixed notation
// unless scientific is shorter (160, 33.5, 1e+20, 1.5e-07), and a read of the general format
// with the standard's rules (no leading space or '+', no hexadecimal). The browser's C++ library
// lacks the floating-point forms (FloatChars.h puts these in their place); the desktop's tests
// hold these against the desktop's own, so that a page prints what the desktop prints.

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

namespace schoolbus_compat {

template <class F>
F readBack(const char* text) {
    if constexpr (std::is_same_v<F, float>)
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

// The same digits with the point placed: "-", "335", exponent 1 -> "-33.5". A whole number
// prints exactly, as the standard's fixed form does (2059624448, not 2059624400).
inline std::string fixedForm(double x, bool negative, const std::string& digits, int exponent) {
    std::string text = negative ? "-" : "";
    if (exponent < 0) return text + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        char exact[400];
        std::snprintf(exact, sizeof exact, "%.0f", x);
        return exact;
    }
    return text + digits.substr(0, whole) + "." + digits.substr(whole);
}

template <class F>
std::to_chars_result toChars(char* first, char* last, F x) {
    std::string text;
    if (std::isnan(x)) {
        text = std::signbit(x) ? "-nan" : "nan";
    } else if (std::isinf(x)) {
        text = x < 0 ? "-inf" : "inf";
    } else {
        // The fewest digits that read back; printf rounds correctly, so that one is the closest.
        constexpr int kMostDigits = std::is_same_v<F, float> ? 9 : 17;
        char scientific[64];
        for (int digits = 1; digits <= kMostDigits; ++digits) {
            std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, static_cast<double>(x));
            if (readBack<F>(scientific) == x) break;
        }
        const bool negative = scientific[0] == '-';
        const char* mantissa = scientific + (negative ? 1 : 0);
        const char* e = std::strchr(mantissa, 'e');
        std::string digits;
        for (const char* c = mantissa; c != e; ++c)
            if (*c != '.') digits += *c;
        const std::string fixed = fixedForm(static_cast<double>(x), negative, digits, std::atoi(e + 1));
        text = fixed.size() <= std::strlen(scientific) ? fixed : std::string(scientific);
    }
    if (static_cast<std::ptrdiff_t>(text.size()) > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

template <class F>
std::from_chars_result fromChars(const char* first, const char* last, F& value) {
    if (first == last || *first == '+' || std::isspace(static_cast<unsigned char>(*first)))
        return {first, std::errc::invalid_argument};
    std::string text(first, last);
    const std::size_t digits = text[0] == '-' ? 1 : 0;
    if (text.size() > digits + 1 && text[digits] == '0' && (text[digits + 1] | 0x20) == 'x')
        text.resize(digits + 1);  // "0x1p3" reads as "0" followed by other text
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
    value = static_cast<F>(parsed);
    return {stop, std::errc()};
}

}  // namespace schoolbus_compat
