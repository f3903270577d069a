/*
 * Turns the text of a script's argument into a typed engine value, and checks, compares and prints
 * such values. parseValue trims the text, takes it whole as a string where the type allows bare
 * text, and otherwise parses it as JSON; fromJson then builds the value by the field's type,
 * calling itself for array elements. parseInt, parseFloat and parseBool go the same way, while
 * parseSeconds reads its JSON number directly. Text that doesn't fit its type ends in BadScript.
 * Nothing here keeps state between calls.
 */
#include "client/driver/Values.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "client/driver/Paths.h"

namespace client {

using engine::FieldType;
using engine::Ref;
using engine::SceneObject;
using engine::Value;
using nlohmann::json;

namespace {

// Arrays and objects a value written in a script nests at most: no field's value nests more than
// a few, and what reads, prints and frees a value then stays shallow.
constexpr std::size_t kMaxValueDepth = 32;

// A value as an error message shows it: the start of a long one.
std::string shown(std::string_view text) {
    constexpr std::size_t kShown = 80;
    return text.size() <= kShown ? std::string(text) : std::string(text.substr(0, kShown)) + "...";
}

// How deep the arrays and objects of JSON text nest, brackets inside strings left out.
std::size_t nesting(std::string_view text) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the character after a backslash, so that an escaped quote doesn't end the
                // string and let its brackets count.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closing bracket with nothing open is passed over: the unsigned depth would wrap
            // round below zero. Whether brackets match is left to the JSON parser.
            --depth;
        }
    }
    return deepest;
}

// Never returns, so the code after a call to it may rely on the check having held.
[[noreturn]] void notA(const json& j, const FieldType& type) {
    throw BadScript(shown(j.dump()) + " is not " + (type.kind == FieldType::Int ? "an " : "a ") +
                    type.describe());
}

// A finite float: a number beyond the float range (1e39, 1e999) would reach the world as an
// infinity, and from there NaN.
float number(const json& j, const FieldType& type) {
    if (!j.is_number()) notA(j, type);
    // Read and tested as a double before it is narrowed, because converting a double outside the
    // float range is undefined behaviour.
    const double x = j.get<double>();
    if (!std::isfinite(x) || std::abs(x) > std::numeric_limits<float>::max())
        throw BadScript(shown(j.dump()) + " is beyond the range of a float");
    return static_cast<float>(x);
}

std::array<float, 4> numbers(const json& j, const FieldType& type, std::size_t least,
                             std::size_t most) {
    if (!j.is_array() || j.size() < least || j.size() > most) notA(j, type);
    // Parts the list leaves out stay 1, which makes a colour of three parts opaque: [0.5, 0, 0]
    // gives {0.5, 0, 0, 1}.
    std::array<float, 4> out{1, 1, 1, 1};
    for (std::size_t i = 0; i < j.size(); ++i) out[i] = number(j[i], type);
    return out;
}

engine::Component* componentOfField(const SceneObject& o, const FieldType& type) {
    const engine::TypeInfo* t = engine::registry().find(type.component);
    if (!t) throw BadScript("the field holds an unregistered component type " + type.describe());
    return &componentOn(o, *t);
}

Value fromJson(const json& j, const FieldType& type) {
    switch (type.kind) {
        case FieldType::None:
            break;
        case FieldType::Bool:
            if (!j.is_boolean()) notA(j, type);
            return j.get<bool>();
        case FieldType::Int: {
            // A number written with a fraction or exponent is refused even when it is whole, such
            // as 2.0.
            if (!j.is_number_integer()) notA(j, type);
            auto i = j.get<std::int64_t>();
            // Large positive numbers must be caught in their unsigned form: 18446744073709551615
            // read as a signed 64-bit number turns into -1, which the signed test below would let
            // through.
            if (j.is_number_unsigned() && j.get<std::uint64_t>() > std::numeric_limits<int>::max())
                notA(j, type);
            if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
                notA(j, type);
            return static_cast<int>(i);
        }
        case FieldType::Float:
            return number(j, type);
        case FieldType::String:
            if (!j.is_string()) notA(j, type);
            return j.get<std::string>();
        case FieldType::Vector: {
            auto v = numbers(j, type, 3, 3);
            return engine::Vec3{v[0], v[1], v[2]};
        }
        case FieldType::Colour: {
            auto c = numbers(j, type, 3, 4);
            return engine::Color{c[0], c[1], c[2], c[3]};
        }
        case FieldType::Object:
            if (j.is_null()) return Ref<SceneObject>{};
            if (!j.is_string()) notA(j, type);
            return resolvePath(j.get<std::string>());
        case FieldType::ComponentRef:
            if (j.is_null()) return Ref<engine::Component>{};
            if (!j.is_string()) notA(j, type);
            return componentOfField(*resolvePath(j.get<std::string>()), type)->self();
        case FieldType::Asset:
            if (j.is_null()) return engine::AssetValue{type.assetKind, ""};
            if (!j.is_string()) notA(j, type);
            if (!engine::isAssetName(j.get_ref<const std::string&>()))
                throw BadScript(engine::notAnAssetName(j.get_ref<const std::string&>(), type.assetKind));
            return engine::AssetValue{type.assetKind, j.get<std::string>()};
        case FieldType::Array: {
            if (!j.is_array()) notA(j, type);
            engine::ValueList list;
            // Each element is read by the array's element type, so arrays of arrays work; one bad
            // element throws and the whole list is dropped.
            for (const json& item : j) list.push_back(fromJson(item, *type.element));
            return list;
        }
    }
    throw BadScript("a value where none is taken");
}

// Strings, paths and asset names may be written bare: the whole text is the string.
bool takesBareText(const FieldType& type) {
    return type.kind == FieldType::String || type.kind == FieldType::Object ||
           type.kind == FieldType::ComponentRef || type.kind == FieldType::Asset;
}

