#pragma once
// How scripts name scene objects and their components. A path is slash-separated object names
// from a scene root (persistent roots included; inactive objects are reachable), with three more
// forms, after which the path goes on from the object they name:
//
//   bus                   the player's bus: Cars[Currentcar] of the first "Manager" component
//   OBJECT:TYPE.FIELD     the object that reference field holds
//   ("GameManager:GameManager.FailPanel") OBJECT:TYPE.FIELD[i]  element i of an array of references
//   ("GameManager:Manager.spawnPoints[3]") *TYPE                 the first object, depth first, at
//   or below the path so far (among all
//                         roots when it comes first) carrying a component of TYPE
//
// e.g. "GameManager:GameManager.levels[0]/*DestinationScript". Types and fields are looked up in
// the registry by name, so the driver needs no game headers.

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/Engine.h"

namespace client {

// A fault of the script itself: a malformed path, an unknown type or field, a value that is not
// of the field's type. The driver stops with status 2.
struct BadScript : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A well-formed path that names no live object now (or an object without the component asked
// for). A check then does not hold; an action on it is a bad line.
struct NotFound : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The object at `path` in the current world. Throws BadScript or NotFound.
engine::Ref<engine::SceneObject> resolvePath(std::string_view path);

// The registered type named `name`; throws BadScript.
const engine::TypeInfo& typeNamed(std::string_view name);

// "TYPE.FIELD" (or "TYPE.OP"): the type and the member's name; throws BadScript.
struct Member {
    const engine::TypeInfo* type;
    std::string name;
};
Member parseMember(std::string_view text);
const engine::FieldInfo& fieldOf(const Member& m);  // throws BadScript when there is no such field

// The first component of `type` (or a type derived from it) on `object`; throws NotFound.
engine::Component& componentOn(const engine::SceneObject& object, const engine::TypeInfo& type);

// The player's bus, found through the registry; throws NotFound with the reason.
engine::Ref<engine::SceneObject> playerBus();

// The live object a reference value (to an object or a component) names; empty for null, a
// destroyed object, or one whose destruction is under way.
engine::Ref<engine::SceneObject> objectOf(const engine::Value& v);

}  // namespace client
