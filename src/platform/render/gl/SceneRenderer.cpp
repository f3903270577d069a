// Index of this file
// [SECTION] The look of the world
// [SECTION] Shaders
// [SECTION] Shader programs
// [SECTION] The unit shapes
// [SECTION] Views and the shadow map's fit
// [SECTION] Drawing

#include "platform/render/gl/SceneRenderer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <iterator>
#include <limits>
#include <string>

#include "platform/render/gl/Gl.h"
#include "platform/render/gl/ShaderProgram.h"

namespace engine {

namespace {

// --- The look of the world ---

// Besides the sun, the sky lights what faces up and the ground bounces a warmer, dimmer light
// onto what faces down; a faint fill from the sky away from the sun keeps the shaded sides of a
// box apart. The rest of the light and the sky is the scene's (Lighting).
const Color kGround{0.40f, 0.56f, 0.32f, 1};
constexpr float kFillShare = 0.25f;         // of the sky's light, from the side away from the sun
constexpr float kGroundDepth = -0.03f;      // just under the scenes' own ground at y = 0
constexpr float kHazeHides = 2.7f;          // haze distances: the haze leaves under 0.1 % there
constexpr float kMapHeight = 500;           // of the top-down map's eye above its centre
constexpr float kThinnest = 1e-4f;          // a shape's least extent: its normals stay defined
constexpr float kSmallestPixels = 0.7f;     // radius on screen of the smallest shape drawn
constexpr float kCoarsePixels = 16;         // and of the largest drawn with fewer triangles
constexpr float kHaloAlpha = 0.75f;         // of a glowing shape's halo at its middle
// The sun's shadows: a map of kShadowTexels squared covering what the view sees up to
// kShadowDistance metres away, between the ground and kRoofs metres up (taller roofs still cast).
// Its size moves in steps of kShadowStep metres. Shapes up to kCasterReach metres towards the
// sun still cast into it, unless they are lower than kLowestCaster (pavements, yards and kerbs
// would cost the map their whole area for a shadow of a few centimetres) or under about a
// texel across. The software rasteriser spends most of the map's time on the texels it fills.
constexpr int kShadowTexels = 1024;
constexpr float kShadowDistance = 90;
constexpr float kRoofs = 30;
constexpr float kShadowStep = 8;
constexpr float kCasterReach = 300;
constexpr float kLowestCaster = 0.3f;
constexpr float kSmallestCaster = 0.75f;  // texels, of its radius
constexpr float kNormalOffsetTexels = 1.5f;  // a receiver is looked up this far off its face
constexpr float kShadowFadeStart = 0.8f;     // of kShadowDistance: shadows fade out from there
// A caster counts as standing still once it has been in the same place for this many pictures.
constexpr int kStillFrames = 20;

// --- Shaders ---

// Flat faces take their normal from the screen-space derivatives of the world position, so that
// a box is its 8 shared corners; spheres and cylinders (SMOOTH) carry a normal at each vertex.
// Patterns (PATTERN) get the point in metres from the shape's centre along its own axes, so
// that they keep their size in metres whatever the shape's size. The software rasteriser runs
// the vertex shader on the calling thread, so a plain shape's is kept to the bare minimum.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in float aLit;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec4 vColor;
out float vLit;
#ifdef SMOOTH
layout(location = 1) in vec3 aNormal;
out vec3 vNormal;
#endif
#ifdef PATTERN
out vec3 vLocal;
flat out vec3 vSize;
flat out vec3 vCentre;
#endif
#ifdef SHADOWS
uniform mat4 uShadowMatrix;
out vec3 vShadow;
#endif
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vColor = aColor;
    vLit = aLit;
#if defined(SMOOTH) || defined(PATTERN)
    vec3 size = vec3(length(aModel0.xyz), length(aModel1.xyz), length(aModel2.xyz));
#endif
#ifdef SMOOTH
    // The inverse transpose of a turned and stretched shape, without inverting anything.
    vNormal = mat3(model) * (aNormal / (size * size));
#endif
#ifdef PATTERN
    vLocal = aPosition * size;
    vSize = size;
    vCentre = aModel3.xyz;
#endif
#ifdef SHADOWS
    vShadow = (uShadowMatrix * world).xyz;
#endif
    gl_Position = uViewProjection * world;
}
)";

// One source for every look; defines pick the normals and the pattern ("FACADE", "STRIPES",
// "SOFT", "GLOW") and the sun's shadows ("SHADOWS"), so that a plain shape pays for none of them:
// the software rasteriser runs both sides of a branch, and interpolates every value handed on.
const char* kMeshFragment = R"(
in vec3 vWorld;
in vec4 vColor;
in float vLit;
#ifdef SMOOTH
in vec3 vNormal;
#endif
#ifdef PATTERN
in vec3 vLocal;
flat in vec3 vSize;
flat in vec3 vCentre;
#endif
uniform vec3 uEye;
uniform vec3 uSunDirection;
uniform vec3 uSunLight;
uniform vec3 uFillDirection;
uniform vec3 uFillLight;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uHaze;
uniform float uHazeDensity;
uniform float uWindowLights;
out vec4 oColor;

#ifdef SHADOWS
in vec3 vShadow;
uniform highp sampler2DShadow uShadowMap;
uniform mat3 uShadowNormal;  // a world normal to the map's offset for the receiver's lookup
uniform vec2 uShadowFade;    // eye distance where the shadows start to fade, and 1 / fade length
// The share of the sun's light that reaches the point: one lookup, which the texture unit blends
// from the four texels about it, so that a shadow's edge is soft and holds still. (At a tenth of
// a metre a texel, four lookups about it looked the same and cost the software rasteriser a
// seventh of the picture.)
float sunShadow(vec3 n, float eyeDistance) {
    float s = texture(uShadowMap, vShadow + uShadowNormal * n);
    return mix(s, 1.0, clamp((eyeDistance - uShadowFade.x) * uShadowFade.y, 0.0, 1.0));
}
#endif

