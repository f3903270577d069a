#pragma once
// What the renderer draws for an object: a primitive shape, or several (a composite, listed in
// `parts` as child objects with renderers of their own), in a flat colour. Drawn while the object
// is active and the renderer enabled.

#include <string>

#include "platform/core/Engine.h"

namespace engine {

class MeshRenderer : public Component {
public:
    // One of kShapeNames (RenderList.h): "box", "sphere", "cylinder", "plane", "wedge",
    // "building", "school", "shop", "crossing", "shadow" or "glow".
    std::string shape = "box";
    Vec3 size{1, 1, 1};  // in the object's local space, before its scale
    Vec3 offset;         // centre of the shape in local space
    // Euler degrees (as an object's "rotation" in a scene file) turning the shape about its centre
    // in the object's local space: a tilted windscreen or bonnet needs no child object.
    Vec3 rotation;
    Color color{0.8f, 0.8f, 0.8f, 1};
    // Off: the colour as it is, without the sun's shading (lamps, head and tail lights).
    bool lit = true;
    // The radius in metres of a halo about the shape while the scene's lights are on (lamps,
    // head and tail lights); 0: none.
    float glow = 0;
    // Off: the sun casts no shadow of it (the guidance arrow over the bus, a sign painted on air).
    bool castsShadow = true;

    static void reflect(TypeBuilder<MeshRenderer>& t) {
        t.field("shape", &MeshRenderer::shape)
            .field("size", &MeshRenderer::size)
            .field("offset", &MeshRenderer::offset)
            .field("rotation", &MeshRenderer::rotation)
            .field("color", &MeshRenderer::color)
            .field("lit", &MeshRenderer::lit)
            .field("glow", &MeshRenderer::glow)
            .range(0, 50)
            .field("castsShadow", &MeshRenderer::castsShadow);
    }
};

}  // namespace engine
