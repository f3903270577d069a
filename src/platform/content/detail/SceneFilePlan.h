#pragma once
// The loader's last steps, inside the loader only: the parsed objects laid out in the order they
// are created, their references resolved, and the world built from them.

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/content/detail/SceneFileParse.h"

namespace engine::scenefile {

// The objects of a parsed scene, depth first in file order (the order of creation), each with its
// path from the scene root.
class ScenePlan {
public:
    // Takes the parsed roots, spending their paths from `budget`. Two objects at one path, and a
    // persistent object with a parent, are errors.
    void place(std::vector<WrittenObject> roots, const std::string& file, LoadBudget& budget,
               std::vector<SceneError>& errors);
    // Turns the path of every reference into the object, and the component, it names.
    void resolve(const std::string& file, std::vector<SceneError>& errors);
    // Needs resolve() to have found nothing wrong. A field its component refuses is logged.
    std::vector<Ref<SceneObject>> build(World& world, const std::string& file) const;

    std::size_t objectCount() const { return nodes_.size(); }

private:
    struct Node {
        WrittenObject* written;
        int parent;  // -1: a root
        std::string path;
    };

    // False once the budget is spent.
    bool flatten(WrittenObject& n, int parent, const std::string& file, LoadBudget& budget,
                 std::vector<SceneError>& errors);
    int lookup(const std::string& path, int holder) const;
    void resolve(WrittenValue& v, int holder, std::vector<SceneError>& errors,
                 const std::string& file);

    std::vector<WrittenObject> roots_;
    std::vector<Node> nodes_;
    std::unordered_map<std::string, int> byPath_;
};

}  // namespace engine::scenefile
