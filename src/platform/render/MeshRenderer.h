#pragma once
// What the renderer draws for an object: a primitive shape, or several (a composite, listed in
// `parts` as child objects with renderers of their own), in a flat colour. Drawn while the object
// is active and the renderer enabled.

#include <string>

#include "platform/core/Engine.h"

namespace engine {

class MeshRenderer : public Component {
public:
    std::string shape = "box";  // "box", "sphere", "cylinder", "plane"
    Vec3 size{1, 1, 1};         // in the object's local space, before its scale
    Vec3 offset;                // centre of the shape in local space
    Color color{0.8f, 0.8f, 0.8f, 1};

    static void reflect(TypeBuilder<MeshRenderer>& t) {
        t.field("shape", &MeshRenderer::shape)
            .field("size", &MeshRenderer::size)
            .field("offset", &MeshRenderer::offset)
            .field("color", &MeshRenderer::color);
    }
};

}  // namespace engine
