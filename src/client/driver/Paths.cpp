/*
 * Turns the text paths of script commands into objects of the running scene, and looks up
 * component types, fields and components by name. resolvePath() first has parsePath() break the
 * whole text into segments and hops, checked against the type registry alone, and then walks them
 * one by one, each starting from the object the last one reached. Malformed text or an unknown
 * type or field raises BadScript; a well-formed path that the current scene cannot satisfy raises
 * NotFound. Nothing is kept between calls, so the same path may lead to another object later.
 */
#include "client/driver/Paths.h"

#include <charconv>
#include <optional>
#include <vector>

namespace client {

using engine::Component;
using engine::FieldInfo;
using engine::FieldType;
using engine::Ref;
using engine::SceneObject;
using engine::TypeInfo;
using engine::Value;

namespace {

// One step through a reference field: ":TYPE.FIELD" or ":TYPE.FIELD[i]".
struct Hop {
    // Neither pointer is null in a hop that parseHop() returns, since a name that is not found
    // throws there.
    const TypeInfo* type;
    const FieldInfo* field;
    // Set exactly when the field is an array, and never negative; follow() relies on both.
    std::optional<int> index;
    std::string text;
};

// One slash-separated part of a path: where it starts, then the hops it takes from there.
struct Segment {
    // Bus comes only from the first segment of a path, so it never has an object to start from.
    enum Kind { Name, Search, Bus } kind = Name;
    std::string name;                  // Name
    const TypeInfo* search = nullptr;  // Search
    std::vector<Hop> hops;
};

bool holdsReferences(const FieldType& t) {
    return t.kind == FieldType::Object || t.kind == FieldType::ComponentRef;
}

// "Manager.Cars[2]" has its bracket at 12 and a size of 15, so one digit is taken from 13, the
// index is 2 and the member is "Manager.Cars".
Hop parseHop(std::string_view text) {
    Hop hop{nullptr, nullptr, std::nullopt, std::string(text)};
    std::string_view member = text;
    if (auto open = text.find('['); open != std::string_view::npos) {
        // A closing bracket at the end also means that the size is at least open + 2, so the
        // subtraction below cannot wrap.
        if (text.back() != ']')
            throw BadScript("'" + std::string(text) + "': an index is written [N] at the end");
        std::string_view digits = text.substr(open + 1, text.size() - open - 2);
        int i = -1;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), i);
        // from_chars stops quietly at the first character that is no digit, so the check of end is
        // what refuses "2x"; a number too large for int shows in ec.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || i < 0)
            throw BadScript("'" + std::string(text) +
                            "': the index must be a whole number 0 or more");
        hop.index = i;
        member = text.substr(0, open);
    }
    Member m = parseMember(member);
    hop.type = m.type;
    hop.field = &fieldOf(m);
    const FieldType& ft = hop.field->type;
    std::string where = m.type->name + "." + m.name;
    // An array needs an index and a single reference must have none, so a hop always leads to one
    // object.
    if (ft.kind == FieldType::Array) {
        if (!holdsReferences(*ft.element))
            throw BadScript(where + " (" + ft.describe() + ") holds no references to objects");
        if (!hop.index) throw BadScript(where + " is an array: name an element, " + where + "[0]");
    } else {
        if (!holdsReferences(ft))
            throw BadScript(where + " (" + ft.describe() + ") is not a reference to an object");
        if (hop.index) throw BadScript(where + " is not an array");
    }
    return hop;
}

Segment parseSegment(std::string_view text, bool first) {
    Segment s;
    auto colon = text.find(':');
    std::string_view base = text.substr(0, colon);
    if (base.empty()) throw BadScript("an empty object name");
    // Further along a path, "bus" is an ordinary object name.
    if (base == "bus" && first) {
        s.kind = Segment::Bus;
    } else if (base.front() == '*') {
        s.kind = Segment::Search;
        s.search = &typeNamed(base.substr(1));
    } else {
        s.name = base;
    }
    // "A:T.f:U.g[0]" gives the name A and the hops "T.f" and "U.g[0]". A trailing colon gives an
    // empty hop, which parseMember() refuses.
    while (colon != std::string_view::npos) {
        auto next = text.find(':', colon + 1);
        std::string_view hop =
            text.substr(colon + 1, next == std::string_view::npos ? next : next - colon - 1);
        s.hops.push_back(parseHop(hop));
        colon = next;
    }
    return s;
}