#ifdef FACADE
// A town building's front (+z) has a ground floor 4 m high of shop fronts in bays of 8 m, each a
// wide window in a light frame with a door at one side, under a fascia; its other sides and
// every storey above have windows from a plinth up. Each building draws its own rhythm from
// where it stands: storeys of 2.9 to 3.4 m, windows every 2.6 to 3.8 m, narrow or wide, some in
// bands; whole windows only. A school (uFacadeKind 1) has tall classroom storeys all round, their
// windows in long bands from a high plinth, and no shop front; a shop (2) is glazed across its
// front between slim mullions, a glass door in the middle, under a deep fascia, and blank on its
// other sides. The glass is dark blue-grey, its upper part catching a little sky; after dark a
// share of the windows (uWindowLights) is lit from inside, and the shop fronts. Far away, where
// a window is a pixel or two, the wall and its windows blend to their mean.
uniform float uFacadeKind;
float cellHash(vec3 p) {
    p = fract(p * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.yxz + 33.33);
    return fract((p.x + p.y) * p.z);
}
vec3 facade(vec3 wall, out vec3 glow) {
    glow = vec3(0.0);
    vec3 face = abs(cross(dFdx(vLocal), dFdy(vLocal)));  // along the face's axis
    if (face.y > max(face.x, face.z)) return wall * 0.82;
    bool alongZ = face.x > face.z;
    float u = alongZ ? vLocal.z : vLocal.x;
    float halfWidth = 0.5 * (alongZ ? vSize.z : vSize.x);
    float h = vLocal.y + 0.5 * vSize.y;
    bool school = abs(uFacadeKind - 1.0) < 0.5, shop = uFacadeKind > 1.5;
    bool front = !alongZ && vLocal.z > 0.0 && !school;
    float seed = cellHash(vCentre * 0.37 + 1.7);
    float storeyHeight = school ? 3.7 : 2.9 + 0.5 * fract(seed * 7.13);
    float spacing = school ? 3.3 : 2.6 + 1.2 * fract(seed * 13.7);
    float band = school ? 1.0 : step(0.8, fract(seed * 3.71));  // windows run in bands
    float across = mix(0.25 + 0.12 * fract(seed * 5.3), 0.47, band) * spacing;
    float tall = (school ? 0.6 : 0.5 + 0.14 * fract(seed * 9.1)) * storeyHeight;
    float ground = front ? 4.0 : school ? 1.1 : 0.9;
    vec3 glass = vec3(0.17, 0.21, 0.27);
    vec3 frame = wall * 0.6 + vec3(0.35);
    vec3 c = wall;
    bool lit = false;
    if (shop) {
        if (front && h > 3.5) {
            c = wall * 0.72;  // the fascia
        } else if (front && h > 0.3 && h < 3.3 && abs(u) < halfWidth - 0.4) {
            float bay = u - floor(u / 3.0 + 0.5) * 3.0;
            bool door = abs(u) < 1.0 && h < 2.6;
            bool mullion = abs(bay) > 1.42 && !door || h > 3.15 || door && abs(u) > 0.9;
            c = mullion ? frame : glass * (door ? 0.75 : 1.0) + uSkyAmbient * (0.05 + 0.04 * h);
            lit = !mullion && uWindowLights > 0.25;
        } else if (h < 0.3) {
            c = wall * 0.7;  // the plinth
        }
    } else if (front && h < 4.0) {
        float bay = u - floor(u / 8.0 + 0.5) * 8.0;
        bool pier = abs(bay) > 3.6 || abs(u) > halfWidth - 0.5;
        if (h > 3.2) {
            c = wall * 0.78;
        } else if (!pier) {
            bool door = bay > 1.9 && bay < 3.3;
            float top = door ? 2.5 : 3.0, bottom = door ? 0.0 : 0.5;
            if (h > bottom && h < top) {
                bool pane = abs(bay - (door ? 2.6 : -0.2)) < (door ? 0.6 : 2.0) && h < top - 0.1
                    && h > bottom + (door ? 0.0 : 0.1);
                c = pane ? glass * (door ? 0.7 : 1.0) + uSkyAmbient * (0.05 + 0.04 * h) : frame;
                lit = pane && !door && uWindowLights > 0.25;
            }
        }
    } else if (h > ground) {
        float storey = mod(h - ground, storeyHeight);
        float sill = 0.5 * (storeyHeight - tall);
        float centre = floor(u / spacing + 0.5) * spacing;
        float off = abs(u - centre);
        bool whole = abs(centre) + across + 0.2 < halfWidth && h < vSize.y - 0.9;
        if (whole && off < across + 0.08 && storey > sill - 0.08 && storey < sill + tall + 0.08) {
            bool pane = off < across && storey > sill && storey < sill + tall;
            c = pane ? glass + uSkyAmbient * (0.1 * (storey - sill)) : frame;
            float cell = cellHash(vCentre + vec3(centre, floor((h - ground) / storeyHeight),
                                                 alongZ ? 7.0 : 0.0)
                                  + sign(alongZ ? vLocal.x : vLocal.z) * 13.0);
            lit = pane && cell < uWindowLights;
        }
    }
    float pixel = max(fwidth(u), fwidth(h));
    float far = smoothstep(0.3, 0.9, pixel);
    if (lit) glow = vec3(0.9, 0.7, 0.4) * (1.0 - 0.6 * far);
    glow += vec3(1.0, 0.78, 0.45) * (0.12 * uWindowLights * far);
    return mix(c, mix(wall, glass, 0.3), far);
}
#endif

void main() {
    vec4 base = vColor;
#ifdef FACADE
    vec3 glow;
    base.rgb = facade(base.rgb, glow);
#endif
#ifdef STRIPES
    // Stripes 0.5 m wide along z, one centred on the middle, repeating every metre across x.
    float fromCentre = abs(fract(vLocal.x + 0.5) - 0.5);
    if (fromCentre > 0.25 + 0.5 * fwidth(vLocal.x)) discard;
#endif
    vec3 toEye = uEye - vWorld;
    float eyeDistance = length(toEye);
    float d = eyeDistance * uHazeDensity;
    float haze = 1.0 - exp(-d * d);
#ifdef SOFT
    vec2 unit = 2.0 * vLocal.xz / vSize.xz;
#ifdef GLOW
    float fall = max(1.0 - length(unit), 0.0);
    float alpha = base.a * fall * fall;
#else
    float alpha = base.a * (1.0 - smoothstep(0.25, 1.0, length(unit)));
#endif
    oColor = vec4(base.rgb, alpha * (1.0 - haze));
#else
    vec3 v = toEye / max(eyeDistance, 1e-4);
#ifdef SMOOTH
    vec3 n = normalize(vNormal);
#else
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    if (dot(n, v) < 0.0) n = -n;  // a plane lights alike from both sides
#endif
    float rim = 1.0 - max(dot(n, v), 0.0);
    float sunlit = max(dot(n, uSunDirection), 0.0);
#ifdef SHADOWS
    sunlit *= sunShadow(n, eyeDistance);
#endif
    vec3 light = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5)
               + uSunLight * sunlit
               + uFillLight * max(dot(n, uFillDirection), 0.0)
               + uSkyAmbient * (0.16 * rim * rim * rim);
    vec3 rgb = mix(base.rgb, base.rgb * light, vLit);
#ifdef FACADE
    rgb += glow;
#endif
    oColor = vec4(mix(rgb, uHaze, haze), base.a);
#endif
}
)";

enum Look { Plain, Smooth, Facade, Stripes, Soft, Glowing };
const char* const kLookDefines[] = {"",
                                    "#define SMOOTH\n",
                                    "#define PATTERN\n#define FACADE\n",
                                    "#define PATTERN\n#define STRIPES\n",
                                    "#define PATTERN\n#define SOFT\n",
                                    "#define PATTERN\n#define SOFT\n#define GLOW\n"};
const char* const kLookNames[] = {"mesh", "smooth mesh", "facade", "stripes", "shadow", "glow"};

Look lookOf(Shape shape) {
    switch (shape) {
        case Shape::Building:
        case Shape::School:
        case Shape::Shop:
            return Facade;
        case Shape::Crossing:
            return Stripes;
        case Shape::Shadow:
            return Soft;
        case Shape::Glow:
            return Glowing;
        case Shape::Sphere:
        case Shape::Cylinder:
            return Smooth;
        default:
            return Plain;
    }
}

