#pragma once
// The loader's second step, inside the loader only: a scene file's JSON document to the objects it
// writes, every type, field, value and prefab checked against the registry. References stay
// paths here; the plan resolves them once the whole tree is known.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/content/SceneFile.h"
#include "platform/content/detail/SceneFileRead.h"

namespace engine::scenefile {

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
    std::string pointer;    // where the object is written (inside the prefab for prefab content)
    std::string instance;   // the outermost prefab instance this object comes from, if any
    std::size_t count = 1;  // objects in this tree, itself included
    int height = 1;         // levels of objects in this tree, itself included
    std::size_t bytes = 0;  // what this tree took from the load budget: what a copy takes
};

// A prefab file the scene includes, read.
struct IncludedFile {
    std::string location;  // "prefabs/NAME.json": errors inside it say NAME.json#POINTER
    Json root;
};

// The root objects of a scene document, prefab instances expanded, spending from `budget`; each
// problem is added to `errors` (as from `file`), and what holds one is left out. The prefabs of
// `included` join the scene's own, under names that must differ from them.
std::vector<WrittenObject> parseScene(const std::string& file, const Json& root,
                                      const std::vector<IncludedFile>& included, LoadBudget& budget,
                                      std::vector<SceneError>& errors);

}  // namespace engine::scenefile
