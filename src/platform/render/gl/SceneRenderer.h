#pragma once
// Draws the 3D view with OpenGL 3.3: a sky with its sun, drifting clouds and hills on the
// horizon, a ground that reaches them, and the world's primitives, shaded under the scene's sun
// (with the shadows it casts, from a shadow map fitted to the view) and the sky's light, fading
// into the haze with distance. Primitives are drawn one instanced call per shape (spheres and
// cylinders small in the picture in one more each) and per solid or see-through, so a city of a
// few thousand primitives costs a handful of calls.

#include <cstdint>
#include <glm/glm.hpp>
#include <unordered_map>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/Lighting.h"
#include "platform/render/RenderList.h"

namespace engine {

// Where the 3D view is seen from.
struct SceneView {
    glm::mat4 view{1};
    glm::mat4 projection{1};
    glm::vec3 eye{0};
    bool sky = true;            // sky, haze, the sun and its shadows; off: a plain top-down map
    float groundExtent = 1000;  // half the width of the ground square drawn about the eye

    // The view of a camera object, for a picture aspect ratio of width / height.
    static SceneView fromCamera(const Camera& camera, float aspect);
    // Looking straight down on `centre`, the picture's up along `heading` (flattened onto the
    // ground), `range` metres from the centre to the picture's top and bottom edges.
    static SceneView topDown(Vec3 centre, Vec3 heading, float range, float aspect);
    // A horizon with no camera in the scene (menus): sky above, ground below.
    static SceneView horizon(float aspect);
};

// The light of one picture, from the scene's Lighting (its defaults when the scene has none).
struct SceneLight {
    glm::vec3 towardsSun{0, 1, 0}, sun{0}, fillDirection{0, 1, 0}, fill{0};
    glm::vec3 skyAmbient{0}, groundAmbient{0};
    glm::vec3 zenith{0}, horizon{0}, sunDisc{0}, clouds{0}, hills{0};
    float cloudCover = 0, hazeDensity = 0, windowLights = 0;
    glm::vec2 cloudDrift{0};  // metres the clouds have drifted
    bool lightsOn = false;

    // `seconds` of the world's real time, for the clouds' drift.
    static SceneLight of(const Lighting& lighting, double seconds);
};

// The box of the world the sun's shadow map covers: every point the view sees within `distance`
// metres of the eye and between the ground and the roofs, seen along the sun's rays. The box's
// size moves in steps and its corner on the map's texel grid, so that the shadows' edges stay
// still as the camera moves and turns.
struct ShadowFit {
    glm::mat4 view{1};            // world to the sun's view (looking along its rays)
    glm::mat4 viewProjection{1};  // world to the map's -1..1 box
    glm::vec2 texel{0};           // metres per texel across the map
};
ShadowFit fitShadow(const SceneView& view, glm::vec3 towardsSun, float distance, int resolution);

class SceneRenderer {
public:
    // Needs a current OpenGL 3.3 context. `shadows` off: the sun never casts any, and the
    // renderer holds nothing for them. A shader that does not compile is logged and the
    // renderer then draws nothing (the window stays usable).
    explicit SceneRenderer(bool shadows = true);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws into the current viewport and framebuffer, whose depth the caller has cleared.
    // `shadows` off: the sun casts none in this picture.
    void draw(const std::vector<DrawItem>& items, const SceneView& view, const SceneLight& light,
              bool shadows);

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
    // One program per look of a shape (flat faces, smooth ones, a building's façade, zebra
    // stripes, a soft shadow, a glow): each program costs the driver a megabyte or two, so
    // those that take the sun's light are made with its shadows or without, as the renderer is.
    static constexpr int kLooks = 6;
    struct Program {
        unsigned id = 0;
        int viewProjection = -1, eye = -1, hazeDensity = -1, shadowMatrix = -1, shadowNormal = -1,
            shadowFade = -1, facadeKind = -1;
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
    void setLight(const Program& p, const SceneLight& light);
    void drawBatch(unsigned program, int batch, std::size_t first, std::size_t count);
    void drawSky(const SceneView& view, const glm::mat4& viewProjection, const SceneLight& light);

    struct ShadowMap {
        unsigned framebuffer = 0, texture = 0;
    };

    bool shadows_;
    bool ready_ = false;
    Program programs_[kLooks];
    unsigned skyProgram_ = 0, depthProgram_ = 0;
    unsigned skyVao_ = 0;
    unsigned cloudTexture_ = 0;
    // The map the picture reads, and the map of the casters that stand still, with the box it
    // covers and what stood in it when it was drawn.
    ShadowMap shadowMap_, stillMap_;
    glm::mat4 stillFit_{0};
    std::uint64_t stillSignature_ = 0;
    // How many pictures running each caster has been in the same place (by placeOf), this
    // picture's and the one's before.
    std::unordered_map<std::uint64_t, int> framesAt_, framesAtBefore_;
    unsigned instanceVbo_ = 0;
    std::size_t instanceCapacity_ = 0;
    Mesh meshes_[kBatches];
    // This picture's shapes: the solid ones and shadows, and the see-through ones and glows; the
    // halos of glowing shapes; the moving shadow casters' instances and the still ones, per batch.
    std::vector<Entry> solid_, seeThrough_;
    std::vector<DrawItem> halos_;
    std::vector<Instance> instances_;
    std::vector<Instance> casters_[kBatches];
    std::vector<const DrawItem*> stillCasters_[kBatches];
};

}  // namespace engine