// Flat shapes are seen from both sides, cast no shadow and lie over what is under them.
bool flat(Shape shape) {
    return shape == Shape::Plane || shape == Shape::Crossing || shape == Shape::Shadow ||
           shape == Shape::Glow;
}

// The shadow map: where each caster lies, seen from the sun. Nothing to shade.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
uniform mat4 uViewProjection;
void main() {
    gl_Position = uViewProjection * (mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0));
}
)";
const char* kDepthFragment = R"(
void main() {}
)";

// The sky: one triangle over the whole picture; each pixel's colour from its view direction: a
// gradient from the haze at the horizon to the zenith, the sun and its glow, clouds drifting on
// a layer high up, and two rows of silhouettes on the horizon under the haze: far hills, and
// nearer, in a few stretches, the roofs of a town beyond the edge, its windows lit after dark.
const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);  // at the far plane: drawn only where nothing else is
}
)";

const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uEye;
uniform vec3 uSunDirection;
uniform vec3 uZenith;
uniform vec3 uHaze;
uniform vec3 uSunDisc;
uniform vec3 uClouds;
uniform vec3 uHills;
uniform float uCloudCover;
uniform vec2 uCloudDrift;
uniform float uWindowLights;
uniform sampler2D uCloudNoise;
out vec4 oColor;
float hash(float x) { return fract(sin(x * 127.1) * 43758.5453); }
void main() {
    vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    float up = max(dir.y, 0.0);
    vec3 sky = mix(uHaze, uZenith, pow(up, 0.55));
    float sun = max(dot(dir, uSunDirection), 0.0);
    vec3 glow = uSunDisc * (0.25 * pow(sun, 12.0));
    sky += uSunDisc * pow(sun, 800.0) + glow;

    // Clouds on a layer 800 m up; thinning towards the horizon, where they would streak.
    vec2 onLayer = (dir.xz * (800.0 / (up + 0.06)) + uCloudDrift) / 3000.0;
    float density = texture(uCloudNoise, onLayer).r * 0.65
                  + texture(uCloudNoise, onLayer * 3.1 + 0.37).r * 0.35;
    float cloud = smoothstep(1.0 - uCloudCover - 0.08, 1.0 - uCloudCover + 0.22, density);
    cloud *= smoothstep(0.0, 0.12, up);
    vec3 cloudColour = uClouds * (0.78 + 0.22 * density) + glow * 1.5;
    sky = mix(sky, mix(cloudColour, uHaze, 0.5 * (1.0 - smoothstep(0.0, 0.3, up))), cloud * 0.9);

    // The horizon's silhouettes, sharp to the pixel: heights in radians above the horizon.
    float a = atan(dir.x, dir.z);
    float edge = fwidth(dir.y) + 1e-5;
    float hill = 0.022 + 0.011 * sin(3.0 * a + 1.3) + 0.007 * sin(7.0 * a + 0.4)
               + 0.004 * sin(17.0 * a + 2.1);
    sky = mix(sky, mix(uHills, uHaze, 0.72), 1.0 - smoothstep(hill - edge, hill + edge, dir.y));
    float column = floor(a * 90.0);
    float town = smoothstep(0.35, 0.45, sin(2.0 * a + 0.8) * sin(5.0 * a));
    float roof = town * (0.004 + 0.014 * hash(column) * hash(column + 3.7));
    float inTown = 1.0 - smoothstep(roof - edge, roof + edge, dir.y);
    vec3 townColour = mix(uHills * 0.62, uHaze, 0.5);
    vec2 window = vec2(fract(a * 1400.0), fract(dir.y * 700.0));
    bool lit = window.x > 0.5 && window.y > 0.5 && dir.y < roof - 0.0015
            && hash(floor(a * 1400.0) + floor(dir.y * 700.0) * 31.0) < 0.5 * uWindowLights;
    townColour = lit ? vec3(1.0, 0.8, 0.5) * 0.8 : townColour;
    sky = mix(sky, townColour, inTown * step(0.0, dir.y));
    oColor = vec4(sky, 1.0);
}
)";

// --- Shader programs ---

void setVec3(GLuint program, const char* name, glm::vec3 v) {
    glUniform3fv(glGetUniformLocation(program, name), 1, glm::value_ptr(v));
}

// A tiling picture of soft noise, four octaves of smoothed random values, for the clouds.
std::vector<std::uint8_t> cloudNoise(int size) {
    auto lattice = [](int x, int y, int period) {
        std::uint32_t h = static_cast<std::uint32_t>((x % period + period) % period) * 73856093u ^
                          static_cast<std::uint32_t>((y % period + period) % period) * 19349663u ^
                          static_cast<std::uint32_t>(period) * 83492791u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return static_cast<float>(h & 0xffffu) / 65535.0f;
    };
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float v = 0, weight = 0.5f, total = 0;
            for (int period = 4; period <= 32; period *= 2, weight *= 0.5f) {
                const float fx = static_cast<float>(x) * static_cast<float>(period) / static_cast<float>(size);
                const float fy = static_cast<float>(y) * static_cast<float>(period) / static_cast<float>(size);
                const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
                float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
                tx = tx * tx * (3 - 2 * tx);
                ty = ty * ty * (3 - 2 * ty);
                const float top = lattice(ix, iy, period) +
                                  (lattice(ix + 1, iy, period) - lattice(ix, iy, period)) * tx;
                const float bottom =
                    lattice(ix, iy + 1, period) +
                    (lattice(ix + 1, iy + 1, period) - lattice(ix, iy + 1, period)) * tx;
                v += weight * (top + (bottom - top) * ty);
                total += weight;
            }
            out[static_cast<std::size_t>(y * size + x)] =
                static_cast<std::uint8_t>(std::clamp(v / total, 0.0f, 1.0f) * 255);
        }
    return out;
}

// --- The unit shapes ---

// Indexed triangles, wound counter-clockwise seen from outside. A flat shape's corners are shared
// between its faces (their normals come from the triangles); a smooth one's carry the normal of
// the surface they sample.
struct MeshData {
    struct Vertex {
        glm::vec3 position, normal;
    };
    std::vector<Vertex> vertices;
    std::vector<unsigned short> indices;

