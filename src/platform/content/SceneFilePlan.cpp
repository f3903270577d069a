// Planning and building a scene file: the parsed objects in creation order, their references
// resolved, then built into a world.
//
// Index of this file
// [SECTION] Where prefab content was instantiated
// [SECTION] Component kinds
// [SECTION] Placing the objects
// [SECTION] Paths and references
// [SECTION] Building

#include "platform/content/detail/SceneFilePlan.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "platform/core/detail/WorldBuild.h"

namespace engine::scenefile {

namespace {

// --- Where prefab content was instantiated ---

bool isWithin(const std::string& pointer, const std::string& prefix) {
    // The character after the prefix must end a pointer segment: "/objects/1/name" is within
    // "/objects/1", but "/objects/12" is not. A pointer shorter than the prefix already fails
    // compare(), so the index stays in range.
    return pointer.compare(0, prefix.size(), prefix) == 0 &&
           (pointer.size() == prefix.size() || pointer[prefix.size()] == '/');
}

// Tells where prefab content was instantiated, when the error's location lies in the prefab.
std::string instanceNote(const WrittenObject& n, const std::string& location) {
    // An error inside the instance's own pointer already shows where it is, so the note is added
    // only for locations elsewhere. Objects with no instance get none.
    if (n.instance.empty() || isWithin(location, n.instance)) return "";
    return " (in the prefab instance at " + n.instance + ")";
}

// --- Component kinds ---

// Whether a component of type `have` is a `wanted`. The registry answers that for an instance
// only, so one of each pair is made once, in a world of its own: some components' destructors
// look up the current world's services.
bool isKindOf(const TypeInfo& have, const TypeInfo* wanted) {
    // A null `wanted` accepts any component, and a type is its own kind; neither needs an instance
    // made.
    if (!wanted || &have == wanted) return true;
    static std::map<std::pair<const TypeInfo*, const TypeInfo*>, bool> answers;
    // The pair is ordered: whether A is a B says nothing about whether B is an A.
    auto key = std::make_pair(&have, wanted);
    if (auto it = answers.find(key); it != answers.end()) return it->second;
    bool answer;
    {
        // The temporary from create() goes at the end of its statement, while scratch still
        // exists. The braces then end scratch before the answer is stored.
        World scratch;
        answer = wanted->isInstance(*have.create());
    }
    return answers[key] = answer;
}

}  // namespace

// --- Placing the objects ---

void ScenePlan::place(std::vector<WrittenObject> roots, const std::string& file,
                      LoadBudget& budget, std::vector<SceneError>& errors) {
    roots_ = std::move(roots);
    if (budget.exhausted()) return;  // said where the parser crossed it
    for (WrittenObject& n : roots_)
        if (!flatten(n, -1, file, budget, errors)) return;
}

bool ScenePlan::flatten(WrittenObject& n, int parent, const std::string& file,
                        LoadBudget& budget, std::vector<SceneError>& errors) {
    int index = static_cast<int>(nodes_.size());
    std::string path =
        parent < 0 ? n.name : nodes_[static_cast<std::size_t>(parent)].path + "/" + n.name;
    // The path is kept twice (the node's and the index's key), with a node of the index.
    if (!budget.spend(sizeof(Node) + 2 * (sizeof(std::string) + path.size()) + 32)) {
        report(errors, {file, n.pointer, LoadBudget::reason()});
        return false;
    }
    auto [it, fresh] = byPath_.emplace(path, index);
    if (!fresh) {
        const WrittenObject& first = *nodes_[static_cast<std::size_t>(it->second)].written;
        report(errors, {file, n.pointer,
                        "two objects at path '" + path + "' (the first at " + first.pointer +
                              "): sibling names must differ" + instanceNote(n, n.pointer)});
    }
    if (n.persistent && parent >= 0)
        report(errors, {file, n.pointer,
                        "only root objects can be persistent ('" + path + "' has a parent)" +
                              instanceNote(n, n.pointer)});
    nodes_.push_back({&n, parent, std::move(path)});
    for (WrittenObject& child : n.children)
        if (!flatten(child, index, file, budget, errors)) return false;
    return true;
}

// --- Paths and references ---

void ScenePlan::resolve(const std::string& file, std::vector<SceneError>& errors) {
    // Needs every object placed first: a field may name an object that comes later in the file.
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        for (WrittenComponent& c : nodes_[i].written->components)
            for (WrittenField& f : c.fields) resolve(f.value, static_cast<int>(i), errors, file);
}

// "Canvas/FailPanel" from the scene root; "./Body", "../Door" from the holder.
int ScenePlan::lookup(const std::string& path, int holder) const {
    // Only a whole first segment of "." or ".." makes a path relative; a name such as ".x" is
    // looked up from the scene root.
    bool relative =
        path == "." || path == ".." || path.starts_with("./") || path.starts_with("../");
    if (!relative) {
        auto it = byPath_.find(path);
        return it == byPath_.end() ? -1 : it->second;
    }
    // The segments are views into the holder's path and into `path`, both of which outlive them;
    // nothing is copied until the absolute path is joined.
    std::vector<std::string_view> segments;
    const std::string& base = nodes_[static_cast<std::size_t>(holder)].path;
    for (std::size_t start = 0;;) {
        // find() gives npos after the last '/', and min() turns that into the end of the text,
        // which ends the loop after the last segment.
        std::size_t end = std::min(base.find('/', start), base.size());
        segments.push_back(std::string_view(base).substr(start, end - start));
        if (end == base.size()) break;
        start = end + 1;
    }
    for (std::size_t start = 0;;) {
        std::size_t end = std::min(path.find('/', start), path.size());
        std::string_view part = std::string_view(path).substr(start, end - start);
        // From "Canvas/Panel", "../Door" drops "Panel" and gives "Canvas/Door". From the root
        // object "Canvas" it gives "Door", and "../../Door" fails because no segment is left to
        // drop.
        if (part == "..") {
            if (segments.empty()) return -1;
            segments.pop_back();
        } else if (part.empty()) {
            // An empty part comes from a doubled or trailing slash, as in "./A//B" or "../", and
            // matches nothing.
            return -1;
        } else if (part != ".") {
            segments.push_back(part);
        }
        if (end == path.size()) break;
        start = end + 1;
    }
    std::string absolute;
    for (std::string_view part : segments) (absolute += absolute.empty() ? "" : "/") += part;
    auto it = byPath_.find(absolute);
    return it == byPath_.end() ? -1 : it->second;
}

void ScenePlan::resolve(WrittenValue& v, int holder, std::vector<SceneError>& errors,
                        const std::string& file) {
    if (v.kind == WrittenValue::List) {
        for (WrittenValue& item : v.items) resolve(item, holder, errors, file);
        return;
    }
    if (v.kind == WrittenValue::Plain) return;
    const Node& from = nodes_[static_cast<std::size_t>(holder)];
    v.node = lookup(v.path, holder);
    if (v.node < 0) {
        std::string note = v.path.starts_with(".") ? " from '" + from.path + "'" : "";
        report(
            errors,
            {file, v.pointer,
             "no object at path '" + v.path + "'" + note + instanceNote(*from.written, v.pointer)});
        return;
    }
    if (v.kind != WrittenValue::ComponentPath) return;
    const Node& target = nodes_[static_cast<std::size_t>(v.node)];
    const auto& components = target.written->components;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (isKindOf(*components[i].type, v.wanted)) {
            v.component = static_cast<int>(i);
            return;
        }
    }
    report(errors, {file, v.pointer,
                    "'" + target.path + "' has no " +
                          (v.wanted ? v.wanted->name : std::string("component")) +
                          instanceNote(*from.written, v.pointer)});
}

