/*
 * Holds the one registry of component types and the text and checking helpers around it.
 * Registry::add in the header fills a TypeInfo and passes it to insert, which takes ownership;
 * find then hands out pointers to it, by name or by C++ type. The describe functions and
 * formatValue turn field types, ranges and values into text. valueMatches tells whether a value
 * has the shape a field's setter expects, which matters because the setters use std::get and throw
 * on a wrong alternative.
 */
#include "platform/core/Reflection.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/SceneObject.h"

namespace engine {

std::string FieldType::describe() const {
    switch (kind) {
        case None: return "nothing";
        case Bool: return "bool";
        case Int: return "int";
        case Float: return "float";
        case String: return "string";
        case Vector: return "vector";
        case Colour: return "colour";
        case Object: return "scene object";
        case ComponentRef: return detail::typeNameOf(component);
        case Asset: return assetKind;
        // Recurses, so a nested array reads "array of array of int"; element must be set, as
        // arrayOf does.
        case Array: return "array of " + element->describe();
    }
    return "?";
}

std::string FieldRange::describe() const {
    auto number = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return std::string(buf);
    };
    const bool bounded = max < std::numeric_limits<double>::infinity();
    // Tested before the open-ended cases: positive() has min 0 and no upper bound, and would
    // otherwise read "0 or more" instead of "above 0".
    if (aboveMin) return "above " + number(min) + (bounded ? " and at most " + number(max) : "");
    if (min == -std::numeric_limits<double>::infinity())
        return bounded ? "at most " + number(max) : "any number";
    return bounded ? "from " + number(min) + " to " + number(max) : number(min) + " or more";
}

// The first match in declaration order wins. The pointer leads into the vector, so adding a field
// may invalidate it.
const FieldInfo* TypeInfo::findField(std::string_view n) const {
    for (const FieldInfo& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::findOp(std::string_view n) const {
    for (const OpInfo& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

const SequenceInfo* TypeInfo::findSequence(std::string_view n) const {
    for (const SequenceInfo& s : sequences)
        if (s.name == n) return &s;
    return nullptr;
}

const TypeInfo* Registry::find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

// Matches the exact type only; a base class of a registered component is not found through it.
const TypeInfo* Registry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

const TypeInfo& Registry::insert(std::unique_ptr<TypeInfo> info) {
    // Thrown before any table changes, so a refused name leaves the registry as it was.
    if (find(info->name)) throw std::logic_error("two component types named " + info->name);
    // Taken before the move empties info. The TypeInfo stays at this heap address when types_
    // grows, which both maps and detail::typeOf rely on.
    TypeInfo* p = info.get();
    types_.push_back(std::move(info));
    byName_[p->name] = p;
    byType_.emplace(p->type, p);
    return *p;
}

Registry& registry() {
    // Built on the first call, so registration during static initialisation already finds it.
    static Registry instance;
    return instance;
}

namespace {
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string number(float f) {
    char buf[32];
    // Nine significant digits are enough to read the same float back; 0.1f gives 0.100000001.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    return buf;
}
}  // namespace

bool isAssetName(std::string_view name) {
    constexpr std::size_t kMaxLength = 64;
    auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    };
    // The empty test is needed because all_of is true for an empty range.
    return !name.empty() && name.size() <= kMaxLength &&
           std::all_of(name.begin(), name.end(), plain);
}

std::string notAnAssetName(std::string_view name, std::string_view kind) {
    constexpr std::size_t kShown = 80;
    std::string shown;
    // Control characters become '?', so a line break in the name cannot split the message.
    for (char c : name.substr(0, kShown)) shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    if (name.size() > kShown) shown += "...";
    const bool vowel = !kind.empty() && std::string_view("aeiou").find(kind[0]) != kind.npos;
    return "'" + shown + "' is not " + (vowel ? "an " : "a ") + std::string(kind) +
           " name (letters, digits, '_' and '-', at most 64; no paths)";
}

std::string formatValue(const Value& v) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const { return number(f); }
        std::string operator()(const std::string& s) const { return quoted(s); }
        std::string operator()(Vec3 p) const {
            return "[" + number(p.x) + "," + number(p.y) + "," + number(p.z) + "]";
        }
        std::string operator()(Color c) const {
            return "[" + number(c.r) + "," + number(c.g) + "," + number(c.b) + "," + number(c.a) + "]";
        }
        std::string operator()(const Ref<SceneObject>& r) const {
            // tryGet rather than get, so an empty or destroyed reference prints as null instead of
            // throwing.
            const SceneObject* o = r.tryGet();
            return o ? quoted(o->path()) : "null";
        }
        std::string operator()(const Ref<Component>& r) const {
            const Component* c = r.tryGet();
            // Written as the path of its object; the component's own type does not appear in the
            // text.
            return c ? quoted(c->object().path()) : "null";
        }
        std::string operator()(const AssetValue& a) const { return a.name.empty() ? "null" : quoted(a.name); }
        std::string operator()(const ValueList& list) const {
            std::string out = "[";
            for (std::size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + formatValue(list[i]);
            return out + "]";
        }
    };
    return std::visit(Visitor{}, static_cast<const Value::variant&>(v));
}

bool valueMatches(const Value& v, const FieldType& type) {
    switch (type.kind) {
        case FieldType::None: return std::holds_alternative<std::monostate>(v);
        case FieldType::Bool: return std::holds_alternative<bool>(v);
        case FieldType::Int: return std::holds_alternative<int>(v);
        // An int is accepted because FieldTraits<float>::set converts it; a float for an Int field
        // is not.
        case FieldType::Float: return std::holds_alternative<float>(v) || std::holds_alternative<int>(v);
        case FieldType::String: return std::holds_alternative<std::string>(v);
        case FieldType::Vector: return std::holds_alternative<Vec3>(v);
        case FieldType::Colour: return std::holds_alternative<Color>(v);
        case FieldType::Object: return std::holds_alternative<Ref<SceneObject>>(v);
        // The component class is not compared here; a handle of another class tests false once it
        // is cast to the field's type.
        case FieldType::ComponentRef: return std::holds_alternative<Ref<Component>>(v);
        case FieldType::Asset: return std::holds_alternative<AssetValue>(v);
        case FieldType::Array: {
            const auto* list = std::get_if<ValueList>(&v);
            if (!list) return false;
            // An empty list fits every array type. The values 1 and 2.5 together fit an array of
            // float, but not an array of int.
            for (const Value& item : *list)
                if (!valueMatches(item, *type.element)) return false;
            return true;
        }
    }
    return false;
}

}  // namespace engine