// The limit itself counts as near. NaN is near nothing, itself included, since comparisons with it
// are false.
bool near(double a, double b) { return std::abs(a - b) <= kTolerance; }

}  // namespace

// The result points into the caller's characters, so it must not outlive them.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

Value parseValue(std::string_view text, const FieldType& type) {
    text = trimmed(text);
    if (text.empty()) throw BadScript("a value is missing (" + type.describe() + ")");
    const bool quoted = text.front() == '"';
    // The bare word null means no reference for paths and assets, but for a string field it is the
    // four letters. In quotes it is plain text for either.
    const bool bareNull = text == "null" && type.kind != FieldType::String;
    // Bare text is wrapped as a JSON string without being parsed, so brackets and backslashes in
    // it stay as written. Text that opens with a quote goes through the parser below, which
    // decodes its escapes.
    if (takesBareText(type) && !quoted && !bareNull) return fromJson(json(std::string(text)), type);
    // Measured on the raw text, before a deep tree can be built: 32 levels pass, 33 are refused.
    if (nesting(text) > kMaxValueDepth)
        throw BadScript("'" + shown(text) + "' nests arrays and objects deeper than " +
                        std::to_string(kMaxValueDepth) + " levels");
    // With exceptions turned off, malformed text, or anything left over after the value as in "3
    // 4", comes back as a discarded value.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded())
        throw BadScript("'" + shown(text) + "' is not " +
                        (type.kind == FieldType::Int ? "an " : "a ") + type.describe());
    return fromJson(j, type);
}

// Values without numbers, such as strings and references, pass untouched.
void checkRange(const Value& v, const engine::FieldRange& range) {
    auto check = [&](double x) {
        if (!range.contains(x))
            throw BadScript(formatNumber(x) + " is not a number " + range.describe());
    };
    if (const auto* f = std::get_if<float>(&v)) check(*f);
    if (const auto* i = std::get_if<int>(&v)) check(*i);
    if (const auto* p = std::get_if<engine::Vec3>(&v))
        for (float x : {p->x, p->y, p->z}) check(x);
    if (const auto* c = std::get_if<engine::Color>(&v))
        for (float x : {c->r, c->g, c->b, c->a}) check(x);
    if (const auto* list = std::get_if<engine::ValueList>(&v))
        for (const Value& item : *list) checkRange(item, range);
}

bool sameValue(const Value& actual, const Value& expected) {
    const auto* a = &static_cast<const Value::variant&>(actual);
    const auto* e = &static_cast<const Value::variant&>(expected);
    auto numeric = [](const Value& v) -> std::optional<double> {
        if (const auto* f = std::get_if<float>(&v)) return *f;
        if (const auto* i = std::get_if<int>(&v)) return *i;
        return std::nullopt;
    };
    // One float is enough to compare both as numbers, so int 3 matches float 3.00005. Two ints
    // skip this and must be equal exactly.
    if (std::holds_alternative<float>(actual) || std::holds_alternative<float>(expected)) {
        auto x = numeric(actual), y = numeric(expected);
        return x && y && near(*x, *y);
    }
    if (const auto* v = std::get_if<engine::Vec3>(a)) {
        const auto* w = std::get_if<engine::Vec3>(e);
        return w && near(v->x, w->x) && near(v->y, w->y) && near(v->z, w->z);
    }
    if (const auto* c = std::get_if<engine::Color>(a)) {
        const auto* d = std::get_if<engine::Color>(e);
        return d && near(c->r, d->r) && near(c->g, d->g) && near(c->b, d->b) && near(c->a, d->a);
    }
    // Both must be the same kind of reference: an object and a component on it differ, though they
    // lead to one object.
    if (std::holds_alternative<Ref<SceneObject>>(actual) ||
        std::holds_alternative<Ref<engine::Component>>(actual))
        return a->index() == e->index() && objectOf(actual) == objectOf(expected);
    if (const auto* list = std::get_if<engine::ValueList>(a)) {
        const auto* other = std::get_if<engine::ValueList>(e);
        if (!other || other->size() != list->size()) return false;
        // Goes through sameValue again so that floats inside lists get the tolerance too.
        for (std::size_t i = 0; i < list->size(); ++i)
            if (!sameValue((*list)[i], (*other)[i])) return false;
        return true;
    }
    // Values of different types are unequal here: true doesn't match 1.
    return *a == *e;
}

// The std::get cannot miss, as fromJson returns an int for this type or throws.
int parseInt(std::string_view word) { return std::get<int>(parseValue(word, FieldType::Int)); }
float parseFloat(std::string_view word) {
    return std::get<float>(parseValue(word, FieldType::Float));
}
bool parseBool(std::string_view word) { return std::get<bool>(parseValue(word, FieldType::Bool)); }

double parseSeconds(std::string_view word) {
    json j = json::parse(trimmed(word), nullptr, false);
    // The type is tested first, since get on a non-number would throw the JSON library's own
    // exception. Empty or malformed text fails that test too; negative numbers pass.
    if (!j.is_number() || !std::isfinite(j.get<double>()))
        throw BadScript("'" + shown(word) + "' is not a number of seconds");
    return j.get<double>();
}

namespace {
// Kept as a template so that to_chars sees the number's own type: 0.1f prints as 0.1, but widened
// to double it would print as 0.10000000149011612.
template <typename Number>
std::string shortest(Number x) {
    if (!std::isfinite(x)) return "null";
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, ec == std::errc() ? end : buf);
}
}  // namespace

std::string formatNumber(double x) { return shortest(x); }
std::string formatNumber(float x) { return shortest(x); }

}  // namespace client
