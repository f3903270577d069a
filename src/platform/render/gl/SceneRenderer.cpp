#include "platform/render/gl/SceneRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>

#include "platform/render/gl/Gl.h"

namespace engine {

namespace {

// The look of the world: one sun, a blue sky fading to a pale haze at the horizon, grass.
const glm::vec3 kZenith{0.30f, 0.52f, 0.85f};
const glm::vec3 kHaze{0.78f, 0.85f, 0.93f};
const glm::vec3 kSunDirection = glm::normalize(glm::vec3{0.45f, 0.8f, 0.35f});
const glm::vec3 kSunLight{0.55f, 0.52f, 0.46f};
const glm::vec3 kSkyAmbient{0.52f, 0.55f, 0.60f};
const glm::vec3 kGroundAmbient{0.36f, 0.35f, 0.32f};
const Color kGround{0.40f, 0.56f, 0.32f, 1};
constexpr float kGroundDepth = -0.03f;      // just under the scenes' own ground at y = 0
constexpr float kHazeDensity = 1.0f / 260;  // haze covers ~60 % of a colour at 250 m
constexpr float kMapHeight = 500;
constexpr float kHazeHides = 700;  // metres: the haze leaves under 0.1 % of a colour there // of
                                   // the top-down map's eye above its centre

const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aModel0;
layout(location = 2) in vec4 aModel1;
layout(location = 3) in vec4 aModel2;
layout(location = 4) in vec4 aModel3;
layout(location = 5) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec4 vColor;
void main() {
    vec4 world = mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vColor = aColor;
    gl_Position = uViewProjection * world;
}
)";

// Flat shading without normals: each triangle's normal from the screen-space derivatives of
// its world position, turned towards the eye so that planes light the same from both sides.
const char* kMeshFragment = R"(
in vec3 vWorld;
in vec4 vColor;
uniform vec3 uEye;
uniform vec3 uSunDirection;
uniform vec3 uSunLight;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uHaze;
uniform float uHazeDensity;
out vec4 oColor;
void main() {
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    vec3 toEye = uEye - vWorld;
    if (dot(n, toEye) < 0.0) n = -n;
    vec3 light = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5)
               + uSunLight * max(dot(n, uSunDirection), 0.0);
    float d = length(toEye) * uHazeDensity;
    float haze = 1.0 - exp(-d * d);
    oColor = vec4(mix(vColor.rgb * light, uHaze, haze), vColor.a);
}
)";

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

unsigned compile(GLenum kind, const char* source, const char* name) {
    const GLuint s = glCreateShader(kind);
    const char* parts[] = {kGlslHeader, source};
    glShaderSource(s, 2, parts, nullptr);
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

unsigned link(const char* vertex, const char* fragment, const char* name) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex, name);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, name);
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

// The unit shapes as indexed triangles, wound counter-clockwise seen from outside. Corners are
// shared between faces: the shading takes each face's normal from its own triangle, so indexing
// costs nothing in looks and lets the software rasteriser shade each corner once.
struct MeshData {
    std::vector<glm::vec3> points;
    std::vector<unsigned short> indices;