// A leading, trailing or doubled slash yields an empty part, which parseSegment() refuses.
std::vector<Segment> parsePath(std::string_view path) {
    if (path.empty()) throw BadScript("an empty path");
    std::vector<Segment> segments;
    std::size_t start = 0;
    for (;;) {
        auto slash = path.find('/', start);
        std::string_view part =
            path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        segments.push_back(parseSegment(part, segments.empty()));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return segments;
}

// An object already marked for destruction counts as gone, even while its Ref still resolves.
bool live(const SceneObject* o) { return o && !o->isDestroyRequested(); }

Ref<SceneObject> rootNamed(std::string_view name) {
    for (const Ref<SceneObject>& r : engine::world().roots())
        if (const SceneObject* o = r.tryGet(); live(o) && o->name == name) return r;
    return {};
}

// Depth first, in scene order, from each of `start` in turn.
Ref<SceneObject> firstCarrying(const std::vector<Ref<SceneObject>>& start, const TypeInfo& type) {
    // Reversed, so that the first start object is on top of the stack and is visited first.
    std::vector<Ref<SceneObject>> stack(start.rbegin(), start.rend());
    while (!stack.empty()) {
        Ref<SceneObject> r = stack.back();
        stack.pop_back();
        const SceneObject* o = r.tryGet();
        // Skipping here also leaves out everything below an object that is being destroyed.
        if (!live(o)) continue;
        for (const Ref<Component>& c : o->components())
            if (const Component* p = c.tryGet(); p && type.isInstance(*p)) return r;
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
            stack.push_back(*it);
    }
    return {};
}

// Reads the field afresh from the first matching component on the object, so the hop follows what
// the reference holds now.
Ref<SceneObject> follow(const SceneObject& from, const Hop& hop) {
    Component& c = componentOn(from, *hop.type);
    Value v = hop.field->get(c);
    if (hop.index) {
        const auto& list = std::get<engine::ValueList>(v);
        if (*hop.index >= static_cast<int>(list.size()))
            throw NotFound(hop.type->name + "." + hop.field->name + " on '" + from.path() +
                           "' has " + std::to_string(list.size()) + " elements, none at " +
                           std::to_string(*hop.index));
        Value element = list[static_cast<std::size_t>(*hop.index)];  // taken out before v changes
        v = std::move(element);
    }
    // A reference never set and one to an object being destroyed both come back empty, and are
    // reported alike.
    Ref<SceneObject> target = objectOf(v);
    if (!target) throw NotFound(hop.text + " on '" + from.path() + "' is empty");
    return target;
}

}  // namespace

const TypeInfo& typeNamed(std::string_view name) {
    if (name.empty()) throw BadScript("a component type name is missing");
    const TypeInfo* t = engine::registry().find(name);
    if (!t) throw BadScript("no component type named '" + std::string(name) + "'");
    return *t;
}

// Splits at the first dot and checks only the type; whether the name is a field is left to
// fieldOf().
Member parseMember(std::string_view text) {
    auto dot = text.find('.');
    if (dot == std::string_view::npos || dot + 1 == text.size())
        throw BadScript("'" + std::string(text) + "': expected TYPE.NAME");
    return {&typeNamed(text.substr(0, dot)), std::string(text.substr(dot + 1))};
}

const FieldInfo& fieldOf(const Member& m) {
    const FieldInfo* f = m.type->findField(m.name);
    if (!f) throw BadScript(m.type->name + " has no field '" + m.name + "'");
    return *f;
}