    unsigned short add(glm::vec3 p, glm::vec3 n = {}) {
        vertices.push_back({p, n});
        return static_cast<unsigned short>(vertices.size() - 1);
    }
    void triangle(unsigned short a, unsigned short b, unsigned short c) {
        indices.insert(indices.end(), {a, b, c});
    }
    void quad(unsigned short a, unsigned short b, unsigned short c, unsigned short d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
};

// The unit box's corners: bit 0 of the index is +x, bit 1 +y, bit 2 +z.
MeshData boxMesh() {
    MeshData m;
    for (int i = 0; i < 8; ++i)
        m.add({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    m.quad(1, 3, 7, 5);  // +x
    m.quad(4, 6, 2, 0);  // -x
    m.quad(2, 6, 7, 3);  // +y
    m.quad(4, 0, 1, 5);  // -y
    m.quad(5, 7, 6, 4);  // +z
    m.quad(0, 2, 3, 1);  // -z
    return m;
}

// The box's bottom four corners (0, 1, 4, 5 as in boxMesh) and the top two at the back.
MeshData wedgeMesh() {
    MeshData m = boxMesh();
    m.indices.clear();
    m.quad(4, 5, 3, 2);   // the slope, from the front edge of the bottom up to the top at the back
    m.quad(0, 2, 3, 1);   // -z
    m.quad(4, 0, 1, 5);   // -y
    m.triangle(1, 3, 5);  // +x
    m.triangle(0, 4, 2);  // -x
    return m;
}

MeshData sphereMesh(int kSlices, int kStacks) {
    MeshData m;
    auto point = [&](glm::vec3 onUnit) { return m.add(0.5f * onUnit, onUnit); };
    const unsigned short top = point({0, 1, 0});
    for (int i = 1; i < kStacks; ++i)
        for (int j = 0; j < kSlices; ++j) {
            const float polar = kPi * static_cast<float>(i) / kStacks;
            const float azimuth = 2 * kPi * static_cast<float>(j) / kSlices;
            point({std::sin(polar) * std::cos(azimuth), std::cos(polar),
                   std::sin(polar) * std::sin(azimuth)});
        }
    const unsigned short bottom = point({0, -1, 0});
    auto ring = [kSlices](int i, int j) {
        return static_cast<unsigned short>(1 + (i - 1) * kSlices + j % kSlices);
    };
    for (int j = 0; j < kSlices; ++j) {
        m.triangle(top, ring(1, j + 1), ring(1, j));
        m.triangle(bottom, ring(kStacks - 1, j), ring(kStacks - 1, j + 1));
        for (int i = 1; i + 1 < kStacks; ++i)
            m.quad(ring(i, j), ring(i, j + 1), ring(i + 1, j + 1), ring(i + 1, j));
    }
    return m;
}

MeshData cylinderMesh(int kSides) {
    MeshData m;
    auto around = [kSides](int i) {
        const float a = 2 * kPi * static_cast<float>(i % kSides) / kSides;
        return glm::vec3{std::cos(a), 0, std::sin(a)};
    };
    // The side: smooth, each corner's normal straight out from the axis.
    for (int i = 0; i < kSides; ++i) {
        const glm::vec3 n = around(i);
        m.add(0.5f * n + glm::vec3{0, -0.5f, 0}, n);
        m.add(0.5f * n + glm::vec3{0, 0.5f, 0}, n);
    }
    for (int i = 0; i < kSides; ++i) {
        const auto b0 = static_cast<unsigned short>(2 * i),
                   t0 = static_cast<unsigned short>(2 * i + 1);
        const auto b1 = static_cast<unsigned short>(2 * ((i + 1) % kSides)),
                   t1 = static_cast<unsigned short>(b1 + 1);
        m.quad(b0, t0, t1, b1);
    }
    // The two caps, flat.
    for (float y : {0.5f, -0.5f}) {
        const unsigned short centre = m.add({0, y, 0}, {0, 2 * y, 0});
        const auto first = static_cast<unsigned short>(m.vertices.size());
        for (int i = 0; i < kSides; ++i)
            m.add(0.5f * around(i) + glm::vec3{0, y, 0}, {0, 2 * y, 0});
        for (int i = 0; i < kSides; ++i) {
            const auto a = static_cast<unsigned short>(first + i),
                       b = static_cast<unsigned short>(first + (i + 1) % kSides);
            if (y > 0)
                m.triangle(centre, b, a);
            else
                m.triangle(centre, a, b);
        }
    }
    return m;
}

MeshData planeMesh() {
    MeshData m;
    m.add({-0.5f, 0, -0.5f});
    m.add({-0.5f, 0, 0.5f});
    m.add({0.5f, 0, 0.5f});
    m.add({0.5f, 0, -0.5f});
    m.quad(0, 1, 2, 3);
    return m;
}

// The mesh of a batch: a shape's, or a coarse sphere's or cylinder's.
MeshData meshOf(int batch, int coarseSphere, int coarseCylinder) {
    if (batch == coarseSphere) return sphereMesh(8, 5);
    if (batch == coarseCylinder) return cylinderMesh(8);
    switch (static_cast<Shape>(batch)) {
        case Shape::Box:
        case Shape::Building:
        case Shape::School:
        case Shape::Shop:
            return boxMesh();
        case Shape::Sphere:
            return sphereMesh(12, 7);
        case Shape::Cylinder:
            return cylinderMesh(14);
        case Shape::Wedge:
            return wedgeMesh();
        case Shape::Plane:
        case Shape::Crossing:
        case Shape::Shadow:
        case Shape::Glow:
            break;
    }
    return planeMesh();
}

// --- Views and the shadow map's fit ---

glm::vec3 toGlm(Vec3 v) { return {v.x, v.y, v.z}; }

// A 64-bit mix in which every bit of `x` moves about half the bits of the result.
std::uint64_t mixed(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    return x ^ (x >> 31);
}

// Where a shape stands as the shadow map sees it: its shape, place, turn and size (not its
// colour), to the bit.
std::uint64_t placeOf(const DrawItem& d) {
    const float values[] = {d.position.x, d.position.y, d.position.z, d.rotation.x,
                            d.rotation.y, d.rotation.z, d.rotation.w, d.scale.x,
                            d.scale.y,    d.scale.z};
    std::uint64_t h = mixed(static_cast<std::uint64_t>(d.shape) + 1);
    for (const float v : values) h = mixed(h ^ std::bit_cast<std::uint32_t>(v));
    return h;
}

glm::mat4 viewMatrix(Vec3 eye, Quat rotation) {
    // The eye's right, up and forward become the picture's x, y and -z (OpenGL looks down -z).
    const glm::vec3 r = toGlm(rotation.right()), u = toGlm(rotation.up()),
                    f = toGlm(rotation.forward());
    const glm::vec3 e = toGlm(eye);
    glm::mat4 v(1);
    for (int i = 0; i < 3; ++i) {
        v[i][0] = r[i];
        v[i][1] = u[i];
        v[i][2] = -f[i];
    }
    v[3][0] = -glm::dot(r, e);
    v[3][1] = -glm::dot(u, e);
    v[3][2] = glm::dot(f, e);
    return v;
}

}  // namespace

SceneView SceneView::fromCamera(const Camera& camera, float aspect) {
    const SceneObject& o = camera.object();
    SceneView v;
    v.eye = toGlm(o.position());
    v.view = viewMatrix(o.position(), o.rotation());
    const float nearPlane = std::max(camera.nearPlane, 0.01f);
    const float farPlane = std::max(camera.farPlane, nearPlane * 2);
    v.projection =
        glm::perspective(glm::radians(camera.verticalFieldOfView(aspect)), aspect, nearPlane, farPlane);
    v.groundExtent = farPlane;
    return v;
}

SceneView SceneView::topDown(Vec3 centre, Vec3 heading, float range, float aspect) {
    Vec3 up{heading.x, 0, heading.z};
    if (up.length() < 1e-4f) up = {0, 0, 1};
    const Vec3 eye = centre + Vec3{0, kMapHeight, 0};
    SceneView v;
    v.eye = toGlm(eye);
    v.view = viewMatrix(eye, Quat::lookRotation({0, -1, 0}, up.normalized()));
    v.projection = glm::ortho(-range * aspect, range * aspect, -range, range, 1.0f, kMapHeight * 2);
    v.sky = false;
    v.groundExtent = range * std::max(aspect, 1.0f) * 1.5f;
    return v;
}

SceneView SceneView::horizon(float aspect) {
    SceneView v;
    v.eye = {0, 1.7f, 0};
    v.view = viewMatrix({0, 1.7f, 0}, Quat{});
    v.projection = glm::perspective(glm::radians(60.0f), aspect, 0.3f, 1000.0f);
    return v;
}

ShadowFit fitShadow(const SceneView& view, glm::vec3 towardsSun, float distance, int resolution) {
    // The corners of the view's frustum cut off `distance` away from the eye.
    const glm::mat4 toWorld = glm::inverse(view.projection * view.view);
    std::array<glm::vec3, 8> corners;
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 ndc{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f};
        const glm::vec4 n = toWorld * glm::vec4(ndc, -1, 1), f = toWorld * glm::vec4(ndc, 1, 1);
        const glm::vec3 nearCorner = glm::vec3(n) / n.w, farCorner = glm::vec3(f) / f.w;
        const float nearDepth = -(view.view * glm::vec4(nearCorner, 1)).z,
                    farDepth = -(view.view * glm::vec4(farCorner, 1)).z;
        const float t = std::clamp((distance - nearDepth) / std::max(farDepth - nearDepth, 1e-3f),
                                   0.0f, 1.0f);
        corners[static_cast<std::size_t>(i)] = nearCorner;
        corners[static_cast<std::size_t>(i + 4)] = nearCorner + (farCorner - nearCorner) * t;
    }
    // What of it lies between the ground and the roofs: the corners inside that slab and where
    // the frustum's edges cross its faces.
    std::vector<glm::vec3> points;
    auto inSlab = [](glm::vec3 p) { return p.y >= kGroundDepth - 1 && p.y <= kRoofs; };
    for (const glm::vec3& c : corners)
        if (inSlab(c)) points.push_back(c);
    constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}, {4, 5}, {6, 7},
                                   {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : kEdges) {
        const glm::vec3 a = corners[static_cast<std::size_t>(e[0])],
                        b = corners[static_cast<std::size_t>(e[1])];
        for (const float y : {kGroundDepth - 1, kRoofs}) {
            if ((a.y - y) * (b.y - y) >= 0 || a.y == b.y) continue;
            points.push_back(a + (b - a) * ((y - a.y) / (b.y - a.y)));
        }
    }
    if (points.empty()) points.assign(corners.begin(), corners.end());

