// Parsing a scene file: its JSON document to the objects it writes, checked against the
// reflection registry.
//
// Index of this file
// [SECTION] Limits
// [SECTION] Written objects
// [SECTION] Reading JSON values
// [SECTION] The parser: objects, prefabs, components, values, overrides

#include "platform/content/detail/SceneFileParse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace engine::scenefile {

namespace {

// --- Limits ---

// The parser's work stays bounded whatever a file holds.
constexpr int kMaxObjectDepth = 48;  // levels of scene objects, prefab contents included
// Objects and prefab instances the parser is inside at once: prefabs made of prefabs nest too.
constexpr int kMaxNesting = 128;
// Objects the parser makes for one scene: as written, in prefabs, and every instance's copy. The
// bytes they take are the load budget's.
constexpr std::size_t kMaxObjects = 20000;
// Where an object may be placed, turned to and how far scaled: beyond that, floats lose the
// precision physics needs.
constexpr FieldRange kPlacementRange{-1e6, 1e6, false};

// --- Written objects ---

void setField(WrittenComponent& c, const FieldInfo* field, WrittenValue value) {
    // A field is held at most once per component, and the latest value wins. This is how a "set"
    // entry replaces what the prefab wrote: NavMeshAgent.speed written as 1.5 in the prefab and
    // 2.0 in "set" leaves one entry of 2.0. The value is replaced whole, so its pointer then names
    // the override and not the prefab's line.
    for (WrittenField& f : c.fields) {
        if (f.field == field) {
            f.value = std::move(value);
            return;
        }
    }
    c.fields.push_back({field, std::move(value)});
}

// Stamps the location of the instance on the whole copied tree. The copied children keep the
// pointers of the prefab that wrote them, so the two together tell where an object is written and
// which use of the prefab made it. In a prefab built from other prefabs, the outermost instance
// overwrites the marks of the inner ones.
void markInstance(WrittenObject& n, const std::string& instance) {
    n.instance = instance;
    for (WrittenObject& child : n.children) markInstance(child, instance);
}

// Ends the "has no field" error with the names that would have been accepted, in the order in
// which the type holds them.
std::string fieldList(const TypeInfo& type) {
    if (type.fields.empty()) return " (it has no fields)";
    std::string out = " (its fields: ";
    for (std::size_t i = 0; i < type.fields.size(); ++i)
        out += (i ? ", " : "") + type.fields[i].name;
    return out + ")";
}

// --- Reading JSON values ---

std::string describe(const Json& j) {
    if (j.is_null()) return "null";
    // The replace handler puts a substitute character in place of invalid UTF-8. With the default
    // handler dump() would throw, and reporting one bad string would end the load.
    std::string text = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Keeps an error to one short line: text over 40 characters is cut to 37 plus the three dots.
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return std::string(j.type_name()) + " " + text;
}

// The numbers must have passed Parser::checkNumbers: a float holds each of them.
bool readNumbers(const Json& j, float* out, std::size_t count) {
    // The count must match exactly, so [1, 2] is no vector and neither is [1, 2, 3, 4]. On failure
    // the elements before the bad one are already in `out`; callers read into a local array and
    // copy it only on success.
    if (!j.is_array() || j.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = static_cast<float>(j[i].get<double>());
    }
    return true;
}

// Leaves `out` as it was when the value is not three numbers, so a placement that fails to read
// keeps its default or the prefab's value.
bool readVector(const Json& j, Vec3& out) {
    float v[3];
    if (!readNumbers(j, v, 3)) return false;
    out = {v[0], v[1], v[2]};
    return true;
}

// The value of one hex digit in either case, or -1 for any other character, which readColour takes
// as a malformed colour.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// [r, g, b, a], [r, g, b] (opaque) or "#rrggbb" / "#rrggbbaa".
bool readColour(const Json& j, Color& out) {
    // Alpha starts at 1 and stays so for the forms that leave it out, [r, g, b] and "#rrggbb".
    float v[4] = {1, 1, 1, 1};
    // Trying three and then four is harmless: the size test comes before any write, so a
    // four-element array leaves `v` untouched in the first call.
    if (j.is_array() && (readNumbers(j, v, 3) || readNumbers(j, v, 4))) {
        out = {v[0], v[1], v[2], v[3]};
        return true;
    }
    if (!j.is_string()) return false;
    const std::string& s = j.get_ref<const std::string&>();
    // Only 7 or 9 characters pass, so the digits come in whole pairs and s[i + 1] below stays
    // inside the string.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    for (std::size_t i = 1; i < s.size(); i += 2) {
        int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // The pairs start at 1, 3, 5 and 7, which i / 2 turns into channels 0 to 3. "#ff8000"
        // gives 255/255 = 1, 128/255 = about 0.5 and 0, with alpha left at 1.
        v[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// --- The parser: objects, prefabs, components, values, overrides ---

class Parser {
public:
    // Keeps references to the budget and the error list, so both must outlive the parser. An
    // instance serves one scene: its counts and prefab table are not reset between calls.
    Parser(std::string file, LoadBudget& budget, std::vector<SceneError>& errors)
        : file_(std::move(file)), budget_(budget), errors_(errors) {}

    // Registers every prefab before it parses any object, since an object or a prefab may use a
    // prefab written later or in another file. Problems are added to the error list and parsing
    // goes on where it can, so one run reports many of them; the returned roots may be incomplete
    // once an error has been reported.
    std::vector<WrittenObject> parseScene(const Json& root,
                                          const std::vector<IncludedFile>& included) {
        std::vector<WrittenObject> roots;
        if (!root.is_object()) {
            expected("", "a scene {\"objects\": [...], \"prefabs\": {...}}", root);
            return roots;
        }
        for (const auto& [key, value] : root.items()) {
            if (key != "objects" && key != "prefabs" && key != "include")
                error(pointerTo("", key), "unknown key '" + key +
                                              "' (a scene has \"objects\", \"prefabs\" and "
                                              "\"include\")");
        }
        // Included prefabs go in before the scene's own. When a name is written in both, the
        // included one keeps it and the error is located at the scene's.
        for (const IncludedFile& file : included) {
            // Locations in an included file start with that file's name and '#', since error()
            // puts the scene's own file name on every error.
            const std::string at = file.location + "#";
            if (!file.root.is_object()) {
                expected(at, "a prefab file {\"prefabs\": {...}}", file.root);
                continue;
            }
            for (const auto& [key, value] : file.root.items())
                if (key != "prefabs")
                    error(at + pointerTo("", key),
                          "unknown key '" + key + "' (a prefab file has \"prefabs\" only)");
            if (auto it = file.root.find("prefabs"); it != file.root.end())
                addPrefabs(*it, at + "/prefabs");
        }
        if (auto it = root.find("prefabs"); it != root.end()) addPrefabs(*it, "/prefabs");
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
        // Points into the scene's or an included file's JSON document, which parseScene's caller
        // keeps alive for the whole parse.
        const Json* json;
        std::string pointer;
        // Parsing marks a prefab whose own content is being read, which is how a cycle is noticed.
        // Failed keeps a broken prefab from being parsed, and its errors reported, once for every
        // use.
        enum State { Unparsed, Parsing, Parsed, Failed } state = Unparsed;
        // Filled in only when the state becomes Parsed. Instances copy it and leave it unchanged.
        WrittenObject node;
    };

    // The named prefabs of a "prefabs" object written at `at`, in the scene or a prefab file.
    void addPrefabs(const Json& prefabs, const std::string& at) {
        if (!prefabs.is_object()) {
            expected(at, "an object of named prefabs", prefabs);
            return;
        }
        for (const auto& [name, definition] : prefabs.items()) {
            const std::string pointer = pointerTo(at, name);
            // Only records where the definition is. emplace leaves an existing entry alone, so the
            // first one written stays in use and `it` gives its location for the error.
            auto [it, fresh] =
                prefabs_.emplace(name, Prefab{&definition, pointer, Prefab::Unparsed, {}});
            if (fresh)
                prefabOrder_.push_back(name);
            else
                error(pointer, "the prefab '" + name + "' is written at " + it->second.pointer +
                                   " too: the names of a scene's prefabs and of those it "
                                   "includes must differ");
        }
    }

    void error(std::string location, std::string reason) {
        report(errors_, {file_, std::move(location), std::move(reason)});
    }
    void expected(std::string location, const std::string& what, const Json& found) {
        error(std::move(location), "expected " + what + ", found " + describe(found));
    }

    // Every number of a value (the value itself, or the elements of an array) is one a float
    // holds and lies in `range`; each one that does not is reported. Checked before the value's
    // shape, so that the readers convert only numbers a float holds.
    bool checkNumbers(const Json& j, const FieldRange& range, const std::string& at) {
        if (j.is_array()) {
            bool ok = true;
            for (std::size_t i = 0; i < j.size(); ++i)
                if (j[i].is_number()) ok &= checkNumbers(j[i], range, pointerTo(at, i));
            return ok;
        }
        // Anything but a number passes here. The reader that follows reports the wrong shape, so
        // the mistake gives one error.
        if (!j.is_number()) return true;
        const double v = j.get<double>();
        // Converting a double outside the range of float is undefined behaviour in C++, so 1e39
        // must be stopped here, before a reader casts it; the largest float is about 3.4e38.
        if (!std::isfinite(v) || std::abs(v) > std::numeric_limits<float>::max()) {
            error(at, "the number " + describe(j) + " is beyond what a float holds");
            return false;
        }
        if (range.contains(v)) return true;
        expected(at, "a number " + range.describe(), j);
        return false;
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
        // This reference is held across the recursive parse below, and the returned pointer lives
        // longer still. Both stay valid because the table gets no new entries once parsing starts,
        // and an unordered_map keeps its elements in place.
        Prefab& p = it->second;
        switch (p.state) {
            case Prefab::Parsed:
                return &p.node;
            case Prefab::Failed:
                // Silent, because the parse that failed has already reported why.
                return nullptr;
            case Prefab::Parsing:
                error(usedAt, "prefab '" + name + "' contains itself");
                return nullptr;
            case Prefab::Unparsed:
                break;
        }
        // Must be set before parseObject is called: it is the only thing that stops a prefab that
        // contains itself.
        p.state = Prefab::Parsing;
        const std::size_t before = spent_, prefabsBefore = prefabBytes_;
        std::optional<WrittenObject> node = parseObject(*p.json, p.pointer, name);
        // Assigned and not added to, because the bytes spent since `before` already include
        // prefabs first parsed inside this one. If A takes 100 in all and 40 of that was B's first
        // parse, the total goes from 0 to 40 and then to 100; adding would make it 140.
        prefabBytes_ = prefabsBefore + (spent_ - before);
        p.state = node ? Prefab::Parsed : Prefab::Failed;
        if (node) p.node = std::move(*node);
        return node ? &p.node : nullptr;
    }

    // An object of the scene, or a prefab's root when prefabName is set (its name may be left out),
    // within the loader's limits.
    std::optional<WrittenObject> parseObject(const Json& j, const std::string& at,
                                             const std::string& prefabName) {
        // Counts the object as written. An instance then also counts its copy, so one instance of
        // a prefab of 10 objects adds 11 to the scene's total.
        if (!spend(1, at)) return std::nullopt;
        // Bounds the recursion itself, which the height limit cannot do: a prefab that is an
        // instance of a prefab, and so on, goes one call deeper each time while its tree stays one
        // level high. It is also tested on the way down, whereas measure() runs only once the tree
        // is complete.
        if (nesting_ >= kMaxNesting) {
            error(at, "objects and prefab instances nested deeper than " +
                          std::to_string(kMaxNesting) + " levels");
            return std::nullopt;
        }
        const std::size_t before = spent_, prefabsBefore = prefabBytes_;
        ++nesting_;
        std::optional<WrittenObject> n = parseObjectKeys(j, at, prefabName);
        --nesting_;
        // A tree that is too deep is dropped here, so the objects around it are measured without
        // it and do not report the same depth again.
        if (n && !measure(*n, at)) return std::nullopt;
        // What the tree took, less the prefabs first parsed inside it, which are not part of it.
        if (n) n->bytes = (spent_ - before) - (prefabBytes_ - prefabsBefore);
        return n;
    }

    // Counts `objects` more made for the scene; false, with one error for the scene, once they
    // are more than kMaxObjects, after which nothing more is parsed.
    bool spend(std::size_t objects, const std::string& at) {
        // Once a limit has been hit, the remaining calls fail without a message, so a huge file
        // does not fill the error list.
        if (stopped_) return false;
        made_ += objects;
        if (made_ <= kMaxObjects) return true;
        error(at, "the scene makes more than " + std::to_string(kMaxObjects) +
                      " objects (prefab contents and every instance's copy included)");
        stopped_ = true;
        return false;
    }

    // Spends `bytes` made at `at` from the budget; false, with one error for the scene, once it
    // is spent, after which nothing more is parsed.
    bool spendBytes(std::size_t bytes, const std::string& at) {
        if (stopped_) return false;
        // Kept beside the budget because parseObject needs differences between two moments, to
        // tell how much a single tree took.
        spent_ += bytes;
        if (budget_.spend(bytes)) return true;
        error(at, LoadBudget::reason());
        stopped_ = true;
        return false;
    }

    // Sets the size and height of a parsed tree; false, with an error, when it is too deep.
    bool measure(WrittenObject& n, const std::string& at) {
        // The children were measured when they were parsed or copied, so one level is enough. This
        // also replaces the numbers an instance copied from its prefab, which do not include the
        // children it appends.
        n.count = 1;
        n.height = 1;
        for (const WrittenObject& child : n.children) {
            n.count += child.count;
            n.height = std::max(n.height, child.height + 1);
        }
        if (n.height <= kMaxObjectDepth) return true;
        error(at, "holds objects nested deeper than " + std::to_string(kMaxObjectDepth) +
                      " levels (prefab contents included)");
        return false;
    }

    // Works in a fixed order: copy the prefab, then apply the object's own name, keys, components
    // and children, then "set". Each step may replace what the one before it left, whatever the
    // order of the keys in the file. A wrong key or value is reported and the object is still
    // returned, so that its other content gets checked.
    std::optional<WrittenObject> parseObjectKeys(const Json& j, const std::string& at,
                                                 const std::string& prefabName) {
        if (!j.is_object()) {
            expected(at, "an object {\"name\": ...}", j);
            return std::nullopt;
        }
        // The path is charged with the object because it is kept in n.pointer; deep files have
        // long paths.
        if (!spendBytes(sizeof(WrittenObject) + at.size(), at)) return std::nullopt;
        WrittenObject n;
        // isInstance says that a "prefab" key is present, instanced that its content was really
        // copied. They differ when the prefab is unknown, broken or over a limit.
        bool isInstance = false, instanced = false;
        if (auto it = j.find("prefab"); it != j.end()) {
            isInstance = true;
            if (!it->is_string()) {
                // The conditions run in order, and the copy is made only after its objects and
                // bytes have been paid for. Prefabs that each hold two of the one before double in
                // size at every step, so the limit has to be tested before memory is taken. The
                // path is charged once per object, as markInstance writes it into each.
                expected(pointerTo(at, "prefab"), "the name of a prefab", *it);
            } else if (const WrittenObject* base =
                           prefab(it->get<std::string>(), pointerTo(at, "prefab"));
                       base && spend(base->count, at) &&
                       spendBytes(base->bytes + base->count * at.size(), at)) {
                n = *base;
                // Runs before the instance's own children are appended, so only objects that come
                // from the prefab are marked with this instance.
                markInstance(n, at);
                instanced = true;
            } else {
                // Without its content the object goes on under the prefab's name, and its other
                // keys are still checked.
                n.name = it->get<std::string>();
            }
        }
        // Replaces the pointer copied from the prefab's root: errors about the instance's root
        // should point to where the instance is written.
        n.pointer = at;
        if (auto it = j.find("name"); it != j.end()) {
            std::string where = pointerTo(at, "name");
            if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
                expected(where, "a name (a non-empty string)", *it);
            } else if (it->get_ref<const std::string&>().find('/') != std::string::npos) {
                // Override paths are split at '/', so a child with one in its name could not be
                // reached.
                error(where, "a name cannot contain '/', which separates the names of a path: " +
                                 describe(*it));
            } else if (spendBytes(it->get_ref<const std::string&>().size(), where)) {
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
        // Last, so that overrides win over the object's own keys and can also reach the components
        // and children it has just added.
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
                if (spendBytes(value.get_ref<const std::string&>().size(), at))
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
        } else if (key == "position" || key == "rotation" || key == "scale") {
            // If a number is out of range, that error is enough, and the shape is not looked at.
            if (checkNumbers(value, kPlacementRange, at)) applyPlacement(n, key, value, at);
        } else {
            return false;
        }
        return true;
    }

    void applyPlacement(WrittenObject& n, std::string_view key, const Json& value,
                        const std::string& at) {
        if (key == "position") {
            if (!readVector(value, n.position)) expected(at, "a position [x, y, z]", value);
        } else if (key == "rotation") {
            Vec3 e;
            if (readVector(value, e)) {
                n.rotation = Quat::euler(e.x, e.y, e.z);
            } else {
                expected(at, "a rotation in degrees [x, y, z]", value);
            }
        } else {
            // One number scales all three axes: 2 becomes {2, 2, 2}.
            if (value.is_number()) {
                float s = static_cast<float>(value.get<double>());
                n.scale = {s, s, s};
            } else if (!readVector(value, n.scale)) {
                expected(at, "a scale [x, y, z] or one number", value);
            }
        }
    }

    // Without a known type there are no fields to check against, so the component is dropped. A
    // bad field is different: it is reported and left out, and the component is kept.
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
        if (!spendBytes(sizeof(WrittenComponent), at)) return std::nullopt;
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
        // Registered fields are looked up first, so a type that registers a field called "enabled"
        // receives the value itself and the flag stays as it was.
        if (const FieldInfo* field = c.type->findField(key)) {
            if (auto v = parseValue(field->type, field->range, value, at))
                setField(c, field, std::move(*v));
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

    // `range` holds for the numbers of the value, and of each element of an array.
    std::optional<WrittenValue> parseValue(const FieldType& type, const FieldRange& range,
                                           const Json& j, const std::string& at) {
        // Every value is charged, the elements of an array as well as the array, because each
        // becomes a WrittenValue with its own copy of the path. A string's length is added since
        // its text is copied.
        if (!spendBytes(sizeof(WrittenValue) + at.size() +
                            (j.is_string() ? j.get_ref<const std::string&>().size() : 0),
                        at))
            return std::nullopt;
        WrittenValue s;
        s.pointer = at;
        // This and `reference` move `s` out, so each path through the switch may call just one of
        // them, once.
        auto plain = [&](Value v) {
            s.plain = std::move(v);
            return std::optional<WrittenValue>(std::move(s));
        };
        auto reference = [&](WrittenValue::Kind kind) {
            s.kind = kind;
            // Only the text is kept. The object it names may not have been parsed yet, so it is
            // looked up in the resolve step.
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
                // A number written as 3.0 is a float in JSON's parsed form and is refused here.
                if (!j.is_number_integer()) return fail("int");
                // Values without a sign are compared as unsigned, since a very large one would
                // turn negative as int64. The test comes before get<int>(), which does not check:
                // 4294967297 would otherwise come out as 1.
                bool fits = j.is_number_unsigned()
                                ? j.get<std::uint64_t>() <=
                                      static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                                : j.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                      j.get<std::int64_t>() <= std::numeric_limits<int>::max();
                if (!fits) return fail("int (from -2147483648 to 2147483647)");
                return checkNumbers(j, range, at) ? plain(j.get<int>()) : std::nullopt;
            }
            case FieldType::Float:
                if (!j.is_number()) return fail("float");
                return checkNumbers(j, range, at) ? plain(static_cast<float>(j.get<double>()))
                                                  : std::nullopt;
            case FieldType::String:
                return j.is_string() ? plain(j.get<std::string>()) : fail("string");
            case FieldType::Vector: {
                Vec3 v;
                // Must come before readVector, which casts to float without checking.
                if (!checkNumbers(j, range, at)) return std::nullopt;
                return readVector(j, v) ? plain(v) : fail("vector [x, y, z]");
            }
            case FieldType::Colour: {
                Color c;
                if (!checkNumbers(j, range, at)) return std::nullopt;
                return readColour(j, c) ? plain(c)
                                        : fail("colour [r, g, b, a], [r, g, b] or \"#rrggbb\"");
            }
            case FieldType::Object:
                if (j.is_null()) return plain(Ref<SceneObject>());
                return j.is_string() ? reference(WrittenValue::ObjectPath)
                                     : fail("the path of a scene object, or null");
            case FieldType::ComponentRef: {
                // A field declared as plain Component accepts any type and needs no lookup. For
                // another type the registry entry is stored for the resolve step; the lookup comes
                // before the null test, so an unregistered type is an error even when the value is
                // null.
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
                // Null becomes an asset value with an empty name that still carries the field's
                // kind.
                if (j.is_null()) return plain(AssetValue{type.assetKind, ""});
                if (!j.is_string()) return fail("the name of a " + type.assetKind + ", or null");
                if (!isAssetName(j.get_ref<const std::string&>())) {
                    error(at, notAnAssetName(j.get_ref<const std::string&>(), type.assetKind));
                    return std::nullopt;
                }
                return plain(AssetValue{type.assetKind, j.get<std::string>()});
            case FieldType::Array: {
                if (!j.is_array()) return fail(type.describe() + " (a JSON array)");
                s.kind = WrittenValue::List;
                bool ok = true;
                // Goes on after a bad element so that each one is reported at its own index, then
                // drops the whole array, because leaving elements out would shift the ones behind
                // them.
                for (std::size_t i = 0; i < j.size(); ++i) {
                    if (auto item = parseValue(*type.element, range, j[i], pointerTo(at, i))) {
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
        // Splits at the last '/': "Body/MeshRenderer.color" gives the path "Body" and the rest
        // "MeshRenderer.color". As the path is taken off before a dot is looked for, child names
        // may contain dots.
        std::size_t slash = key.rfind('/');
        std::string_view childPath =
            slash == std::string_view::npos ? std::string_view() : key.substr(0, slash);
        std::string_view last = slash == std::string_view::npos ? key : key.substr(slash + 1);
        WrittenObject* target = &root;
        std::string targetName = "the instance";
        std::size_t start = 0;
        // Goes down one child for each part. For "A/B" the parts are [0, 1) and [2, 3), then start
        // is 4, past the size of 3, and the loop ends. The test is <= so that a path ending in '/'
        // still yields its empty last part, which is reported as a missing child.
        while (!childPath.empty() && start <= childPath.size()) {
            std::size_t end = std::min(childPath.find('/', start), childPath.size());
            std::string_view part = childPath.substr(start, end - start);
            // Takes the first child of that name; later siblings with the same name cannot be
            // reached by an override.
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
        // Without a dot it must be a key of the object. "name", "components" and "children" are
        // not among those applyObjectKey knows, so an override cannot rename an object or replace
        // its lists.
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
        // Goes through the same checks as a written component, so "Type.enabled" works too and a
        // value must fit the field's type and range.
        setComponentKey(*c, last.substr(dot + 1), value, at);
    }

    std::string file_;
    LoadBudget& budget_;
    std::vector<SceneError>& errors_;
    std::unordered_map<std::string, Prefab> prefabs_;
    // The map has no fixed order. This list makes the check of unused prefabs and the names in the
    // "unknown prefab" error come out the same on each run.
    std::vector<std::string> prefabOrder_;  // file order
    std::size_t made_ = 0;                  // objects made so far, copies included
    std::size_t spent_ = 0;                 // bytes spent by the parser so far
    std::size_t prefabBytes_ = 0;           // of those, spent by the first parse of a prefab
    bool stopped_ = false;  // a limit is reached: the rest of the file is not parsed
    int nesting_ = 0;       // parseObject calls under way
};

}  // namespace

// Makes a new parser for each scene, so prefabs and object counts do not carry over from one to
// the next. The byte budget belongs to the caller, and what is spent here stays spent.
std::vector<WrittenObject> parseScene(const std::string& file, const Json& root,
                                      const std::vector<IncludedFile>& included, LoadBudget& budget,
                                      std::vector<SceneError>& errors) {
    return Parser(file, budget, errors).parseScene(root, included);
}

}  // namespace engine::scenefile
