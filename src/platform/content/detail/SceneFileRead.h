#pragma once
// The loader's first step, inside the loader only: a scene file's text to its JSON document; and
// the budget every step of a load spends from.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/SceneFile.h"

namespace engine::scenefile {

// Keys stay in file order, so errors come out in the order they are written.
using Json = nlohmann::ordered_json;

// The bytes one load may make: the text, its JSON document, the objects it writes with every
// prefab instance's copy, and their paths. Spent as they are made, so that a small file whose
// prefabs multiply is stopped before the memory is taken, where it crosses the line.
class LoadBudget {
public:
    static constexpr std::size_t kBytes = std::size_t{64} << 20;

    // False once the budget is spent; it stays so.
    bool spend(std::size_t bytes) {
        spent_ += bytes;
        return spent_ <= kBytes;
    }
    bool exhausted() const { return spent_ > kBytes; }
    static std::string name();    // "the loader's budget of 64 MB"
    static std::string reason();  // the error at the place that crossed it

private:
    std::size_t spent_ = 0;
};

// Adds a problem of the file; past kMaxErrors, one line says there are more and the rest are
// dropped, so that a file of many small mistakes cannot fill the memory with their reports.
constexpr std::size_t kMaxErrors = 100;
void report(std::vector<SceneError>& errors, SceneError error);

// The JSON pointer of a member or an element of the value at `parent`.
std::string pointerTo(const std::string& parent, std::string_view key);
std::string pointerTo(const std::string& parent, std::size_t index);

struct JsonError {
    std::string location;  // JSON pointer, or "line L, column C"; empty for the text as a whole
    std::string reason;
};

// The document of a scene file's text, or the first thing wrong with it: a syntax error, a key
// written twice in one object, arrays and objects nested too deep, a number out of range, more
// than the budget holds.
std::optional<JsonError> readJson(const std::string& text, Json& root, LoadBudget& budget);

}  // namespace engine::scenefile