    // Seen along the sun's rays, on axes that turn with the sun only.
    const glm::vec3 sun = glm::normalize(towardsSun);
    const glm::vec3 up = std::fabs(sun.y) > 0.99f ? glm::vec3{0, 0, 1} : glm::vec3{0, 1, 0};
    ShadowFit fit;
    fit.view = glm::lookAt(glm::vec3(0), -sun, up);
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const glm::vec3& p : points) {
        const glm::vec3 q = glm::vec3(fit.view * glm::vec4(p, 1));
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    // The box keeps its place until the view has moved a step: its corner on the grid of steps
    // (then on the texel grid, so that edges hold still when it moves), with room for a step and
    // a texel beyond what the view sees, and its depth range in steps too. The map of what stands
    // still is drawn again only when the box moves.
    const float texels = static_cast<float>(resolution);
    glm::vec2 size;
    glm::vec2 corner;
    for (int i = 0; i < 2; ++i) {
        size[i] = (std::ceil((hi[i] - lo[i]) / kShadowStep) + 2) * kShadowStep;
        fit.texel[i] = size[i] / texels;
        corner[i] = std::floor(std::floor(lo[i] / kShadowStep) * kShadowStep / fit.texel[i]) *
                    fit.texel[i];
    }
    // The sun's view looks down its -z: the nearest point is the highest z.
    const float nearest = std::floor((-hi.z - kCasterReach) / kShadowStep) * kShadowStep,
                farthest = std::ceil((-lo.z + 1) / kShadowStep) * kShadowStep;
    const glm::mat4 projection =
        glm::ortho(corner.x, corner.x + size.x, corner.y, corner.y + size.y, nearest, farthest);
    fit.viewProjection = projection * fit.view;
    return fit;
}

// --- Drawing ---

SceneLight SceneLight::of(const Lighting& l, double seconds) {
    auto rgb = [](Color c) { return glm::vec3{c.r, c.g, c.b}; };
    SceneLight s;
    s.towardsSun = toGlm(l.towardsSun());
    s.sun = rgb(l.sunColor);
    // The fill comes from the sky opposite the sun, a little above the horizon.
    const glm::vec3 away{-s.towardsSun.x, 0, -s.towardsSun.z};
    s.fillDirection = glm::normalize(
        (glm::length(away) > 1e-3f ? glm::normalize(away) : glm::vec3{0, 0, -1}) +
        glm::vec3{0, 0.3f, 0});
    s.skyAmbient = rgb(l.skyAmbient);
    s.fill = s.skyAmbient * kFillShare;
    s.groundAmbient = rgb(l.groundAmbient);
    s.zenith = rgb(l.zenith);
    s.horizon = rgb(l.horizon);
    s.sunDisc = rgb(l.sunDisc);
    s.clouds = rgb(l.clouds);
    s.hills = rgb(l.hills);
    s.cloudCover = l.cloudCover;
    s.hazeDensity = 1 / std::max(l.hazeDistance, 1.0f);
    s.windowLights = l.windowLights;
    s.lightsOn = l.lightsOn;
    // Wrapped to the clouds' pattern, so that the drift stays exact however long the game runs.
    constexpr double kCloudTile = 3000;
    s.cloudDrift = {static_cast<float>(std::fmod(l.wind.x * seconds, kCloudTile)),
                    static_cast<float>(std::fmod(l.wind.z * seconds, kCloudTile))};
    return s;
}

