#pragma once
// Store pages of apps, by package id. Ids come from build settings and scene data; only an id of
// the form Android gives application ids goes into a link, so that nothing else (a space, "&",
// "/", a second query) can ever reach the store's URL.

#include <optional>
#include <string>
#include <string_view>

// Two or more parts separated by dots, each a letter followed by letters, digits or underscores:
// "com.example.promo_a".
bool isPackageId(std::string_view id);

// "market://details?id=" followed by `packageId`, or nothing when it is not a package id.
std::optional<std::string> storePage(std::string_view packageId);

// Why `id` gets no store page, for the log line that reports it.
std::string notAPackageId(std::string_view id);
