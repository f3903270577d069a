#include "platform/nav/RecastNavigation.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/nav/NavMeshAgent.h"

namespace engine {

namespace {

// An object found farther than this from where its last step put it was moved by other code.
constexpr float kTeleportDistance = 1e-3f;
constexpr Vec3 kUp{0, 1, 0};

Vec3 absolute(Vec3 v) { return {std::abs(v.x), std::abs(v.y), std::abs(v.z)}; }
Vec3 times(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

struct SurfaceCount {
    int walkable = 0;
    int obstacles = 0;
};

void addSurface(const SceneObject& o, const NavMeshSurface& surface, NavMeshGeometry& geometry) {
    const Vec3 centre = o.position();
    const Quat rotation = o.rotation();
    const Vec3 half = absolute(times(surface.size, o.worldScale())) * 0.5f;
    if (surface.obstacle) {
        // Obstacles stand upright: a tilted box is cut out as the upright box around it.
        const float yaw = yawOf(rotation.forward());
        const Quat tilt = Quat::axisAngle(kUp, yaw).conjugate() * rotation;
        const Vec3 extents = absolute(tilt * Vec3{half.x, 0, 0}) +
                             absolute(tilt * Vec3{0, half.y, 0}) +
                             absolute(tilt * Vec3{0, 0, half.z});
        geometry.addObstacle(centre, extents, yaw);
        return;
    }
    std::array<Vec3, 4> top;
    const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (size_t i = 0; i < top.size(); ++i) {
        top[i] = centre + rotation * Vec3{signs[i][0] * half.x, half.y, signs[i][1] * half.z};
    }
    const int quad[6] = {0, 1, 2, 0, 2, 3};
    geometry.addTriangles(top, quad);
}

// The surfaces at and below `o` that are active and enabled (none below an inactive object).
void addSurfaces(const SceneObject& o, NavMeshGeometry& geometry, SurfaceCount& count) {
    if (!o.activeInHierarchy()) return;
    for (const Ref<Component>& r : o.components()) {
        const auto* surface = dynamic_cast<const NavMeshSurface*>(r.tryGet());
        if (!surface || !surface->isActiveAndEnabled()) continue;
        addSurface(o, *surface, geometry);
        ++(surface->obstacle ? count.obstacles : count.walkable);
    }
    for (const Ref<SceneObject>& child : o.children())
        if (const SceneObject* c = child.tryGet()) addSurfaces(*c, geometry, count);
}

}  // namespace

RecastNavigation::RecastNavigation(NavMeshDef def, std::filesystem::path cacheFolder) : def_(def) {
    if (!cacheFolder.empty()) cache_.emplace(std::move(cacheFolder));
}

const NavMesh& RecastNavigation::mesh() {
    if (meshStale_) rebuild();
    if (emptyUnreported_) {
        // An agent wants to walk where there is nothing to walk on: the build says why.
        emptyUnreported_ = false;
        none_.build({}, def_);
    }
    return *mesh_;
}

void RecastNavigation::endOfFrame() {
    if (meshStale_) rebuild();
}

void RecastNavigation::rebuild() {
    meshStale_ = false;
    const auto start = std::chrono::steady_clock::now();
    NavMeshGeometry geometry;
    SurfaceCount count;
    for (const Ref<SceneObject>& root : world().roots())
        if (const SceneObject* o = root.tryGet()) addSurfaces(*o, geometry, count);
    // Nothing to walk on (a menu, or between two levels): no mesh, and nothing to complain about
    // unless an agent tries to walk on it.
    emptyUnreported_ = geometry.vertices.empty() && geometry.obstacles.empty();
    if (emptyUnreported_) {
        mesh_ = &none_;
    } else if (auto kept = std::find_if(built_.begin(), built_.end(),
                                        [&](const Built& b) { return b.geometry == geometry; });
               kept != built_.end()) {
        std::rotate(built_.begin(), kept, kept + 1);
        mesh_ = &built_.front().mesh;
    } else {
        if (built_.size() == kKeptMeshes) built_.pop_back();
        built_.push_front({std::move(geometry), NavMesh{}});
        mesh_ = &built_.front().mesh;
        Built& b = built_.front();
        const bool read = cache_ && cache_->read(b.mesh, b.geometry, def_);
        if (!read) ++builds_;
        if (read || b.mesh.build(b.geometry, def_)) {
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            char text[160];
            std::snprintf(text, sizeof(text),
                          "navmesh: %s in %.1f ms: %d polygons from %d walkable surfaces and "
                          "%d obstacles",
                          read ? "read from the cache" : "built", took.count(),
                          b.mesh.polygonCount(), count.walkable, count.obstacles);
            log().info(text);
            if (!read && cache_) cache_->write(b.mesh, b.geometry, def_);
        }
    }
    // Walks planned over the old mesh may cross what is gone: agents plan again where they stand.
    for (auto& entry : walkers_) entry.second.motion.warp(entry.second.motion.position());
}

RecastNavigation::Walker& RecastNavigation::walkerOf(NavMeshAgent& agent) {
    const Ref<NavMeshAgent> key = agent.self<NavMeshAgent>();
    auto it = walkers_.find(key);
    if (it == walkers_.end()) {
        const SceneObject& o = agent.object();
        NavAgentMotion motion(o.path(), o.position(), yawOf(o.forward()));
        const float yaw = motion.yaw();
        it = walkers_.emplace(key, Walker{std::move(motion), o.position(), yaw}).first;
    }
    return it->second;
}

void RecastNavigation::moveAgent(NavMeshAgent& agent, float dt) {
    const NavMesh& walkable = mesh();
    SceneObject& o = agent.object();
    Walker& walker = walkerOf(agent);
    NavAgentMotion& motion = walker.motion;
    if (distance(o.position(), walker.placedAt) > kTeleportDistance) {
        motion.warp(o.position(), yawOf(o.forward()));
        walker.placedYaw = motion.yaw();
    }
    motion.settings.speed = agent.speed;
    motion.settings.acceleration = agent.acceleration;
    motion.settings.angularSpeed = agent.angularSpeed;
    motion.settings.stoppingDistance = agent.stoppingDistance;
    motion.settings.autoBraking = agent.autoBraking;
    if (agent.hasDestination()) motion.setDestination(walkable, agent.destination());
    // At a time scale of 0 the agent stands exactly where it is, not even settled onto the mesh.
    if (dt > 0) {
        motion.step(walkable, dt);
        if (motion.position() != o.position()) o.setPosition(motion.position());
        if (motion.yaw() != walker.placedYaw) o.setRotation(Quat::axisAngle(kUp, motion.yaw()));
        walker.placedYaw = motion.yaw();
    }
    walker.placedAt = o.position();
    agent.setVelocity(motion.velocity());
}

void RecastNavigation::agentRemoved(NavMeshAgent& agent) {
    walkers_.erase(agent.self<NavMeshAgent>());
}

}  // namespace engine
