// Index of this file
// [SECTION] The look of the world
// [SECTION] Shaders
// [SECTION] Shader programs
// [SECTION] The unit shapes
// [SECTION] Views
// [SECTION] Drawing

#include "platform/render/gl/SceneRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <iterator>
#include <string>

#include "platform/render/gl/Gl.h"

namespace engine {

namespace {

// --- The look of the world ---

// One sun, a blue sky fading to a pale haze at the horizon, grass. Besides the sun, the sky lights
// what faces up and the ground bounces a warmer, dimmer light onto what faces down; a faint fill
// from the sky away from the sun keeps the shaded sides of a box apart.
const glm::vec3 kZenith{0.30f, 0.52f, 0.85f};
const glm::vec3 kHaze{0.78f, 0.85f, 0.93f};
const glm::vec3 kSunDirection = glm::normalize(glm::vec3{0.45f, 0.8f, 0.35f});
const glm::vec3 kSunLight{0.62f, 0.58f, 0.50f};
const glm::vec3 kFillDirection = glm::normalize(glm::vec3{0.15f, 0.3f, -1.0f});
const glm::vec3 kFillLight{0.12f, 0.13f, 0.15f};
const glm::vec3 kSkyAmbient{0.48f, 0.51f, 0.56f};
const glm::vec3 kGroundAmbient{0.32f, 0.30f, 0.27f};
const Color kGround{0.40f, 0.56f, 0.32f, 1};
constexpr float kGroundDepth = -0.03f;      // just under the scenes' own ground at y = 0
constexpr float kHazeDensity = 1.0f / 260;  // haze covers ~60 % of a colour at 250 m
constexpr float kHazeHides = 700;           // metres: the haze leaves under 0.1 % there
constexpr float kMapHeight = 500;           // of the top-down map's eye above its centre
constexpr float kThinnest = 1e-4f;          // a shape's least extent: its normals stay defined
constexpr float kSmallestPixels = 0.7f;     // radius on screen of the smallest shape drawn
constexpr float kCoarsePixels = 16;         // and of the largest drawn with fewer triangles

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
#endif
    gl_Position = uViewProjection * world;
}
)";

// One source for every look; defines pick the normals and the pattern ("FACADE", "STRIPES",
// "SOFT"), so that a plain shape pays for none of them: the software rasteriser runs both sides
// of a branch, and interpolates every value handed on.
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
out vec4 oColor;

#ifdef FACADE
// A ground floor 4 m high of shop fronts in bays of 8 m, each a wide window in a light frame with
// a door at one side, under a fascia; above it storeys of 3 m with a window of 1.4 x 1.6 m every
// 3 m, whole windows only. The glass is dark blue-grey, its upper part catching a little sky.
// Far away, where a window is a pixel or two, the wall and its windows blend to their mean.
vec3 facade(vec3 wall) {
    vec3 face = abs(cross(dFdx(vLocal), dFdy(vLocal)));  // along the face's axis
    if (face.y > max(face.x, face.z)) return wall * 0.82;
    bool alongZ = face.x > face.z;
    float u = alongZ ? vLocal.z : vLocal.x;
    float halfWidth = 0.5 * (alongZ ? vSize.z : vSize.x);
    float h = vLocal.y + 0.5 * vSize.y;
    vec3 glass = vec3(0.17, 0.21, 0.27);
    vec3 frame = wall * 0.6 + vec3(0.35);
    vec3 c = wall;
    if (h < 4.0) {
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
            }
        }
    } else {
        float storey = mod(h - 4.0, 3.0);
        float centre = floor(u / 3.0 + 0.5) * 3.0;
        float across = abs(u - centre);
        bool whole = abs(centre) + 0.9 < halfWidth && h < vSize.y - 0.9;
        if (whole && across < 0.78 && storey > 0.72 && storey < 2.48) {
            bool pane = across < 0.7 && storey > 0.8 && storey < 2.4;
            c = pane ? glass + uSkyAmbient * (0.1 * (storey - 0.8)) : frame;
        }
    }
    float pixel = max(fwidth(u), fwidth(h));
    return mix(c, mix(wall, glass, 0.3), smoothstep(0.3, 0.9, pixel));
}
#endif