SceneRenderer::SceneRenderer(bool shadows) : shadows_(shadows) {
    static_assert(std::size(kLookDefines) == kLooks && std::size(kLookNames) == kLooks);
    ready_ = true;
    for (int l = 0; l < kLooks; ++l) {
        Program& p = programs_[l];
        // Soft shapes lie over the ground and take no light: never shadowed.
        const bool shadowed = shadows_ && l != Soft && l != Glowing;
        const std::string defines =
            std::string(shadowed ? "#define SHADOWS\n" : "") + kLookDefines[l];
        p.id = linkProgram(kMeshVertex, kMeshFragment, defines, kLookNames[l]);
        ready_ = ready_ && p.id;
        if (!p.id) continue;
        p.viewProjection = glGetUniformLocation(p.id, "uViewProjection");
        p.eye = glGetUniformLocation(p.id, "uEye");
        p.hazeDensity = glGetUniformLocation(p.id, "uHazeDensity");
        p.shadowMatrix = glGetUniformLocation(p.id, "uShadowMatrix");
        p.shadowNormal = glGetUniformLocation(p.id, "uShadowNormal");
        p.shadowFade = glGetUniformLocation(p.id, "uShadowFade");
        p.facadeKind = glGetUniformLocation(p.id, "uFacadeKind");
        glUseProgram(p.id);
        glUniform1i(glGetUniformLocation(p.id, "uShadowMap"), 1);
    }
    skyProgram_ = linkProgram(kSkyVertex, kSkyFragment, "", "sky");
    if (shadows_) depthProgram_ = linkProgram(kDepthVertex, kDepthFragment, "", "shadow map");
    ready_ = ready_ && skyProgram_ && (depthProgram_ || !shadows_);
    if (skyProgram_) {
        glUseProgram(skyProgram_);
        glUniform1i(glGetUniformLocation(skyProgram_, "uCloudNoise"), 2);
    }
    glUseProgram(0);
    glGenVertexArrays(1, &skyVao_);
    glGenBuffers(1, &instanceVbo_);

    // The clouds' noise, tiling.
    constexpr int kNoiseSize = 256;
    const std::vector<std::uint8_t> noise = cloudNoise(kNoiseSize);
    glActiveTexture(GL_TEXTURE2);
    glGenTextures(1, &cloudTexture_);
    glBindTexture(GL_TEXTURE_2D, cloudTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kNoiseSize, kNoiseSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 noise.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

    // The sun's shadow maps: depths, the one drawn each frame compared and blended by the
    // texture unit. 16 bits hold a depth to a few millimetres over the map's few hundred metres.
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glActiveTexture(GL_TEXTURE1);
    for (ShadowMap* map : {&shadowMap_, &stillMap_}) {
        if (!shadows_) break;
        glGenTextures(1, &map->texture);
        glBindTexture(GL_TEXTURE_2D, map->texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowTexels, kShadowTexels, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &map->framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, map->framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map->texture,
                               0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log().error("renderer: the shadow map cannot be drawn into; the sun casts no shadows");
            glDeleteFramebuffers(1, &map->framebuffer);
            map->framebuffer = 0;
        }
    }
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));

    for (int b = 0; b < kBatches; ++b) {
        const MeshData shape = meshOf(b, kCoarseSphere, kCoarseCylinder);
        Mesh& m = meshes_[b];
        m.indices = static_cast<int>(shape.indices.size());
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(shape.vertices.size() * sizeof(MeshData::Vertex)),
                     shape.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(shape.indices.size() * sizeof(unsigned short)),
                     shape.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshData::Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshData::Vertex),
                              reinterpret_cast<const void*>(offsetof(MeshData::Vertex, normal)));
        for (GLuint a = 2; a <= 7; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }
    glBindVertexArray(0);
}

SceneRenderer::~SceneRenderer() {
    for (Mesh& m : meshes_) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
    }
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteVertexArrays(1, &skyVao_);
    glDeleteTextures(1, &cloudTexture_);
    for (const ShadowMap& map : {shadowMap_, stillMap_}) {
        glDeleteTextures(1, &map.texture);
        glDeleteFramebuffers(1, &map.framebuffer);
    }
    for (const Program& p : programs_) glDeleteProgram(p.id);
    glDeleteProgram(skyProgram_);
    glDeleteProgram(depthProgram_);
}

void SceneRenderer::setLight(const Program& p, const SceneLight& light) {
    setVec3(p.id, "uSunDirection", light.towardsSun);
    setVec3(p.id, "uSunLight", light.sun);
    setVec3(p.id, "uFillDirection", light.fillDirection);
    setVec3(p.id, "uFillLight", light.fill);
    setVec3(p.id, "uSkyAmbient", light.skyAmbient);
    setVec3(p.id, "uGroundAmbient", light.groundAmbient);
    setVec3(p.id, "uHaze", light.horizon);
    glUniform1f(glGetUniformLocation(p.id, "uWindowLights"), light.windowLights);
}

