// Reading a scene file: its text to a JSON document.
//
// Index of this file
// [SECTION] JSON pointers
// [SECTION] Syntax error positions
// [SECTION] The reader: duplicate keys, depth and number limits

#include "platform/content/detail/SceneFileRead.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

namespace engine::scenefile {

// --- JSON pointers ---

std::string pointerTo(const std::string& parent, std::string_view key) {
    std::string out = parent + "/";
    for (char c : key) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

std::string pointerTo(const std::string& parent, std::size_t index) {
    return parent + "/" + std::to_string(index);
}

namespace {

constexpr std::size_t kMaxJsonDepth = 128;  // arrays and objects inside each other

// --- Syntax error positions ---

// "line L, column C" of a byte offset (1-based, pointing at the character that broke the syntax).
std::string lineAndColumn(const std::string& text, std::size_t byte) {
    std::size_t end = std::min<std::size_t>(byte == 0 ? 0 : byte - 1, text.size());
    std::size_t line = 1 + static_cast<std::size_t>(std::count(
                               text.begin(), text.begin() + static_cast<long>(end), '\n'));
    std::size_t lineStart = text.rfind('\n', end == 0 ? 0 : end - 1);
    std::size_t column = lineStart == std::string::npos || end == 0 ? end + 1 : end - lineStart;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// --- The reader: duplicate keys, depth and number limits ---

// Builds the document from the parser's events: duplicate keys, nesting deeper than
// kMaxJsonDepth and numbers out of range are errors at the JSON pointer where they are written;
// syntax errors at their line and column.
class JsonReader {
public:
    JsonReader(const std::string& text, Json& root) : text_(text), root_(root) {}

    std::optional<JsonError> error;

    bool null() { return value(nullptr); }
    bool boolean(bool b) { return value(b); }
    bool number_integer(Json::number_integer_t n) { return value(n); }
    bool number_unsigned(Json::number_unsigned_t n) { return value(n); }
    bool number_float(Json::number_float_t n, const std::string&) { return value(n); }
    bool string(std::string& s) { return value(std::move(s)); }
    bool binary(Json::binary_t&) { return fail(nextPointer(), "binary data in a scene file"); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& k) {
        Container& c = open_.back();
        if (!c.keys.insert(k).second)
            return fail(pointerTo(c.pointer, k),
                        "the key '" + k + "' is written twice in this object (the last would win)");
        key_ = std::move(k);
        return true;
    }
    bool parse_error(std::size_t byte, const std::string& token,
                     const nlohmann::detail::exception& e) {
        if (e.id == 406) return fail(nextPointer(), "the number " + token + " is out of range");
        // nlohmann's message reads "[json.exception.parse_error.101] parse error at line 3, column
        // 19: <reason>".
        std::string what = e.what();
        if (auto at = what.find(", column "); at != std::string::npos)
            if (auto colon = what.find(": ", at); colon != std::string::npos)
                what = what.substr(colon + 2);
        return fail(lineAndColumn(text_, byte), "JSON " + what);
    }

private:
    struct Container {
        Json* json;
        std::string pointer;
        std::unordered_set<std::string> keys;  // an object's keys so far
    };

    std::string nextPointer() const {
        if (open_.empty()) return "";
        const Container& c = open_.back();
        return c.json->is_object() ? pointerTo(c.pointer, key_)
                                   : pointerTo(c.pointer, c.json->size());
    }
    Json& insert(Json v) {
        if (open_.empty()) return root_ = std::move(v);
        Json& c = *open_.back().json;
        if (c.is_object()) return c[key_] = std::move(v);
        c.push_back(std::move(v));
        return c.back();
    }
    bool value(Json v) {
        insert(std::move(v));
        return true;
    }
    bool open(Json container) {
        std::string pointer = nextPointer();
        if (open_.size() >= kMaxJsonDepth)
            return fail(pointer, "arrays and objects nested deeper than " +
                                     std::to_string(kMaxJsonDepth) + " levels");
        open_.push_back({&insert(std::move(container)), std::move(pointer), {}});
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }
    bool fail(std::string location, std::string reason) {
        error = JsonError{std::move(location), std::move(reason)};
        return false;
    }

    const std::string& text_;
    Json& root_;
    std::vector<Container> open_;
    std::string key_;  // the key of the next value of the innermost object
};

}  // namespace

std::optional<JsonError> readJson(const std::string& text, Json& root) {
    JsonReader reader(text, root);
    if (!Json::sax_parse(text, &reader, Json::input_format_t::json, true, true) && !reader.error)
        return JsonError{"", "JSON: the text is not a complete document"};
    return reader.error;
}

}  // namespace engine::scenefile