void main() {
    vec4 base = vColor;
#ifdef FACADE
    base.rgb = facade(base.rgb);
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
    float alpha = base.a * (1.0 - smoothstep(0.25, 1.0, length(unit)));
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
    vec3 light = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5)
               + uSunLight * max(dot(n, uSunDirection), 0.0)
               + uFillLight * max(dot(n, uFillDirection), 0.0)
               + uSkyAmbient * (0.16 * rim * rim * rim);
    vec3 rgb = mix(base.rgb, base.rgb * light, vLit);
    oColor = vec4(mix(rgb, uHaze, haze), base.a);
#endif
}
)";

enum Look { Plain, Smooth, Facade, Stripes, Soft };
const char* const kLookDefines[] = {"", "#define SMOOTH\n", "#define PATTERN\n#define FACADE\n",
                                    "#define PATTERN\n#define STRIPES\n",
                                    "#define PATTERN\n#define SOFT\n"};
const char* const kLookNames[] = {"mesh", "smooth mesh", "facade", "stripes", "shadow"};

Look lookOf(Shape shape) {
    switch (shape) {
        case Shape::Building:
            return Facade;
        case Shape::Crossing:
            return Stripes;
        case Shape::Shadow:
            return Soft;
        case Shape::Sphere:
        case Shape::Cylinder:
            return Smooth;
        default:
            return Plain;
    }
}

// The sky: one triangle over the whole picture; each pixel's colour from its view direction.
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
out vec4 oColor;
void main() {
    vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    vec3 sky = mix(uHaze, uZenith, pow(clamp(dir.y, 0.0, 1.0), 0.55));
    float sun = max(dot(dir, uSunDirection), 0.0);
    sky += vec3(1.0, 0.95, 0.8) * (pow(sun, 800.0) + 0.25 * pow(sun, 12.0));
    oColor = vec4(sky, 1.0);
}
)";

// --- Shader programs ---

unsigned compile(GLenum kind, const char* defines, const char* source, const char* name) {
    const GLuint s = glCreateShader(kind);
    const char* parts[] = {kGlslHeader, defines, source};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::array<char, 2048> text{};
        glGetShaderInfoLog(s, static_cast<GLsizei>(text.size()), nullptr, text.data());
        log().error(std::string("renderer: the ") + name +
                    " shader does not compile: " + text.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

unsigned link(const char* vertex, const char* fragment, const char* defines, const char* name) {
    const GLuint vs = compile(GL_VERTEX_SHADER, defines, vertex, name);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, defines, fragment, name);
    if (!vs || !fs) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::array<char, 2048> text{};
        glGetProgramInfoLog(p, static_cast<GLsizei>(text.size()), nullptr, text.data());
        log().error(std::string("renderer: the ") + name + " shaders do not link: " + text.data());
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void setVec3(GLuint program, const char* name, glm::vec3 v) {
    glUniform3fv(glGetUniformLocation(program, name), 1, glm::value_ptr(v));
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
            break;
    }
    return planeMesh();
}

// --- Views ---

glm::vec3 toGlm(Vec3 v) { return {v.x, v.y, v.z}; }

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
    v.projection = glm::perspective(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)),
                                    aspect, nearPlane, farPlane);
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

// --- Drawing ---

