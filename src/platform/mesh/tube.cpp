#include "platform/mesh/mesh.h"

#include "platform/mesh/surface.h"

#include <algorithm>
#include <cmath>

namespace tall {

void tubeInto(std::span<const Vector3> points, float radius, int segments, bool closedEnds, Mesh& mesh,
              TubeScratch& scratch) {
  mesh.positions.clear();
  mesh.normals.clear();
  mesh.uvs.clear();
  mesh.indices.clear();
  mesh.subMeshes.clear();
  if (!mesh_detail::isUsableSize(radius)) return;
  segments = std::max(segments, 3);

  // Rope particles can sit on top of each other; a zero-length step has no direction to follow.
  const float minStep = std::max(1e-6f, 1e-4f * radius);
  std::vector<Vector3>& path = scratch.path;
  path.clear();
  for (const Vector3& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
    if (path.empty() || glm::length(p - path.back()) > minStep) path.push_back(p);
  }
  if (path.size() < 2) return;
  const size_t n = path.size();

  std::vector<Vector3>& tangents = scratch.tangents;
  std::vector<float>& along = scratch.along;
  tangents.assign(n, Vector3(0.0f));
  along.assign(n, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    const Vector3 in = i > 0 ? normalizedOrZero(path[i] - path[i - 1]) : Vector3(0.0f);
    const Vector3 out = i + 1 < n ? normalizedOrZero(path[i + 1] - path[i]) : Vector3(0.0f);
    Vector3 t = normalizedOrZero(in + out);
    tangents[i] = t == Vector3(0.0f) ? in : t;  // a full reversal keeps the incoming direction
    if (i > 0) along[i] = along[i - 1] + glm::length(path[i] - path[i - 1]);
  }

  // Parallel transport: each ring's first axis is the previous one's, tilted onto the new ring's
  // plane, so the surface turns with the path without twisting about it.
  auto anyPerpendicular = [](Vector3 t) {
    const Vector3 reference = std::fabs(t.y) < 0.9f ? axis::kUp : axis::kForward;
    return normalizedOrZero(projectOnPlane(reference, t));
  };
  Vector3 first = anyPerpendicular(tangents[0]);
  const uint32_t columns = uint32_t(segments) + 1;
  const size_t vertices = n * columns;
  mesh.positions.reserve(vertices + 2 * (size_t(segments) + 1));
  mesh.normals.reserve(mesh.positions.capacity());
  mesh.uvs.reserve(mesh.positions.capacity());
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) {
      first = normalizedOrZero(projectOnPlane(first, tangents[i]));
      if (first == Vector3(0.0f)) first = anyPerpendicular(tangents[i]);
    }
    // Second axis = first x tangent: seen from outside with v along the path, u then grows to the right.
    const Vector3 second = glm::cross(first, tangents[i]);
    const float v = along[i] / along[n - 1];
    for (uint32_t j = 0; j < columns; ++j) {
      const Vector2 sc = mesh_detail::circlePoint(int(j), segments);
      const Vector3 out = first * sc.y + second * sc.x;
      mesh.positions.push_back(path[i] + out * radius);
      mesh.normals.push_back(out);
      mesh.uvs.emplace_back(float(j) / float(segments), v);
    }
  }
  mesh.indices.reserve((n - 1) * size_t(segments) * 6 + (closedEnds ? 6 * size_t(segments) : 0));
  for (uint32_t i = 0; i + 1 < uint32_t(n); ++i) {
    for (uint32_t j = 0; j < uint32_t(segments); ++j) {
      const uint32_t bl = i * columns + j, br = bl + 1, tl = bl + columns, tr = tl + 1;
      mesh.indices.insert(mesh.indices.end(), {bl, tl, tr, bl, tr, br});
    }
  }
  if (closedEnds) {
    // A ring's points without the seam's repeat, as the end discs take them.
    const auto ringOf = [&](size_t i) -> const std::vector<Vector3>& {
      const auto begin = mesh.positions.begin() + std::ptrdiff_t(i * columns);
      scratch.ring.assign(begin, begin + segments);
      return scratch.ring;
    };
    mesh_detail::appendDisc(mesh, path[0], -tangents[0], ringOf(0), radius);
    mesh_detail::appendDisc(mesh, path[n - 1], tangents[n - 1], ringOf(n - 1), radius);
  }
  mesh_detail::coverWithOneSubMesh(mesh);
}

Mesh tube(const std::vector<Vector3>& points, float radius, int segments, bool closedEnds) {
  Mesh mesh;
  TubeScratch scratch;
  tubeInto(points, radius, segments, closedEnds, mesh, scratch);
  return mesh;
}

}  // namespace tall