void SceneRenderer::draw(const std::vector<DrawItem>& items, const SceneView& view,
                         const SceneLight& light, bool shadows) {
    if (!ready_) return;
    const glm::mat4 viewProjection = view.projection * view.view;
    shadows = shadows && shadows_ && view.sky && shadowMap_.framebuffer && stillMap_.framebuffer;
    const float hazeDensity = view.sky ? light.hazeDensity : 0.0f;
    const float hazeHides = kHazeHides / std::max(light.hazeDensity, 1e-6f);

    // Instances grouped as (see-through, batch): the solid ones first, then over them shadows
    // and the see-through ones.
    const DrawItem ground{Shape::Plane,
                          {view.eye.x, kGroundDepth, view.eye.z},
                          {},
                          {2 * view.groundExtent, 1, 2 * view.groundExtent},
                          kGround};
    constexpr int kGroups = 2 * kBatches;
    auto seeThrough = [](const DrawItem& d) {
        return d.shape == Shape::Shadow || d.shape == Shape::Glow || d.color.a < 0.999f;
    };
    auto groupOf = [&](const Entry& e) {
        return static_cast<std::size_t>(e.batch + (seeThrough(*e.item) ? kBatches : 0));
    };
    // The halos of glowing shapes while the lights are on: a glow turned to the eye, a little
    // towards it so that the shape does not cut it.
    halos_.clear();
    if (light.lightsOn)
        for (const DrawItem& d : items) {
            if (d.glow <= 0) continue;
            const glm::vec3 p = toGlm(d.position);
            const glm::vec3 toEye = view.eye - p;
            const float distance = glm::length(toEye);
            if (distance < 1e-3f) continue;
            const glm::vec3 y = toEye / distance;
            const glm::vec3 x = glm::normalize(
                std::fabs(y.y) > 0.99f ? glm::cross(glm::vec3{1, 0, 0}, y)
                                       : glm::cross(glm::vec3{0, 1, 0}, y));
            const glm::quat q = glm::quat_cast(glm::mat3(x, y, glm::cross(x, y)));
            const glm::vec3 at = p + y * std::min(d.glow, 0.5f * distance);
            halos_.push_back({Shape::Glow,
                              {at.x, at.y, at.z},
                              {q.x, q.y, q.z, q.w},
                              {2 * d.glow, 1, 2 * d.glow},
                              {d.color.r, d.color.g, d.color.b, kHaloAlpha}});
        }
    // The view's six clipping planes, to leave out what lies wholly outside the picture (and,
    // under haze, what lies so far away that the haze hides it).
    auto planesOf = [](const glm::mat4& m) {
        std::array<glm::vec4, 6> planes;
        for (int i = 0; i < 3; ++i) {
            planes[2 * i] = glm::row(m, 3) + glm::row(m, i);
            planes[2 * i + 1] = glm::row(m, 3) - glm::row(m, i);
        }
        for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
        return planes;
    };
    auto inside = [](const std::array<glm::vec4, 6>& planes, glm::vec3 c, float radius) {
        return std::all_of(planes.begin(), planes.end(), [&](const glm::vec4& p) {
            return glm::dot(glm::vec3(p), c) + p.w >= -radius;
        });
    };
    const std::array<glm::vec4, 6> planes = planesOf(viewProjection);
    // And what would cover less than about a pixel: far-off people and props cost the rasteriser
    // their triangles' set-up whether a pixel shows them or not. Balls and poles a few pixels
    // across look the same with fewer triangles.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float pixelsPerUnit = view.projection[1][1] * 0.5f * static_cast<float>(viewport[3]);
    const glm::vec4 clipW = glm::row(viewProjection, 3);
    solid_.clear();
    seeThrough_.clear();
    auto consider = [&](const DrawItem& d) {
        if (d.shape == Shape::Glow && !light.lightsOn) return;
        const glm::vec3 c = toGlm(d.position);
        const float radius = 0.5f * glm::length(toGlm(d.scale));
        const glm::vec3 toEye = c - view.eye;
        const float distance = glm::dot(toEye, toEye);
        if (view.sky && distance > (hazeHides + radius) * (hazeHides + radius)) return;
        if (!inside(planes, c, radius)) return;
        // Its radius on screen; one reaching about the eye counts as large.
        const float w = glm::dot(glm::vec3(clipW), c) + clipW.w;
        const float pixels = w > radius ? radius * pixelsPerUnit / w : kCoarsePixels;
        if (pixels < kSmallestPixels) return;
        int batch = static_cast<int>(d.shape);
        if (pixels < kCoarsePixels && d.shape == Shape::Sphere) batch = kCoarseSphere;
        if (pixels < kCoarsePixels && d.shape == Shape::Cylinder) batch = kCoarseCylinder;
        (seeThrough(d) && d.shape != Shape::Shadow ? seeThrough_ : solid_)
            .push_back({distance, &d, batch});
    };
    for (const DrawItem& d : items) consider(d);
    for (const DrawItem& d : halos_) consider(d);
    // Solid shapes near to far, so that the rasteriser skips shading what they hide; see-through
    // ones far to near, to blend over what lies behind. A still view keeps its order, so the sort
    // mostly only checks it.
    auto nearFirst = [](const Entry& a, const Entry& b) { return a.distance < b.distance; };
    auto farFirst = [](const Entry& a, const Entry& b) { return a.distance > b.distance; };
    if (!std::is_sorted(solid_.begin(), solid_.end(), nearFirst))
        std::sort(solid_.begin(), solid_.end(), nearFirst);
    if (!std::is_sorted(seeThrough_.begin(), seeThrough_.end(), farFirst))
        std::sort(seeThrough_.begin(), seeThrough_.end(), farFirst);
    // Last of the planes: hidden where roads already lie.
    solid_.push_back({0, &ground, static_cast<int>(Shape::Plane)});

    auto instanceOf = [](const DrawItem& d) {
        const glm::quat q(d.rotation.w, d.rotation.x, d.rotation.y, d.rotation.z);
        glm::vec3 scale = toGlm(d.scale);
        for (int i = 0; i < 3; ++i)
            if (std::fabs(scale[i]) < kThinnest) scale[i] = std::copysign(kThinnest, scale[i]);
        const glm::mat4 model =
            glm::scale(glm::translate(glm::mat4(1), toGlm(d.position)) * glm::mat4_cast(q), scale);
        return Instance{model, {d.color.r, d.color.g, d.color.b, d.color.a}, d.lit ? 1.0f : 0.0f};
    };
    std::array<std::size_t, kGroups + 1> start{};
    for (const Entry& e : solid_) ++start[groupOf(e) + 1];
    for (const Entry& e : seeThrough_) ++start[groupOf(e) + 1];
    for (std::size_t g = 0; g < kGroups; ++g) start[g + 1] += start[g];
    instances_.resize(start[kGroups]);
    std::array<std::size_t, kGroups> fill{};
    std::copy(start.begin(), start.end() - 1, fill.begin());
    auto put = [&](const Entry& e) { instances_[fill[groupOf(e)]++] = instanceOf(*e.item); };
    for (const Entry& e : solid_) put(e);
    for (const Entry& e : seeThrough_) put(e);
    // The entries point at this picture's items (the ground among them): none outlives it.
    solid_.clear();
    seeThrough_.clear();

    // The shadow casters: solid shapes with a body, in or towards the sun from the map's box;
    // round ones on their coarse meshes. Those that have stood where they are for a while (the
    // buildings, trees and props, a car waiting at the lights) are drawn into a map of their
    // own, kept while the box and they stay as they are; each frame's map starts as a copy of
    // it, and only what moves is drawn over it. Their instances follow the picture's: the moving
    // ones, then, when the map of the still ones is drawn again, those.
    ShadowFit fit;
    std::array<std::size_t, kBatches + 1> movingStart{}, stillStart{};
    bool redrawStill = false;
    std::uint64_t stillSignature = 0;
    if (shadows) {
        fit = fitShadow(view, light.towardsSun, kShadowDistance, kShadowTexels);
        const std::array<glm::vec4, 6> box = planesOf(fit.viewProjection);
        const float smallest = kSmallestCaster * std::min(fit.texel.x, fit.texel.y);
        for (std::vector<Instance>& c : casters_) c.clear();
        std::swap(framesAt_, framesAtBefore_);
        framesAt_.clear();
        for (const DrawItem& d : items) {
            if (flat(d.shape) || d.color.a < 0.999f || !d.castsShadow) continue;
            const float radius = 0.5f * glm::length(toGlm(d.scale));
            if (radius < smallest || !inside(box, toGlm(d.position), radius)) continue;
            const glm::mat3 turn = glm::mat3_cast(
                glm::quat(d.rotation.w, d.rotation.x, d.rotation.y, d.rotation.z));
            const float height = std::fabs(turn[0].y * d.scale.x) +
                                 std::fabs(turn[1].y * d.scale.y) +
                                 std::fabs(turn[2].y * d.scale.z);
            if (height < kLowestCaster) continue;
            const auto batch = static_cast<std::size_t>(
                d.shape == Shape::Sphere     ? kCoarseSphere
                : d.shape == Shape::Cylinder ? kCoarseCylinder
                                             : static_cast<int>(d.shape));
            const std::uint64_t place = placeOf(d);
            const auto before = framesAtBefore_.find(place);
            const int frames =
                before == framesAtBefore_.end() ? 1 : std::min(before->second + 1, kStillFrames);
            framesAt_[place] = frames;
            if (frames < kStillFrames) {
                casters_[batch].push_back(instanceOf(d));
                continue;
            }
            stillCasters_[batch].push_back(&d);
            stillSignature = mixed(stillSignature ^ place);
        }
        redrawStill = stillSignature != stillSignature_ || fit.viewProjection != stillFit_;
        movingStart[0] = instances_.size();
        for (std::size_t b = 0; b < kBatches; ++b) {
            instances_.insert(instances_.end(), casters_[b].begin(), casters_[b].end());
            movingStart[b + 1] = instances_.size();
        }
        stillStart[0] = instances_.size();
        for (std::size_t b = 0; b < kBatches; ++b) {
            if (redrawStill)
                for (const DrawItem* d : stillCasters_[b]) instances_.push_back(instanceOf(*d));
            stillStart[b + 1] = instances_.size();
            stillCasters_[b].clear();  // they point at this picture's items: none outlives it
        }
    }

    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const std::size_t bytes = instances_.size() * sizeof(Instance);
    if (bytes > instanceCapacity_) instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    // A fresh store each frame, so that the driver never waits for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glCullFace(GL_BACK);
    // A view that mirrors the world's axes (as a camera's does: the world's are left-handed,
    // OpenGL's right-handed) mirrors the winding, so that outside faces arrive clockwise.
    auto outsideWinding = [](const glm::mat4& v) {
        return glm::determinant(glm::mat3(v)) < 0 ? GL_CW : GL_CCW;
    };

    if (shadows) {
        // Only the faces turned from the sun go into the map: the lit faces then never shadow
        // themselves, and the shadow starts where the shape meets the ground.
        GLint framebuffer = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glViewport(0, 0, kShadowTexels, kShadowTexels);
        glFrontFace(outsideWinding(fit.view));
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2);
        glUseProgram(depthProgram_);
        glUniformMatrix4fv(glGetUniformLocation(depthProgram_, "uViewProjection"), 1, GL_FALSE,
                           glm::value_ptr(fit.viewProjection));
        auto drawCasters = [&](const std::array<std::size_t, kBatches + 1>& at) {
            for (std::size_t b = 0; b < kBatches; ++b)
                drawBatch(depthProgram_, static_cast<int>(b), at[b], at[b + 1] - at[b]);
        };
        if (redrawStill) {
            glBindFramebuffer(GL_FRAMEBUFFER, stillMap_.framebuffer);
            glClear(GL_DEPTH_BUFFER_BIT);
            drawCasters(stillStart);
            stillFit_ = fit.viewProjection;
            stillSignature_ = stillSignature;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, stillMap_.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowMap_.framebuffer);
        glBlitFramebuffer(0, 0, kShadowTexels, kShadowTexels, 0, 0, kShadowTexels, kShadowTexels,
                          GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowMap_.framebuffer);
        drawCasters(movingStart);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glCullFace(GL_BACK);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap_.texture);
    glActiveTexture(GL_TEXTURE0);

    // The programs of this picture: its light, its eye and, with shadows, the map's fit; a
    // picture without them, drawn by programs made for them, has them faded out from the eye on.
    const Program* const looks = programs_;
    const glm::mat4 toMap =
        glm::translate(glm::mat4(1), glm::vec3(0.5f)) * glm::scale(glm::mat4(1), glm::vec3(0.5f)) *
        fit.viewProjection;
    const glm::mat3 normalToMap =
        glm::mat3(toMap) * (kNormalOffsetTexels * std::max(fit.texel.x, fit.texel.y));
    for (int l = 0; l < kLooks; ++l) {
        const Program& p = looks[l];
        glUseProgram(p.id);
        setLight(p, light);
        glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
        glUniform3fv(p.eye, 1, glm::value_ptr(view.eye));
        glUniform1f(p.hazeDensity, hazeDensity);
        if (!shadows_) continue;
        glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, glm::value_ptr(toMap));
        glUniformMatrix3fv(p.shadowNormal, 1, GL_FALSE, glm::value_ptr(normalToMap));
        if (shadows)
            glUniform2f(p.shadowFade, kShadowFadeStart * kShadowDistance,
                        1 / ((1 - kShadowFadeStart) * kShadowDistance));
        else
            glUniform2f(p.shadowFade, -1, 1e6f);
    }

    glFrontFace(outsideWinding(view.view));
    auto batch = [&](int g) {
        const int b = g % kBatches;
        const Shape shape = b == kCoarseSphere     ? Shape::Sphere
                            : b == kCoarseCylinder ? Shape::Cylinder
                                                   : static_cast<Shape>(b);
        // Flat shapes are seen from both sides; closed ones only from outside.
        if (flat(shape))
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        const Program& p = looks[lookOf(shape)];
        if (p.facadeKind >= 0) {
            glUseProgram(p.id);
            glUniform1f(p.facadeKind, shape == Shape::School ? 1.0f
                                      : shape == Shape::Shop ? 2.0f
                                                             : 0.0f);
        }
        drawBatch(p.id, b, start[static_cast<std::size_t>(g)],
                  start[static_cast<std::size_t>(g) + 1] - start[static_cast<std::size_t>(g)]);
    };
    // The software rasteriser skips shading what lies behind pixels already drawn: the shapes
    // that hide the most go first, the ground last.
    constexpr auto of = [](Shape shape) { return static_cast<int>(shape); };
    constexpr int kSolidOrder[] = {of(Shape::Building), of(Shape::School),   of(Shape::Shop),
                                   of(Shape::Box),      of(Shape::Wedge),
                                   of(Shape::Cylinder), kCoarseCylinder,     of(Shape::Sphere),
                                   kCoarseSphere,       of(Shape::Crossing), of(Shape::Plane)};
    for (const int b : kSolidOrder) batch(b);
    drawSky(view, viewProjection, light);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // Shadows lie on the ground and the roads just under them: pulled a little towards the eye.
    constexpr int kShadows = kBatches + of(Shape::Shadow), kGlows = kBatches + of(Shape::Glow);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -4);
    batch(kShadows);
    glDisable(GL_POLYGON_OFFSET_FILL);
    for (int g = kBatches; g < kGroups; ++g)
        if (g != kShadows && g != kGlows) batch(g);
    // Light adds to what it falls on.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    batch(kGlows);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
}