SceneRenderer::SceneRenderer() {
    static_assert(std::size(kLookDefines) == kLooks && std::size(kLookNames) == kLooks);
    ready_ = true;
    for (int l = 0; l < kLooks; ++l) {
        Program& p = programs_[l];
        p.id = link(kMeshVertex, kMeshFragment, kLookDefines[l], kLookNames[l]);
        ready_ = ready_ && p.id;
        if (!p.id) continue;
        p.viewProjection = glGetUniformLocation(p.id, "uViewProjection");
        p.eye = glGetUniformLocation(p.id, "uEye");
        p.hazeDensity = glGetUniformLocation(p.id, "uHazeDensity");
        // The light never changes: set once for the program's life.
        glUseProgram(p.id);
        setVec3(p.id, "uSunDirection", kSunDirection);
        setVec3(p.id, "uSunLight", kSunLight);
        setVec3(p.id, "uFillDirection", kFillDirection);
        setVec3(p.id, "uFillLight", kFillLight);
        setVec3(p.id, "uSkyAmbient", kSkyAmbient);
        setVec3(p.id, "uGroundAmbient", kGroundAmbient);
        setVec3(p.id, "uHaze", kHaze);
    }
    glUseProgram(0);
    skyProgram_ = link(kSkyVertex, kSkyFragment, "", "sky");
    ready_ = ready_ && skyProgram_;
    glGenVertexArrays(1, &skyVao_);
    glGenBuffers(1, &instanceVbo_);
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
    for (const Program& p : programs_) glDeleteProgram(p.id);
    glDeleteProgram(skyProgram_);
}

void SceneRenderer::draw(const std::vector<DrawItem>& items, const SceneView& view) {
    if (!ready_) return;
    const glm::mat4 viewProjection = view.projection * view.view;

    // Instances grouped as (see-through, batch): the solid ones first, then over them shadows
    // and the see-through ones.
    const DrawItem ground{Shape::Plane,
                          {view.eye.x, kGroundDepth, view.eye.z},
                          {},
                          {2 * view.groundExtent, 1, 2 * view.groundExtent},
                          kGround};
    constexpr int kGroups = 2 * kBatches;
    auto seeThrough = [](const DrawItem& d) {
        return d.shape == Shape::Shadow || d.color.a < 0.999f;
    };
    auto groupOf = [&](const Entry& e) {
        return static_cast<std::size_t>(e.batch + (seeThrough(*e.item) ? kBatches : 0));
    };
    // The view's six clipping planes, to leave out what lies wholly outside the picture (and,
    // under haze, what lies so far away that the haze hides it).
    std::array<glm::vec4, 6> planes;
    for (int i = 0; i < 3; ++i) {
        planes[2 * i] = glm::row(viewProjection, 3) + glm::row(viewProjection, i);
        planes[2 * i + 1] = glm::row(viewProjection, 3) - glm::row(viewProjection, i);
    }
    for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
    // And what would cover less than about a pixel: far-off people and props cost the rasteriser
    // their triangles' set-up whether a pixel shows them or not. Balls and poles a few pixels
    // across look the same with fewer triangles.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float pixelsPerUnit = view.projection[1][1] * 0.5f * static_cast<float>(viewport[3]);
    const glm::vec4 clipW = glm::row(viewProjection, 3);
    solid_.clear();
    seeThrough_.clear();
    for (const DrawItem& d : items) {
        const glm::vec3 c = toGlm(d.position);
        const float radius = 0.5f * glm::length(toGlm(d.scale));
        const glm::vec3 toEye = c - view.eye;
        const float distance = glm::dot(toEye, toEye);
        if (view.sky && distance > (kHazeHides + radius) * (kHazeHides + radius)) continue;
        if (!std::all_of(planes.begin(), planes.end(), [&](const glm::vec4& p) {
                return glm::dot(glm::vec3(p), c) + p.w >= -radius;
            }))
            continue;
        // Its radius on screen; one reaching about the eye counts as large.
        const float w = glm::dot(glm::vec3(clipW), c) + clipW.w;
        const float pixels = w > radius ? radius * pixelsPerUnit / w : kCoarsePixels;
        if (pixels < kSmallestPixels) continue;
        int batch = static_cast<int>(d.shape);
        if (pixels < kCoarsePixels && d.shape == Shape::Sphere) batch = kCoarseSphere;
        if (pixels < kCoarsePixels && d.shape == Shape::Cylinder) batch = kCoarseCylinder;
        (seeThrough(d) && d.shape != Shape::Shadow ? seeThrough_ : solid_)
            .push_back({distance, &d, batch});
    }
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

    std::array<std::size_t, kGroups + 1> start{};
    for (const Entry& e : solid_) ++start[groupOf(e) + 1];
    for (const Entry& e : seeThrough_) ++start[groupOf(e) + 1];
    for (std::size_t g = 0; g < kGroups; ++g) start[g + 1] += start[g];
    instances_.resize(start[kGroups]);
    std::array<std::size_t, kGroups> fill{};
    std::copy(start.begin(), start.end() - 1, fill.begin());
    auto put = [&](const Entry& e) {
        const DrawItem& d = *e.item;
        const glm::quat q(d.rotation.w, d.rotation.x, d.rotation.y, d.rotation.z);
        glm::vec3 scale = toGlm(d.scale);
        for (int i = 0; i < 3; ++i)
            if (std::fabs(scale[i]) < kThinnest) scale[i] = std::copysign(kThinnest, scale[i]);
        const glm::mat4 model =
            glm::scale(glm::translate(glm::mat4(1), toGlm(d.position)) * glm::mat4_cast(q), scale);
        instances_[fill[groupOf(e)]++] = {
            model, {d.color.r, d.color.g, d.color.b, d.color.a}, d.lit ? 1.0f : 0.0f};
    };
    for (const Entry& e : solid_) put(e);
    for (const Entry& e : seeThrough_) put(e);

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
    // The view turns the world's left-handed axes into OpenGL's right-handed ones, which mirrors
    // the winding: outside faces arrive clockwise.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    auto batch = [&](int g) {
        drawBatch(g % kBatches, start[g], start[g + 1] - start[g], view, viewProjection);
    };
    // The software rasteriser skips shading what lies behind pixels already drawn: the shapes
    // that hide the most go first, the ground last.
    constexpr auto of = [](Shape shape) { return static_cast<int>(shape); };
    constexpr int kSolidOrder[] = {of(Shape::Building), of(Shape::Box),      of(Shape::Wedge),
                                   of(Shape::Cylinder), kCoarseCylinder,     of(Shape::Sphere),
                                   kCoarseSphere,       of(Shape::Crossing), of(Shape::Plane)};
    for (const int b : kSolidOrder) batch(b);
    drawSky(view, viewProjection);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // Shadows lie on the ground and the roads just under them: pulled a little towards the eye.
    constexpr int kShadows = kBatches + of(Shape::Shadow);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -4);
    batch(kShadows);
    glDisable(GL_POLYGON_OFFSET_FILL);
    for (int g = kBatches; g < kGroups; ++g)
        if (g != kShadows) batch(g);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
}

