// The game's navigation meshes in the page: Recast/Detour as @recast-navigation's WebAssembly
// module. The game (src/platform/web/WebNavMesh.cpp) hands over its geometry in its own memory,
// its build settings by name, and asks its queries through Module.schoolbusNav; meshes are kept
// here by number.
import { init, NavMeshQuery } from '@recast-navigation/core';
import { generateTiledNavMesh } from '@recast-navigation/generators';

export async function navigation(heap) {
  await init();
  const meshes = new Map();
  let next = 1;
  const vec = (ptr) => {
    const f = heap().f32;
    return { x: f[ptr >> 2], y: f[(ptr >> 2) + 1], z: f[(ptr >> 2) + 2] };
  };
  const put = (ptr, p) => heap().f32.set([p.x, p.y, p.z], ptr >> 2);
  const near = (a, b) => Math.abs(a.x - b.x) + Math.abs(a.y - b.y) + Math.abs(a.z - b.z) < 1e-3;

  const nav = {
    lastError: '',
    // `settings`: Recast's build settings by their own names, with the voxels' bounds.
    build(vertices, vertexCount, indices, indexCount, settings) {
      const positions = heap().f32.slice(vertices >> 2, (vertices >> 2) + 3 * vertexCount);
      const tris = heap().i32.slice(indices >> 2, (indices >> 2) + indexCount);
      const result = generateTiledNavMesh(positions, tris, settings);
      if (!result.success) {
        nav.lastError = 'Recast: ' + (result.error || 'the build failed');
        return -1;
      }
      let polygons = 0;
      for (let t = 0; t < result.navMesh.getMaxTiles(); ++t) {
        const header = result.navMesh.getTile(t).header();
        if (header) polygons += header.polyCount();
      }
      const id = next++;
      meshes.set(id, {
        mesh: result.navMesh,
        query: new NavMeshQuery(result.navMesh, { maxNodes: Math.min(65535, Math.max(256, polygons + 1)) }),
        polygons,
      });
      return id;
    },
    polygons: (id) => meshes.get(id).polygons,
    free(id) {
      const m = meshes.get(id);
      if (!m) return;
      m.query.destroy();
      m.mesh.destroy();
      meshes.delete(id);
    },
    nearest(id, point, half, out) {
      const r = meshes.get(id).query.findNearestPoly(vec(point), { halfExtents: vec(half) });
      if (!r.success || r.nearestRef === 0) return 0;
      put(out, r.nearestPoint);
      return 1;
    },
    path(id, start, end, half, out, maxPoints) {
      const { query } = meshes.get(id);
      const halfExtents = vec(half);
      const from = query.findNearestPoly(vec(start), { halfExtents });
      if (!from.success || from.nearestRef === 0) return -1;
      const to = query.findNearestPoly(vec(end), { halfExtents });
      if (!to.success || to.nearestRef === 0) return -2;
      const r = query.computePath(from.nearestPoint, to.nearestPoint, {
        halfExtents, maxPathPolys: Math.max(256, meshes.get(id).polygons), maxStraightPathPoints: maxPoints,
      });
      // Only a walk that reaches the end counts: a partial one stops short of it.
      if (!r.success || r.path.length === 0 || !near(r.path[r.path.length - 1], to.nearestPoint)) return -3;
      r.path.forEach((p, i) => put(out + 12 * i, p));
      return r.path.length;
    },
  };
  return nav;
}
