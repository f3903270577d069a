#pragma once
// Scene files: JSON, written by hand. A scene is a list of root objects plus named prefabs
// (object trees reused with overrides). Comments (// and /* */) are allowed.
//
//   { "prefabs": {
//       "Student": { "tag": "Passenger",
//                    "components": [ { "type": "NavMeshAgent", "speed": 1.5 } ],
//                    "children": [ { "name": "Body", "components": [ { "type": "MeshRenderer" } ] }
//                    ] } },
//     "objects": [
//       { "name": "GameManager", "components": [
//           { "type": "GameManager", "levels": ["Levels/Level1"], "FailPanel": "Canvas/FailPanel" }
//           ] },
//       { "name": "Kid1", "prefab": "Student", "position": [3, 0, 4], "rotation": [0, 90, 0],
//         "set": { "NavMeshAgent.speed": 2.0, "Body/MeshRenderer.color": [1, 0, 0, 1] } } ] }
//
// Object keys: name (required, except on prefab instances and prefab roots, which default to the
// prefab's name), tag, active (default true), persistent (root objects only: survives scene
// loads), position, rotation (Euler degrees [x, y, z], applied z, then x, then y), scale
// ([x, y, z] or one number), components (in order), children, and on prefab instances: prefab,
// set. An instance's own components and children are appended to the prefab's root.
//
// "set" keys: "Type.field" (on the instance root) or "child/path/Type.field" (first component of
// that type on that child), or "child/path/active" (also tag, position, rotation, scale).
//
// Prefabs that several scenes show are written once, in a prefab file the scenes include:
// "include": ["Buses"] reads the scenes folder's prefabs/Buses.json, { "prefabs": { ... } }, whose
// prefabs join the scene's own under names that must differ. A prefab there may be built on one
// the including scene writes (each scene's own "Bus" under the same bodies). Errors inside it are
// located as prefabs/Buses.json#/prefabs/NAME/..., or at its line and column.
//
// Component keys: type, enabled (default true), and the fields the type registers. Values by the
// field's type: bool; int; float (ints accepted); string; vector [x, y, z]; colour [r, g, b, a],
// [r, g, b] or "#rrggbb" / "#rrggbbaa"; scene object: a path from the scene root
// ("Canvas/FailPanel"), or relative to the object carrying the component ("./Body", "../Door"),
// or null; component: the path of the object carrying it (its first component of the field's
// type); sprite or sound: its name, or null (a name like a scene's, never a path: the file of
// that name in its folder of the assets); arrays: a JSON array of those. References may point
// forward: they are resolved once the whole tree is known.
//
// Numbers are finite, fit a float, and lie in the range their field declares with its
// registration (volume from 0 to 1, sizes above 0, ...); positions, rotations and scales lie
// within ±1e6. A key written twice in one object is an error, not the last one winning. A file
// nests arrays and objects at most 128 deep and objects at most 48 levels (prefab contents
// included), and makes at most 20,000 objects, every prefab instance's copy counted.
//
// Everything is checked before anything is built; each error names the file, the JSON location
// (a JSON pointer such as /objects/3/components/1/FailPanel, or line and column for a syntax
// error) and the reason.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace engine {

struct SceneError {
    std::string file;      // as opened
    std::string location;  // JSON pointer, or "line L, column C"; empty for the file as a whole
    std::string reason;
    std::string text() const;  // "file: location: reason"
};

// One scene file taken through the steps of a load: read, parse (syntax, objects, types, fields,
// values, prefabs, paths), resolve (references); then built any number of times. A background
// load runs one step per frame. A step after a failed one does nothing and returns false.
class SceneFile {
public:
    explicit SceneFile(std::filesystem::path path);
    // A scene already in memory, read: `path` names it in errors (the fuzz target's entry).
    SceneFile(std::filesystem::path path, std::string text);
    ~SceneFile();
    SceneFile(const SceneFile&) = delete;
    SceneFile& operator=(const SceneFile&) = delete;

    bool read();
    bool parse();
    bool resolve();
    bool prepare() { return read() && parse() && resolve(); }  // all steps at once
    bool prepared() const;

    // Creates the objects in the world inside one build scope, so that created() hooks run in
    // scene order once the whole scene is in place. Needs prepare() to have succeeded. Returns
    // the roots it created.
    std::vector<Ref<SceneObject>> build(World& world) const;

    const std::filesystem::path& path() const { return path_; }
    const std::vector<SceneError>& errors() const { return errors_; }
    std::size_t objectCount() const;  // after parse()

private:
    struct Plan;
    std::filesystem::path path_;
    std::vector<SceneError> errors_;
    std::unique_ptr<Plan> plan_;
};

// The errors a scene file would report on loading; none when it loads.
std::vector<SceneError> validateSceneFile(const std::filesystem::path& path);

}  // namespace engine
