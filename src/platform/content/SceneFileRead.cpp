// Reading a scene file: its text to a JSON document.
//
// Index of this file
// [SECTION] JSON pointers
// [SECTION] Syntax error positions
// [SECTION] The reader: duplicate keys, depth and number limits, the budget
// [SECTION] The budget and the error list

#include "platform/content/detail/SceneFileRead.h"

#include <algorithm>
#include <memory>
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

// --- The reader: duplicate keys, depth and number limits, the budget ---

// Builds the document from the parser's events: duplicate keys, nesting deeper than
// kMaxJsonDepth, numbers out of range and more than the budget holds are errors at the JSON
// pointer where they are written; syntax errors at their line and column. The pointer is made
// only for an error, from the open containers (each sits last in the one around it).
class JsonReader {
public:
    JsonReader(const std::string& text, Json& root, LoadBudget& budget)
        : text_(text), root_(root), budget_(budget) {
        open_.reserve(kMaxJsonDepth);
    }

    std::optional<JsonError> error;

    bool null() { return value(nullptr, 0); }
    bool boolean(bool b) { return value(b, 0); }
    bool number_integer(Json::number_integer_t n) { return value(n, 0); }
    bool number_unsigned(Json::number_unsigned_t n) { return value(n, 0); }
    bool number_float(Json::number_float_t n, const std::string&) { return value(n, 0); }
    bool string(std::string& s) {
        const std::size_t bytes = sizeof(std::string) + s.capacity();
        return value(std::move(s), bytes);
    }
    bool binary(Json::binary_t&) { return fail(nextPointer(), "binary data in a scene file"); }
    bool start_object(std::size_t) { return open(Json::object(), sizeof(Json::object_t)); }
    bool start_array(std::size_t) { return open(Json::array(), sizeof(Json::array_t)); }
    bool end_object() {
        // The members move in once, into a vector of their size: the map's own vector copies
        // every member it has, whole, each time it grows (its keys are const).
        Container& c = open_.back();
        Members& members = c.json->get_ref<Json::object_t&>();
        members.reserve(c.members.size());
        for (Member& m : c.members) members.emplace_back(std::move(m.first), std::move(m.second));
        return close();
    }
    bool end_array() { return close(); }
    bool key(std::string& k) {
        if (isDuplicate(open_.back(), k))
            return fail(pointerTo(pointerOf(open_.size() - 1), k),
                        "the key '" + k + "' is written twice in this object (the last would win)");
        if (!budget_.spend(sizeof(std::string) + k.capacity()))
            return fail(pointerTo(pointerOf(open_.size() - 1), k), LoadBudget::reason());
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
    // An object's keys are compared one by one while it has few; past that they go into a set.
    static constexpr std::size_t kScannedKeys = 16;
    using Members = Json::object_t::Container;
    using Member = std::pair<std::string, Json>;

    struct Container {
        Json* json;
        std::vector<Member> members;  // an object's members while it is open
        std::unique_ptr<std::unordered_set<std::string>> keys;  // a large object's keys so far
    };

    bool isDuplicate(Container& c, const std::string& k) {
        if (!c.keys) {
            if (c.members.size() < kScannedKeys)
                return std::any_of(c.members.begin(), c.members.end(),
                                   [&](const Member& m) { return m.first == k; });
            c.keys = std::make_unique<std::unordered_set<std::string>>();
            for (const Member& m : c.members) c.keys->insert(m.first);
        }
        budget_.spend(sizeof(std::string) + k.capacity());
        return !c.keys->insert(k).second;
    }

    // The pointer of the container open at `depth` (0: the document's root).
    std::string pointerOf(std::size_t depth) const {
        std::string out;
        for (std::size_t i = 1; i <= depth; ++i) {
            const Container& parent = open_[i - 1];
            out = parent.json->is_object() ? pointerTo(out, parent.members.back().first)
                                           : pointerTo(out, parent.json->size() - 1);
        }
        return out;
    }
    std::string nextPointer() const {
        if (open_.empty()) return "";
        const Json& c = *open_.back().json;
        std::string at = pointerOf(open_.size() - 1);
        return c.is_object() ? pointerTo(at, key_) : pointerTo(at, c.size());
    }
    Json& insert(Json v) {
        if (open_.empty()) return root_ = std::move(v);
        Container& c = open_.back();
        if (c.json->is_array()) {
            c.json->push_back(std::move(v));
            return c.json->back();
        }
        // key() has checked the key is new: appended without the map's own search, which is
        // linear in the keys so far.
        c.members.emplace_back(std::move(key_), std::move(v));
        return c.members.back().second;
    }
    bool value(Json v, std::size_t heapBytes) {
        if (!budget_.spend(sizeof(Json) + heapBytes))
            return fail(nextPointer(), LoadBudget::reason());
        insert(std::move(v));
        return true;
    }
    bool open(Json container, std::size_t bytes) {
        if (open_.size() >= kMaxJsonDepth)
            return fail(nextPointer(), "arrays and objects nested deeper than " +
                                           std::to_string(kMaxJsonDepth) + " levels");
        if (!budget_.spend(sizeof(Json) + bytes)) return fail(nextPointer(), LoadBudget::reason());
        open_.push_back({&insert(std::move(container)), {}, nullptr});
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
    LoadBudget& budget_;
    std::vector<Container> open_;
    std::string key_;  // the key of the next value of the innermost object
};

}  // namespace

// --- The budget and the error list ---

std::string LoadBudget::name() {
    return "the loader's budget of " + std::to_string(kBytes >> 20) + " MB";
}

std::string LoadBudget::reason() {
    return "the scene makes more than " + name() +
           " here (its text, values and strings, every prefab instance's copy included)";
}

void report(std::vector<SceneError>& errors, SceneError error) {
    if (errors.size() < kMaxErrors) {
        errors.push_back(std::move(error));
    } else if (errors.size() == kMaxErrors) {
        errors.push_back({std::move(error.file), "",
                          "more than " + std::to_string(kMaxErrors) +
                              " problems: the rest are not listed"});
    }
}

std::optional<JsonError> readJson(const std::string& text, Json& root, LoadBudget& budget) {
    JsonReader reader(text, root, budget);
    if (!Json::sax_parse(text, &reader, Json::input_format_t::json, true, true) && !reader.error)
        return JsonError{"", "JSON: the text is not a complete document"};
    return reader.error;
}

}  // namespace engine::scenefile