// --- Building ---

namespace {
// A field's value with its references made: the objects and components as built.
Value materialize(const WrittenValue& v, const std::vector<Ref<SceneObject>>& objects,
                  const std::vector<std::vector<Ref<Component>>>& components) {
    // The two path kinds use the indexes set by resolve() unchecked; a -1 would turn into a huge
    // index here.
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

// Works in two passes over the nodes, first creating objects and components, then setting fields.
// The plan itself is not changed, and the roots come back in file order.
std::vector<Ref<SceneObject>> ScenePlan::build(World& world, const std::string& file) const {
    std::vector<Ref<SceneObject>> objects(nodes_.size());
    std::vector<std::vector<Ref<Component>>> components(nodes_.size());
    std::vector<Ref<SceneObject>> roots;
    // Stays open through both passes and ends only when the function returns.
    detail::BuildScope scope(world);
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const WrittenObject& s = *nodes_[i].written;
        // The parent has a lower index, so its slot is already filled.
        Ref<SceneObject> parent = nodes_[i].parent < 0
                                      ? Ref<SceneObject>()
                                      : objects[static_cast<std::size_t>(nodes_[i].parent)];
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
            // Added in written order, which keeps position k here equal to position k in the
            // written list and to the index stored in a resolved reference.
            components[i].push_back(added);
        }
        objects[i] = ref;
        if (nodes_[i].parent < 0) roots.push_back(ref);
    }
    // Fields once every object and component exists: references may point forward.
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const auto& written = nodes_[i].written->components;
        for (std::size_t k = 0; k < written.size(); ++k) {
            Component& c = components[i][k].get();
            for (const WrittenField& f : written[k].fields) {
                // Caught field by field: a value that set() refuses is logged with its place in
                // the file, and the remaining fields and objects are still built.
                try {
                    f.field->set(c, materialize(f.value, objects, components));
                } catch (const std::exception& e) {
                    log().error(
                        SceneError{file, f.value.pointer, c.describe() + ": " + e.what()}.text());
                }
            }
        }
    }
    return roots;
}

}  // namespace engine::scenefile
