#pragma once
// The loader's first step, inside the loader only: a scene file's text to its JSON document.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine::scenefile {

// Keys stay in file order, so errors come out in the order they are written.
using Json = nlohmann::ordered_json;

// The JSON pointer of a member or an element of the value at `parent`.
std::string pointerTo(const std::string& parent, std::string_view key);
std::string pointerTo(const std::string& parent, std::size_t index);

struct JsonError {
    std::string location;  // JSON pointer, or "line L, column C"; empty for the text as a whole
    std::string reason;
};

// The document of a scene file's text, or the first thing wrong with it: a syntax error, a key
// written twice in one object, arrays and objects nested too deep, a number out of range.
std::optional<JsonError> readJson(const std::string& text, Json& root);

}  // namespace engine::scenefile
