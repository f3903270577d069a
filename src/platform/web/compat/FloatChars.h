#pragma once
// The browser build's C++ library (libc++ 13) has std::to_chars and std::from_chars for whole
// numbers only. The web build includes this header before every file: it adds the floating-point
// forms the game uses, the shortest text that reads back as the same number and a read of the
// general format, with the standard's rules (no leading space or '+', no hexadecimal).

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace schoolbus_compat {

template <class F>
std::to_chars_result toChars(char* first, char* last, F x, int maxDigits) {
    char text[64];
    int n = 0;
    for (int digits = 1; digits <= maxDigits; ++digits) {
        n = std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(x));
        if (static_cast<F>(std::strtod(text, nullptr)) == x) break;
    }
    if (n < 0 || n > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, text, static_cast<std::size_t>(n));
    return {first + n, std::errc()};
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

namespace std {
inline to_chars_result to_chars(char* first, char* last, double x) {
    return schoolbus_compat::toChars(first, last, x, 17);
}
inline to_chars_result to_chars(char* first, char* last, float x) {
    return schoolbus_compat::toChars(first, last, x, 9);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return schoolbus_compat::fromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    return schoolbus_compat::fromChars(first, last, value);
}
}  // namespace std
