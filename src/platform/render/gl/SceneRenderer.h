#pragma once
// Draws the 3D view with OpenGL 3.3: a sky, a ground that reaches the horizon, and the world's
// primitives, shaded under one sun and the sky's light, fading into the sky's haze with distance.
// Primitives are drawn one instanced call per shape (spheres and cylinders small in the picture
// in one more each) and per solid or see-through, so a city of a few thousand primitives costs a
// handful of calls.

#include <glm/glm.hpp>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/RenderList.h"

namespace engine {

// Where the 3D view is seen from.
struct SceneView {
    glm::mat4 view{1};
    glm::mat4 projection{1};
    glm::vec3 eye{0};
    bool sky = true;            // sky, haze and the sun; off: a plain top-down map
    float groundExtent = 1000;  // half the width of the ground square drawn about the eye

    // The view of a camera object, for a picture aspect ratio of width / height.
    static SceneView fromCamera(const Camera& camera, float aspect);
    // Looking straight down on `centre`, the picture's up along `heading` (flattened onto the
    // ground), `range` metres from the centre to the picture's top and bottom edges.
    static SceneView topDown(Vec3 centre, Vec3 heading, float range, float aspect);
    // A horizon with no camera in the scene (menus): sky above, ground below.
    static SceneView horizon(float aspect);
};

class SceneRenderer {
public:
    // Needs a current OpenGL 3.3 context. A shader that does not compile is logged and the
    // renderer then draws nothing (the window stays usable).
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws into the current viewport, whose depth the caller has cleared.
    void draw(const std::vector<DrawItem>& items, const SceneView& view);

private:
    struct Instance {
        glm::mat4 model;
        glm::vec4 color;
        float lit;
    };
    struct Mesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indices = 0;
    };
    // One program per look of a shape: flat faces, smooth ones, a building's façade, zebra
    // stripes, a soft shadow.
    static constexpr int kLooks = 5;
    struct Program {
        unsigned id = 0;
        int viewProjection = -1, eye = -1, hazeDensity = -1;
    };
    // A batch per shape, and two more: spheres and cylinders small in the picture, on meshes
    // of fewer triangles.
    static constexpr int kCoarseSphere = kShapeCount, kCoarseCylinder = kShapeCount + 1,
                         kBatches = kShapeCount + 2;
    struct Entry {
        float distance;  // squared, from the eye
        const DrawItem* item;
        int batch;
    };
    void drawBatch(int batch, std::size_t first, std::size_t count, const SceneView& view,
                   const glm::mat4& viewProjection);
    void drawSky(const SceneView& view, const glm::mat4& viewProjection);

    bool ready_ = false;
    Program programs_[kLooks];
    unsigned skyProgram_ = 0;
    unsigned skyVao_ = 0;
    unsigned instanceVbo_ = 0;
    std::size_t instanceCapacity_ = 0;
    Mesh meshes_[kBatches];
    // This picture's shapes: the solid ones and shadows, and the see-through ones.
    std::vector<Entry> solid_, seeThrough_;
    std::vector<Instance> instances_;
};

}  // namespace engine