void SceneRenderer::drawSky(const SceneView& view, const glm::mat4& viewProjection,
                            const SceneLight& light) {
    if (!view.sky) return;
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram_);
    glUniformMatrix4fv(glGetUniformLocation(skyProgram_, "uInverseViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(glm::inverse(viewProjection)));
    setVec3(skyProgram_, "uEye", view.eye);
    setVec3(skyProgram_, "uSunDirection", light.towardsSun);
    setVec3(skyProgram_, "uZenith", light.zenith);
    setVec3(skyProgram_, "uHaze", light.horizon);
    setVec3(skyProgram_, "uSunDisc", light.sunDisc);
    setVec3(skyProgram_, "uClouds", light.clouds);
    setVec3(skyProgram_, "uHills", light.hills);
    glUniform1f(glGetUniformLocation(skyProgram_, "uCloudCover"), light.cloudCover);
    glUniform2fv(glGetUniformLocation(skyProgram_, "uCloudDrift"), 1,
                 glm::value_ptr(light.cloudDrift));
    glUniform1f(glGetUniformLocation(skyProgram_, "uWindowLights"), light.windowLights);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, cloudTexture_);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthFunc(GL_LESS);
}

void SceneRenderer::drawBatch(unsigned program, int batch, std::size_t first, std::size_t count) {
    if (count == 0) return;
    glUseProgram(program);
    const Mesh& m = meshes_[batch];
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const std::size_t base = first * sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<const void*>(base + c * sizeof(glm::vec4)));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<const void*>(base + offsetof(Instance, color)));
    glVertexAttribPointer(7, 1, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<const void*>(base + offsetof(Instance, lit)));
    glDrawElementsInstanced(GL_TRIANGLES, m.indices, GL_UNSIGNED_SHORT, nullptr,
                            static_cast<GLsizei>(count));
}

}  // namespace engine
