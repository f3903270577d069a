#pragma once
// The browser build's C++ library (libc++ 13) has std::to_chars and std::from_chars for whole
// numbers only. The web build includes this header before every file: it adds the floating-point
// forms the game uses (ShortestFloat.h).

#include "platform/web/compat/ShortestFloat.h"

namespace std {
inline to_chars_result to_chars(char* first, char* last, double x) {
    return schoolbus_compat::toChars(first, last, x);
}
inline to_chars_result to_chars(char* first, char* last, float x) {
    return schoolbus_compat::toChars(first, last, x);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return schoolbus_compat::fromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    return schoolbus_compat::fromChars(first, last, value);
}
}  // namespace std
