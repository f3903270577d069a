/*
 * Checks a package id in one pass over its characters and builds a store link only from one that
 * passes.
 */
#include "ads/StoreLinks.h"

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool isPackageId(std::string_view id) {
    int parts = 0;
    bool partStart = true;
    for (char c : id) {
        if (c == '.') {
            if (partStart) return false;  // an empty part
            partStart = true;
        } else if (partStart) {
            if (!isLetter(c)) return false;
            partStart = false;
            ++parts;
        } else if (!isLetter(c) && !isDigit(c) && c != '_') {
            return false;
        }
    }
    // partStart is still true for an empty id or after a trailing dot, so both are refused.
    // "com.example" counts 2 parts and passes; "com" counts 1 and fails.
    return !partStart && parts >= 2;
}

std::optional<std::string> storePage(std::string_view packageId) {
    if (!isPackageId(packageId)) return std::nullopt;
    return "market://details?id=" + std::string(packageId);
}

std::string notAPackageId(std::string_view id) {
    return "'" + std::string(id) +
           "' is not a package id (two or more dot-separated parts, each a letter followed by "
           "letters, digits or underscores), so no store page is opened for it";
}
