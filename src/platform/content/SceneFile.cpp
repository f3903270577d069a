#include "platform/content/SceneFile.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <utility>

// Sections: [what a scene file turns into] [reading JSON values] [the parser: objects, prefabs,
// components, values, overrides] [paths and references] [SceneFile's steps and the build]

namespace engine {

namespace {

// Keys stay in file order, so errors come out in the order they are written.
using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------
// What a scene file turns into
// ---------------------------------------------------------------------------------------------

// A field's value as written; references stay paths until the whole tree is known.
struct WrittenValue {
    enum Kind { Plain, ObjectPath, ComponentPath, List };
    Kind kind = Plain;
    Value plain;
    std::string path;
    std::string pointer;               // where the value is written
    const TypeInfo* wanted = nullptr;  // ComponentPath: the type the field holds; null: any
    std::vector<WrittenValue> items;   // List
    int node = -1;                     // resolved: the object referred to
    int component = -1;                // resolved: its component's index
};

struct WrittenField {
    const FieldInfo* field;
    WrittenValue value;
};

struct WrittenComponent {
    const TypeInfo* type;
    bool enabled = true;
    std::vector<WrittenField> fields;
};

struct WrittenObject {
    std::string name;
    std::string tag;
    bool active = true;
    bool persistent = false;
    Vec3 position{};
    Quat rotation{};
    Vec3 scale{1, 1, 1};
    std::vector<WrittenComponent> components;
    std::vector<WrittenObject> children;
    std::string pointer;   // where the object is written (inside the prefab for prefab content)
    std::string instance;  // the outermost prefab instance this object comes from, if any
};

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

bool isWithin(const std::string& pointer, const std::string& prefix) {
    return pointer.compare(0, prefix.size(), prefix) == 0 &&
           (pointer.size() == prefix.size() || pointer[prefix.size()] == '/');
}

// Tells where prefab content was instantiated, when the error's location lies in the prefab.
std::string instanceNote(const WrittenObject& n, const std::string& location) {
    if (n.instance.empty() || isWithin(location, n.instance)) return "";
    return " (in the prefab instance at " + n.instance + ")";
}

void setField(WrittenComponent& c, const FieldInfo* field, WrittenValue value) {
    for (WrittenField& f : c.fields) {
        if (f.field == field) {
            f.value = std::move(value);
            return;
        }
    }
    c.fields.push_back({field, std::move(value)});
}

void markInstance(WrittenObject& n, const std::string& instance) {
    n.instance = instance;
    for (WrittenObject& child : n.children) markInstance(child, instance);
}

std::string fieldList(const TypeInfo& type) {
    if (type.fields.empty()) return " (it has no fields)";
    std::string out = " (its fields: ";
    for (std::size_t i = 0; i < type.fields.size(); ++i)
        out += (i ? ", " : "") + type.fields[i].name;
    return out + ")";
}

// ---------------------------------------------------------------------------------------------
// Reading JSON values
// ---------------------------------------------------------------------------------------------

std::string describe(const Json& j) {
    if (j.is_null()) return "null";
    std::string text = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return std::string(j.type_name()) + " " + text;
}

bool readNumbers(const Json& j, float* out, std::size_t count) {
    if (!j.is_array() || j.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

bool readVector(const Json& j, Vec3& out) {
    float v[3];
    if (!readNumbers(j, v, 3)) return false;
    out = {v[0], v[1], v[2]};
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// [r, g, b, a], [r, g, b] (opaque) or "#rrggbb" / "#rrggbbaa".
bool readColour(const Json& j, Color& out) {
    float v[4] = {1, 1, 1, 1};
    if (j.is_array() && (readNumbers(j, v, 3) || readNumbers(j, v, 4))) {
        out = {v[0], v[1], v[2], v[3]};
        return true;
    }
    if (!j.is_string()) return false;
    const std::string& s = j.get_ref<const std::string&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    for (std::size_t i = 1; i < s.size(); i += 2) {
        int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        v[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// ---------------------------------------------------------------------------------------------
// The parser: objects, prefabs, components, values, overrides
// ---------------------------------------------------------------------------------------------

class Parser {
public:
    Parser(std::string file, std::vector<SceneError>& errors)
        : file_(std::move(file)), errors_(errors) {}

    std::vector<WrittenObject> parseScene(const Json& root) {
        std::vector<WrittenObject> roots;
        if (!root.is_object()) {
            expected("", "a scene {\"objects\": [...], \"prefabs\": {...}}", root);
            return roots;
        }
        for (const auto& [key, value] : root.items()) {
            if (key != "objects" && key != "prefabs")
                error(pointerTo("", key),
                      "unknown key '" + key + "' (a scene has \"objects\" and \"prefabs\")");
        }
        if (auto it = root.find("prefabs"); it != root.end()) {
            if (!it->is_object()) {
                expected("/prefabs", "an object of named prefabs", *it);
            } else {
                for (const auto& [name, definition] : it->items()) {
                    prefabs_.emplace(
                        name,
                        Prefab{&definition, pointerTo("/prefabs", name), Prefab::Unparsed, {}});
                    prefabOrder_.push_back(name);
                }
            }
        }
        auto objects = root.find("objects");
        if (objects == root.end()) {
            error("", "a scene needs \"objects\": [...]");
        } else if (!objects->is_array()) {
            expected("/objects", "an array of objects", *objects);
        } else {
            for (std::size_t i = 0; i < objects->size(); ++i)
                if (auto n = parseObject((*objects)[i], pointerTo("/objects", i), ""))
                    roots.push_back(std::move(*n));
        }
        // Prefabs no object uses are checked too.
        for (const std::string& name : prefabOrder_) prefab(name, "");
        return roots;
    }

private:
    struct Prefab {
        const Json* json;
        std::string pointer;
        enum State { Unparsed, Parsing, Parsed, Failed } state = Unparsed;
        WrittenObject node;
    };

    void error(std::string location, std::string reason) {
        errors_.push_back({file_, std::move(location), std::move(reason)});
    }
    void expected(std::string location, const std::string& what, const Json& found) {
        error(std::move(location), "expected " + what + ", found " + describe(found));
    }

    // The parsed tree of a prefab, parsed on first use; null when it is unknown or unusable.
    const WrittenObject* prefab(const std::string& name, const std::string& usedAt) {
        auto it = prefabs_.find(name);
        if (it == prefabs_.end()) {
            std::string known;
            for (const std::string& n : prefabOrder_)
                known += (known.empty() ? " (prefabs: " : ", ") + n;
            error(usedAt, "unknown prefab '" + name + "'" + (known.empty() ? "" : known + ")"));
            return nullptr;
        }
        Prefab& p = it->second;
        switch (p.state) {
            case Prefab::Parsed:
                return &p.node;
            case Prefab::Failed:
                return nullptr;
            case Prefab::Parsing:
                error(usedAt, "prefab '" + name + "' contains itself");
                return nullptr;
            case Prefab::Unparsed:
                break;
        }
        p.state = Prefab::Parsing;
        std::optional<WrittenObject> node = parseObject(*p.json, p.pointer, name);
        p.state = node ? Prefab::Parsed : Prefab::Failed;
        if (node) p.node = std::move(*node);
        return node ? &p.node : nullptr;
    }

    // An object of the scene, or a prefab's root when prefabName is set (its name may be left out).
    std::optional<WrittenObject> parseObject(const Json& j, const std::string& at,
                                             const std::string& prefabName) {
        if (!j.is_object()) {
            expected(at, "an object {\"name\": ...}", j);
            return std::nullopt;
        }
        WrittenObject n;
        bool isInstance = false, instanced = false;
        if (auto it = j.find("prefab"); it != j.end()) {
            isInstance = true;
            if (!it->is_string()) {
                expected(pointerTo(at, "prefab"), "the name of a prefab", *it);
            } else if (const WrittenObject* base =
                           prefab(it->get<std::string>(), pointerTo(at, "prefab"))) {
                n = *base;
                markInstance(n, at);
                instanced = true;
            } else {
                n.name = it->get<std::string>();
            }
        }
        n.pointer = at;
        if (auto it = j.find("name"); it != j.end()) {
            std::string where = pointerTo(at, "name");
            if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
                expected(where, "a name (a non-empty string)", *it);
            } else if (it->get_ref<const std::string&>().find('/') != std::string::npos) {
                error(where, "a name cannot contain '/', which separates the names of a path: " +
                                 describe(*it));
            } else {
                n.name = it->get<std::string>();
            }
        } else if (!prefabName.empty()) {
            n.name = prefabName;
        } else if (!isInstance) {
            error(at, "missing name: every object needs a \"name\"");
        }
        for (const auto& [key, value] : j.items()) {
            std::string where = pointerTo(at, key);
            if (key == "name" || key == "prefab" || key == "set") continue;
            if (key == "components") {
                if (!value.is_array()) {
                    expected(where, "an array of components", value);
                    continue;
                }
                for (std::size_t i = 0; i < value.size(); ++i)
                    if (auto c = parseComponent(value[i], pointerTo(where, i)))
                        n.components.push_back(std::move(*c));
            } else if (key == "children") {
                if (!value.is_array()) {
                    expected(where, "an array of objects", value);
                    continue;
                }
                for (std::size_t i = 0; i < value.size(); ++i)
                    if (auto child = parseObject(value[i], pointerTo(where, i), ""))
                        n.children.push_back(std::move(*child));
            } else if (!applyObjectKey(n, key, value, where)) {
                error(where, "unknown key '" + key +
                                 "' (an object has name, tag, active, persistent, position, "
                                 "rotation, scale, "
                                 "components, children, prefab, set)");
            }
        }
        if (auto it = j.find("set"); it != j.end()) {
            std::string where = pointerTo(at, "set");
            if (!isInstance) {
                error(
                    where,
                    "\"set\" overrides the content of a prefab, and this object has no \"prefab\"");
            } else if (!it->is_object()) {
                expected(where, "an object of overrides {\"Type.field\": value}", *it);
            } else if (instanced) {
                for (const auto& [key, value] : it->items())
                    applyOverride(n, key, value, pointerTo(where, key));
            }
        }
        return n;
    }

    // The keys of an object besides its name, components, children and prefab; false when `key`
    // is none of them.
    bool applyObjectKey(WrittenObject& n, std::string_view key, const Json& value,
                        const std::string& at) {
        if (key == "tag") {
            if (value.is_string()) {
                n.tag = value.get<std::string>();
            } else {
                expected(at, "a tag (a string)", value);
            }
        } else if (key == "active" || key == "persistent") {
            if (value.is_boolean()) {
                (key == "active" ? n.active : n.persistent) = value.get<bool>();
            } else {
                expected(at, "true or false", value);
            }
        } else if (key == "position") {
            if (!readVector(value, n.position)) expected(at, "a position [x, y, z]", value);
        } else if (key == "rotation") {
            Vec3 e;
            if (readVector(value, e)) {
                n.rotation = Quat::euler(e.x, e.y, e.z);
            } else {
                expected(at, "a rotation in degrees [x, y, z]", value);
            }
        } else if (key == "scale") {
            if (value.is_number()) {
                float s = value.get<float>();
                n.scale = {s, s, s};
            } else if (!readVector(value, n.scale)) {
                expected(at, "a scale [x, y, z] or one number", value);
            }
        } else {
            return false;
        }
        return true;
    }

    std::optional<WrittenComponent> parseComponent(const Json& j, const std::string& at) {
        if (!j.is_object()) {
            expected(at, "a component {\"type\": ...}", j);
            return std::nullopt;
        }
        auto typeKey = j.find("type");
        if (typeKey == j.end()) {
            error(at, "a component needs a \"type\"");
            return std::nullopt;
        }
        if (!typeKey->is_string()) {
            expected(pointerTo(at, "type"), "the name of a component type", *typeKey);
            return std::nullopt;
        }
        const TypeInfo* type = registry().find(typeKey->get_ref<const std::string&>());
        if (!type) {
            error(pointerTo(at, "type"),
                  "unknown component type '" + typeKey->get<std::string>() + "'");
            return std::nullopt;
        }
        WrittenComponent c{type, true, {}};
        for (const auto& [key, value] : j.items()) {
            if (key == "type") continue;
            setComponentKey(c, key, value, pointerTo(at, key));
        }
        return c;
    }

    // A field, or the component's enabled flag.
    void setComponentKey(WrittenComponent& c, std::string_view key, const Json& value,
                         const std::string& at) {
        if (const FieldInfo* field = c.type->findField(key)) {
            if (auto v = parseValue(field->type, value, at)) setField(c, field, std::move(*v));
        } else if (key == "enabled") {
            if (value.is_boolean()) {
                c.enabled = value.get<bool>();
            } else {
                expected(at, "true or false", value);
            }
        } else {
            error(at,
                  c.type->name + " has no field '" + std::string(key) + "'" + fieldList(*c.type));
        }
    }

    std::optional<WrittenValue> parseValue(const FieldType& type, const Json& j,
                                           const std::string& at) {
        WrittenValue s;
        s.pointer = at;
        auto plain = [&](Value v) {
            s.plain = std::move(v);
            return std::optional<WrittenValue>(std::move(s));
        };
        auto reference = [&](WrittenValue::Kind kind) {
            s.kind = kind;
            s.path = j.get<std::string>();
            return std::optional<WrittenValue>(std::move(s));
        };
        auto fail = [&](const std::string& what) {
            expected(at, what, j);
            return std::optional<WrittenValue>();
        };
        switch (type.kind) {
            case FieldType::Bool:
                return j.is_boolean() ? plain(j.get<bool>()) : fail("bool");
            case FieldType::Int: {
                if (!j.is_number_integer()) return fail("int");
                bool fits = j.is_number_unsigned()
                                ? j.get<std::uint64_t>() <=
                                      static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                                : j.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                      j.get<std::int64_t>() <= std::numeric_limits<int>::max();
                return fits ? plain(j.get<int>()) : fail("int (from -2147483648 to 2147483647)");
            }
            case FieldType::Float:
                return j.is_number() ? plain(j.get<float>()) : fail("float");
            case FieldType::String:
                return j.is_string() ? plain(j.get<std::string>()) : fail("string");
            case FieldType::Vector: {
                Vec3 v;
                return readVector(j, v) ? plain(v) : fail("vector [x, y, z]");
            }
            case FieldType::Colour: {
                Color c;
                return readColour(j, c) ? plain(c)
                                        : fail("colour [r, g, b, a], [r, g, b] or \"#rrggbb\"");
            }
            case FieldType::Object:
                if (j.is_null()) return plain(Ref<SceneObject>());
                return j.is_string() ? reference(WrittenValue::ObjectPath)
                                     : fail("the path of a scene object, or null");
            case FieldType::ComponentRef: {
                if (type.component != typeid(Component)) {
                    s.wanted = registry().find(type.component);
                    if (!s.wanted) {
                        error(at, type.describe() +
                                      " is not a registered component type, so this field cannot "
                                      "be set from a scene");
                        return std::nullopt;
                    }
                }
                if (j.is_null()) return plain(Ref<Component>());
                return j.is_string()
                           ? reference(WrittenValue::ComponentPath)
                           : fail("the path of an object with a " + type.describe() + ", or null");
            }
            case FieldType::Asset:
                if (j.is_null()) return plain(AssetValue{type.assetKind, ""});
                return j.is_string() ? plain(AssetValue{type.assetKind, j.get<std::string>()})
                                     : fail("the name of a " + type.assetKind + ", or null");
            case FieldType::Array: {
                if (!j.is_array()) return fail(type.describe() + " (a JSON array)");
                s.kind = WrittenValue::List;
                bool ok = true;
                for (std::size_t i = 0; i < j.size(); ++i) {
                    if (auto item = parseValue(*type.element, j[i], pointerTo(at, i))) {
                        s.items.push_back(std::move(*item));
                    } else {
                        ok = false;
                    }
                }
                return ok ? std::optional<WrittenValue>(std::move(s)) : std::nullopt;
            }
            case FieldType::None:
                break;
        }
        error(at, "this field cannot be set from a scene");
        return std::nullopt;
    }

    // One "set" entry of a prefab instance: "Type.field", "child/path/Type.field" or
    // "child/path/active" (or another object key).
    void applyOverride(WrittenObject& root, std::string_view key, const Json& value,
                       const std::string& at) {
        std::size_t slash = key.rfind('/');
        std::string_view childPath =
            slash == std::string_view::npos ? std::string_view() : key.substr(0, slash);
        std::string_view last = slash == std::string_view::npos ? key : key.substr(slash + 1);
        WrittenObject* target = &root;
        std::string targetName = "the instance";
        std::size_t start = 0;
        while (!childPath.empty() && start <= childPath.size()) {
            std::size_t end = std::min(childPath.find('/', start), childPath.size());
            std::string_view part = childPath.substr(start, end - start);
            auto it = std::find_if(target->children.begin(), target->children.end(),
                                   [&](const WrittenObject& c) { return c.name == part; });
            if (it == target->children.end()) {
                error(at, "no child '" + std::string(part) + "' under " + targetName);
                return;
            }
            target = &*it;
            targetName.assign("'").append(childPath.substr(0, end)).append("'");
            start = end + 1;
        }
        std::size_t dot = last.find('.');
        if (dot == std::string_view::npos) {
            if (!applyObjectKey(*target, last, value, at))
                error(at, "'" + std::string(last) +
                              "' is neither Type.field nor an object key (tag, active, position, "
                              "rotation, scale)");
            return;
        }
        std::string_view typeName = last.substr(0, dot);
        auto c = std::find_if(target->components.begin(), target->components.end(),
                              [&](const WrittenComponent& s) { return s.type->name == typeName; });
        if (c == target->components.end()) {
            error(at, "no " + std::string(typeName) + " component on " + targetName);
            return;
        }
        setComponentKey(*c, last.substr(dot + 1), value, at);
    }

    std::string file_;
    std::vector<SceneError>& errors_;
    std::unordered_map<std::string, Prefab> prefabs_;
    std::vector<std::string> prefabOrder_;  // file order
};

// ---------------------------------------------------------------------------------------------
// Paths and references
// ---------------------------------------------------------------------------------------------

// Whether a component of type `have` is a `wanted`. The registry answers that for an instance
// only, so one of each pair is made once, in a world of its own: some components' destructors
// look up the current world's services.
bool isKindOf(const TypeInfo& have, const TypeInfo* wanted) {
    if (!wanted || &have == wanted) return true;
    static std::map<std::pair<const TypeInfo*, const TypeInfo*>, bool> answers;
    auto key = std::make_pair(&have, wanted);
    if (auto it = answers.find(key); it != answers.end()) return it->second;
    bool answer;
    {
        World scratch;
        answer = wanted->isInstance(*have.create());
    }
    return answers[key] = answer;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SceneFile's steps and the build
// ---------------------------------------------------------------------------------------------

struct SceneFile::Plan {
    struct Node {
        WrittenObject* written;
        int parent;  // -1: a root
        std::string path;
    };
    enum Step { Nothing, Read, Parsed, Resolved };
    Step step = Nothing;
    bool failed = false;
    std::string text;
    std::vector<WrittenObject> roots;
    std::vector<Node> nodes;  // depth-first, file order: the order of creation
    std::unordered_map<std::string, int> byPath;

    void flatten(WrittenObject& n, int parent, std::vector<SceneError>& errors,
                 const std::string& file) {
        int index = static_cast<int>(nodes.size());
        std::string path =
            parent < 0 ? n.name : nodes[static_cast<std::size_t>(parent)].path + "/" + n.name;
        auto [it, fresh] = byPath.emplace(path, index);
        if (!fresh) {
            const WrittenObject& first = *nodes[static_cast<std::size_t>(it->second)].written;
            errors.push_back({file, n.pointer,
                              "two objects at path '" + path + "' (the first at " + first.pointer +
                                  "): sibling names must differ" + instanceNote(n, n.pointer)});
        }
        if (n.persistent && parent >= 0)
            errors.push_back({file, n.pointer,
                              "only root objects can be persistent ('" + path + "' has a parent)" +
                                  instanceNote(n, n.pointer)});
        nodes.push_back({&n, parent, std::move(path)});
        for (WrittenObject& child : n.children) flatten(child, index, errors, file);
    }

    // "Canvas/FailPanel" from the scene root; "./Body", "../Door" from the holder.
    int lookup(const std::string& path, int holder) const {
        bool relative =
            path == "." || path == ".." || path.starts_with("./") || path.starts_with("../");
        if (!relative) {
            auto it = byPath.find(path);
            return it == byPath.end() ? -1 : it->second;
        }
        std::vector<std::string_view> segments;
        const std::string& base = nodes[static_cast<std::size_t>(holder)].path;
        for (std::size_t start = 0;;) {
            std::size_t end = std::min(base.find('/', start), base.size());
            segments.push_back(std::string_view(base).substr(start, end - start));
            if (end == base.size()) break;
            start = end + 1;
        }
        for (std::size_t start = 0;;) {
            std::size_t end = std::min(path.find('/', start), path.size());
            std::string_view part = std::string_view(path).substr(start, end - start);
            if (part == "..") {
                if (segments.empty()) return -1;
                segments.pop_back();
            } else if (part.empty()) {
                return -1;
            } else if (part != ".") {
                segments.push_back(part);
            }
            if (end == path.size()) break;
            start = end + 1;
        }
        std::string absolute;
        for (std::string_view part : segments) (absolute += absolute.empty() ? "" : "/") += part;
        auto it = byPath.find(absolute);
        return it == byPath.end() ? -1 : it->second;
    }

    void resolve(WrittenValue& v, int holder, std::vector<SceneError>& errors,
                 const std::string& file) {
        if (v.kind == WrittenValue::List) {
            for (WrittenValue& item : v.items) resolve(item, holder, errors, file);
            return;
        }
        if (v.kind == WrittenValue::Plain) return;
        const Node& from = nodes[static_cast<std::size_t>(holder)];
        v.node = lookup(v.path, holder);
        if (v.node < 0) {
            std::string note = v.path.starts_with(".") ? " from '" + from.path + "'" : "";
            errors.push_back({file, v.pointer,
                              "no object at path '" + v.path + "'" + note +
                                  instanceNote(*from.written, v.pointer)});
            return;
        }
        if (v.kind != WrittenValue::ComponentPath) return;
        const Node& target = nodes[static_cast<std::size_t>(v.node)];
        const auto& components = target.written->components;
        for (std::size_t i = 0; i < components.size(); ++i) {
            if (isKindOf(*components[i].type, v.wanted)) {
                v.component = static_cast<int>(i);
                return;
            }
        }
        errors.push_back({file, v.pointer,
                          "'" + target.path + "' has no " +
                              (v.wanted ? v.wanted->name : std::string("component")) +
                              instanceNote(*from.written, v.pointer)});
    }
};

std::string SceneError::text() const {
    return location.empty() ? file + ": " + reason : file + ": " + location + ": " + reason;
}

SceneFile::SceneFile(std::filesystem::path path)
    : path_(std::move(path)), plan_(std::make_unique<Plan>()) {}

SceneFile::~SceneFile() = default;

bool SceneFile::prepared() const { return !plan_->failed && plan_->step == Plan::Resolved; }

std::size_t SceneFile::objectCount() const { return plan_->nodes.size(); }

bool SceneFile::read() {
    if (plan_->failed) return false;
    if (plan_->step >= Plan::Read) return true;
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(path_, ec)) in.open(path_, std::ios::binary);
    if (!in.is_open()) {
        errors_.push_back({path_.string(), "", "no scene file there, or it cannot be read"});
        plan_->failed = true;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    plan_->text = std::move(text).str();
    plan_->step = Plan::Read;
    return true;
}

bool SceneFile::parse() {
    if (!read()) return false;
    if (plan_->step >= Plan::Parsed) return true;
    const std::string file = path_.string();
    Json root;
    try {
        root = Json::parse(plan_->text, nullptr, true, true);
    } catch (const Json::parse_error& e) {
        // The byte offset is 1-based and points at the character that broke the syntax.
        std::size_t end = std::min<std::size_t>(e.byte == 0 ? 0 : e.byte - 1, plan_->text.size());
        std::size_t line =
            1 + static_cast<std::size_t>(std::count(
                    plan_->text.begin(), plan_->text.begin() + static_cast<long>(end), '\n'));
        std::size_t lineStart = plan_->text.rfind('\n', end == 0 ? 0 : end - 1);
        std::size_t column = lineStart == std::string::npos || end == 0 ? end + 1 : end - lineStart;
        std::string what = e.what();
        // nlohmann's message reads "[json.exception.parse_error.101] parse error at line 3, column
        // 19: <reason>".
        if (auto at = what.find(", column "); at != std::string::npos)
            if (auto colon = what.find(": ", at); colon != std::string::npos)
                what = what.substr(colon + 2);
        errors_.push_back({file,
                           "line " + std::to_string(line) + ", column " + std::to_string(column),
                           "JSON " + what});
        plan_->failed = true;
        return false;
    }
    plan_->text = {};
    plan_->roots = Parser(file, errors_).parseScene(root);
    for (WrittenObject& n : plan_->roots) plan_->flatten(n, -1, errors_, file);
    plan_->failed = !errors_.empty();
    if (!plan_->failed) plan_->step = Plan::Parsed;
    return !plan_->failed;
}

bool SceneFile::resolve() {
    if (!parse()) return false;
    if (plan_->step >= Plan::Resolved) return true;
    const std::string file = path_.string();
    for (std::size_t i = 0; i < plan_->nodes.size(); ++i)
        for (WrittenComponent& c : plan_->nodes[i].written->components)
            for (WrittenField& f : c.fields)
                plan_->resolve(f.value, static_cast<int>(i), errors_, file);
    plan_->failed = !errors_.empty();
    if (!plan_->failed) plan_->step = Plan::Resolved;
    return !plan_->failed;
}

namespace {
Value materialize(const WrittenValue& v, const std::vector<Ref<SceneObject>>& objects,
                  const std::vector<std::vector<Ref<Component>>>& components) {
    switch (v.kind) {
        case WrittenValue::Plain:
            return v.plain;
        case WrittenValue::ObjectPath:
            return objects[static_cast<std::size_t>(v.node)];
        case WrittenValue::ComponentPath:
            return components[static_cast<std::size_t>(v.node)]
                             [static_cast<std::size_t>(v.component)];
        case WrittenValue::List: {
            ValueList list;
            list.reserve(v.items.size());
            for (const WrittenValue& item : v.items)
                list.push_back(materialize(item, objects, components));
            return list;
        }
    }
    return {};
}
}  // namespace

std::vector<Ref<SceneObject>> SceneFile::build(World& world) const {
    if (!prepared())
        throw std::logic_error("scene file " + path_.string() + " built before it was prepared");
    const std::vector<Plan::Node>& nodes = plan_->nodes;
    std::vector<Ref<SceneObject>> objects(nodes.size());
    std::vector<std::vector<Ref<Component>>> components(nodes.size());
    std::vector<Ref<SceneObject>> roots;
    World::BuildScope scope(world);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const WrittenObject& s = *nodes[i].written;
        Ref<SceneObject> parent = nodes[i].parent < 0
                                      ? Ref<SceneObject>()
                                      : objects[static_cast<std::size_t>(nodes[i].parent)];
        Ref<SceneObject> ref = world.createObject(s.name, parent);
        SceneObject& o = ref.get();
        o.tag = s.tag;
        o.setLocalPosition(s.position);
        o.setLocalRotation(s.rotation);
        o.setLocalScale(s.scale);
        if (!s.active) o.setActive(false);
        if (s.persistent) o.setPersistent();
        for (const WrittenComponent& c : s.components) {
            Ref<Component> added = world.addComponent(ref, *c.type);
            if (!c.enabled) added->setEnabled(false);
            components[i].push_back(added);
        }
        objects[i] = ref;
        if (nodes[i].parent < 0) roots.push_back(ref);
    }
    // Fields once every object and component exists: references may point forward.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto& written = nodes[i].written->components;
        for (std::size_t k = 0; k < written.size(); ++k) {
            Component& c = components[i][k].get();
            for (const WrittenField& f : written[k].fields) {
                try {
                    f.field->set(c, materialize(f.value, objects, components));
                } catch (const std::exception& e) {
                    log().error(
                        SceneError{path_.string(), f.value.pointer, c.describe() + ": " + e.what()}
                            .text());
                }
            }
        }
    }
    return roots;
}

std::vector<SceneError> validateSceneFile(const std::filesystem::path& path) {
    SceneFile file(path);
    file.prepare();
    return file.errors();
}

}  // namespace engine