void SceneRenderer::drawSky(const SceneView& view, const glm::mat4& viewProjection) {
    if (!view.sky) return;
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram_);
    glUniformMatrix4fv(glGetUniformLocation(skyProgram_, "uInverseViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(glm::inverse(viewProjection)));
    setVec3(skyProgram_, "uEye", view.eye);
    setVec3(skyProgram_, "uSunDirection", kSunDirection);
    setVec3(skyProgram_, "uZenith", kZenith);
    setVec3(skyProgram_, "uHaze", kHaze);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthFunc(GL_LESS);
}

void SceneRenderer::drawBatch(int batch, std::size_t first, std::size_t count,
                              const SceneView& view, const glm::mat4& viewProjection) {
    if (count == 0) return;
    const Shape shape = batch == kCoarseSphere     ? Shape::Sphere
                        : batch == kCoarseCylinder ? Shape::Cylinder
                                                   : static_cast<Shape>(batch);
    const Program& p = programs_[lookOf(shape)];
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(p.eye, 1, glm::value_ptr(view.eye));
    glUniform1f(p.hazeDensity, view.sky ? kHazeDensity : 0.0f);
    // Flat shapes are seen from both sides; closed ones only from outside.
    if (shape == Shape::Plane || shape == Shape::Crossing || shape == Shape::Shadow)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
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