// With several matching components on the object, the first in component order wins.
Component& componentOn(const SceneObject& object, const TypeInfo& type) {
    for (const Ref<Component>& c : object.components())
        if (Component* p = c.tryGet(); p && type.isInstance(*p)) return *p;
    throw NotFound("'" + object.path() + "' has no " + type.name);
}

// A component reference leads to the object that carries it. Any other kind of value gives an
// empty Ref, not an error.
Ref<SceneObject> objectOf(const Value& v) {
    if (const auto* o = std::get_if<Ref<SceneObject>>(&v); o && live(o->tryGet())) return *o;
    if (const auto* c = std::get_if<Ref<Component>>(&v))
        if (const Component* p = c->tryGet(); p && live(p->objectRef().tryGet()))
            return p->objectRef();
    return {};
}

// Searches each root depth first for a Manager and returns the element of Cars at Currentcar: with
// Currentcar 1, the second one. The first Manager found decides; if its fields or index do not
// fit, this throws and looks no further.
Ref<SceneObject> playerBus() {
    for (const Ref<SceneObject>& root : engine::world().roots()) {
        std::vector<Ref<SceneObject>> stack{root};
        while (!stack.empty()) {
            Ref<SceneObject> r = stack.back();
            stack.pop_back();
            const SceneObject* o = r.tryGet();
            if (!live(o)) continue;
            for (const Ref<Component>& c : o->components()) {
                const Component* manager = c.tryGet();
                // Compared by name, so that a missing Manager type ends in NotFound rather than
                // the BadScript typeNamed() would throw.
                if (!manager || manager->type().name != "Manager") continue;
                const FieldInfo* cars = manager->type().findField("Cars");
                const FieldInfo* current = manager->type().findField("Currentcar");
                // The kinds are checked first because std::get below throws bad_variant_access on
                // a value of another kind.
                if (!cars || !current || cars->type.kind != FieldType::Array ||
                    current->type.kind != FieldType::Int)
                    throw NotFound("bus: Manager has no fields Cars (array) and Currentcar (int)");
                const auto list = std::get<engine::ValueList>(cars->get(*manager));
                const int i = std::get<int>(current->get(*manager));
                std::string where = "bus: Manager.Cars on '" + o->path() + "'";
                if (i < 0 || i >= static_cast<int>(list.size()))
                    throw NotFound(where + " has " + std::to_string(list.size()) +
                                   " elements and Currentcar is " + std::to_string(i));
                Ref<SceneObject> bus = objectOf(list[static_cast<std::size_t>(i)]);
                if (!bus) throw NotFound(where + " is empty at Currentcar " + std::to_string(i));
                return bus;
            }
            for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
                stack.push_back(*it);
        }
    }
    throw NotFound("bus: no Manager in the scene, so no player's bus");
}

Ref<SceneObject> resolvePath(std::string_view path) {
    const std::vector<Segment> segments = parsePath(path);  // every fault of the text first
    Ref<SceneObject> current;
    // Every step either sets current to an object or throws, so current is empty only at the first
    // segment, where names and searches start from the scene roots.
    for (const Segment& s : segments) {
        switch (s.kind) {
            case Segment::Bus:
                current = playerBus();
                break;
            case Segment::Name: {
                Ref<SceneObject> next = current ? current->findChild(s.name) : rootNamed(s.name);
                if (!next)
                    throw NotFound(current ? "'" + current->path() + "' has no child named '" +
                                                 s.name + "'"
                                           : "no scene root named '" + s.name + "'");
                current = next;
                break;
            }
            case Segment::Search: {
                Ref<SceneObject> next = current ? firstCarrying({current}, *s.search)
                                                : firstCarrying(engine::world().roots(), *s.search);
                if (!next)
                    throw NotFound((current ? "no object at or below '" + current->path() + "'"
                                            : std::string("no object")) +
                                   " has a component of type " + s.search->name);
                current = next;
                break;
            }
        }
        // Hops run left to right, each from the object the one before it reached.
        for (const Hop& hop : s.hops) current = follow(*current, hop);
    }
    return current;
}

}  // namespace client