    unsigned short add(glm::vec3 p) {
        points.push_back(p);
        return static_cast<unsigned short>(points.size() - 1);
    }
    void triangle(unsigned short a, unsigned short b, unsigned short c) {
        indices.insert(indices.end(), {a, b, c});
    }
    void quad(unsigned short a, unsigned short b, unsigned short c, unsigned short d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
};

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

MeshData sphereMesh() {
    constexpr int kSlices = 12, kStacks = 7;
    MeshData m;
    const unsigned short top = m.add({0, 0.5f, 0});
    for (int i = 1; i < kStacks; ++i)
        for (int j = 0; j < kSlices; ++j) {
            const float polar = kPi * static_cast<float>(i) / kStacks;
            const float azimuth = 2 * kPi * static_cast<float>(j) / kSlices;
            m.add(0.5f * glm::vec3{std::sin(polar) * std::cos(azimuth), std::cos(polar),
                                   std::sin(polar) * std::sin(azimuth)});
        }
    const unsigned short bottom = m.add({0, -0.5f, 0});
    auto ring = [](int i, int j) {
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

MeshData cylinderMesh() {
    constexpr int kSides = 14;
    MeshData m;
    for (int i = 0; i < kSides; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / kSides;
        m.add({0.5f * std::cos(a), -0.5f, 0.5f * std::sin(a)});
        m.add({0.5f * std::cos(a), 0.5f, 0.5f * std::sin(a)});
    }
    const unsigned short top = m.add({0, 0.5f, 0}), bottom = m.add({0, -0.5f, 0});
    for (int i = 0; i < kSides; ++i) {
        const auto b0 = static_cast<unsigned short>(2 * i),
                   t0 = static_cast<unsigned short>(2 * i + 1);
        const auto b1 = static_cast<unsigned short>(2 * ((i + 1) % kSides)),
                   t1 = static_cast<unsigned short>(b1 + 1);
        m.quad(b0, t0, t1, b1);
        m.triangle(top, t1, t0);
        m.triangle(bottom, b0, b1);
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

void setVec3(GLuint program, const char* name, glm::vec3 v) {
    glUniform3fv(glGetUniformLocation(program, name), 1, glm::value_ptr(v));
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

SceneRenderer::SceneRenderer() {
    meshProgram_ = link(kMeshVertex, kMeshFragment, "mesh");
    skyProgram_ = link(kSkyVertex, kSkyFragment, "sky");
    ready_ = meshProgram_ && skyProgram_;
    glGenVertexArrays(1, &skyVao_);
    glGenBuffers(1, &instanceVbo_);
    const MeshData shapes[kShapeCount] = {boxMesh(), sphereMesh(), cylinderMesh(), planeMesh()};
    for (int s = 0; s < kShapeCount; ++s) {
        Mesh& m = meshes_[s];
        m.indices = static_cast<int>(shapes[s].indices.size());
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(shapes[s].points.size() * sizeof(glm::vec3)),
                     shapes[s].points.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(shapes[s].indices.size() * sizeof(unsigned short)),
                     shapes[s].indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
        for (GLuint a = 1; a <= 5; ++a) {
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
    glDeleteProgram(meshProgram_);
    glDeleteProgram(skyProgram_);
}

void SceneRenderer::draw(const std::vector<DrawItem>& items, const SceneView& view) {
    if (!ready_) return;
    const glm::mat4 viewProjection = view.projection * view.view;

    // Instances grouped as (see-through, shape); the see-through ones far to near.
    const DrawItem ground{Shape::Plane,
                          {view.eye.x, kGroundDepth, view.eye.z},
                          {},
                          {2 * view.groundExtent, 1, 2 * view.groundExtent},
                          kGround};
    constexpr std::size_t kGroups = 2 * kShapeCount;
    auto groupOf = [](const DrawItem& d) {
        return static_cast<std::size_t>(d.shape) + (d.color.a < 0.999f ? kShapeCount : 0);
    };
    // The view's six clipping planes, to leave out what lies wholly outside the picture (and,
    // under haze, what lies so far away that the haze hides it).
    std::array<glm::vec4, 6> planes;
    for (int i = 0; i < 3; ++i) {
        planes[2 * i] = glm::row(viewProjection, 3) + glm::row(viewProjection, i);
        planes[2 * i + 1] = glm::row(viewProjection, 3) - glm::row(viewProjection, i);
    }
    for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
    auto visible = [&](const DrawItem& d) {
        const glm::vec3 c = toGlm(d.position);
        const float radius = 0.5f * glm::length(toGlm(d.scale));
        if (view.sky && glm::distance(c, view.eye) - radius > kHazeHides) return false;
        return std::all_of(planes.begin(), planes.end(), [&](const glm::vec4& p) {
            return glm::dot(glm::vec3(p), c) + p.w >= -radius;
        });
    };
    visible_.clear();
    visible_.push_back(&ground);
    for (const DrawItem& d : items)
        if (visible(d)) visible_.push_back(&d);
    std::array<std::size_t, kGroups + 1> start{};
    for (const DrawItem* d : visible_) ++start[groupOf(*d) + 1];
    for (std::size_t g = 0; g < kGroups; ++g) start[g + 1] += start[g];
    instances_.resize(start[kGroups]);
    std::array<std::size_t, kGroups> fill{};
    std::copy(start.begin(), start.end() - 1, fill.begin());
    auto put = [&](const DrawItem& d) {
        const glm::quat q(d.rotation.w, d.rotation.x, d.rotation.y, d.rotation.z);
        const glm::mat4 model = glm::scale(
            glm::translate(glm::mat4(1), toGlm(d.position)) * glm::mat4_cast(q), toGlm(d.scale));
        instances_[fill[groupOf(d)]++] = {model, {d.color.r, d.color.g, d.color.b, d.color.a}};
    };
    for (const DrawItem* d : visible_) put(*d);
    for (std::size_t g = kShapeCount; g < kGroups; ++g)
        std::sort(instances_.begin() + static_cast<std::ptrdiff_t>(start[g]),
                  instances_.begin() + static_cast<std::ptrdiff_t>(start[g + 1]),
                  [&](const Instance& a, const Instance& b) {
                      return glm::distance(glm::vec3(a.model[3]), view.eye) >
                             glm::distance(glm::vec3(b.model[3]), view.eye);
                  });

    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const std::size_t bytes = instances_.size() * sizeof(Instance);
    if (bytes > instanceCapacity_) instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    // A fresh store each frame, so that the driver never waits for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());

    glUseProgram(meshProgram_);
    glUniformMatrix4fv(glGetUniformLocation(meshProgram_, "uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(viewProjection));
    setVec3(meshProgram_, "uEye", view.eye);
    setVec3(meshProgram_, "uSunDirection", kSunDirection);
    setVec3(meshProgram_, "uSunLight", kSunLight);
    setVec3(meshProgram_, "uSkyAmbient", kSkyAmbient);
    setVec3(meshProgram_, "uGroundAmbient", kGroundAmbient);
    setVec3(meshProgram_, "uHaze", kHaze);
    glUniform1f(glGetUniformLocation(meshProgram_, "uHazeDensity"), view.sky ? kHazeDensity : 0.0f);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // The view turns the world's left-handed axes into OpenGL's right-handed ones, which mirrors
    // the winding: outside faces arrive clockwise.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    for (std::size_t g = 0; g < kGroups; ++g) {
        if (g == kShapeCount) {
            drawSky(view, viewProjection);
            glUseProgram(meshProgram_);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        drawBatch(static_cast<Shape>(g % kShapeCount), start[g], start[g + 1] - start[g]);
    }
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

void SceneRenderer::drawBatch(Shape shape, std::size_t first, std::size_t count) {
    if (count == 0) return;
    // Planes are seen from both sides; closed shapes only from outside.
    if (shape == Shape::Plane)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    const Mesh& m = meshes_[static_cast<int>(shape)];
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const std::size_t base = first * sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(1 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<const void*>(base + c * sizeof(glm::vec4)));
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<const void*>(base + offsetof(Instance, color)));
    glDrawElementsInstanced(GL_TRIANGLES, m.indices, GL_UNSIGNED_SHORT, nullptr,
                            static_cast<GLsizei>(count));
}

}  // namespace engine
