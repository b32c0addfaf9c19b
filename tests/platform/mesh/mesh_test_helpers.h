// Geometry checks for tests of meshes and of what is built from them (closedness, volume, area).
// They weld by rounding positions to a fine grid (in effect: equal positions), not by the mesh
// module's own welding.
#pragma once

#include "platform/mesh/mesh.h"

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace tall::meshcheck {

using PositionKey = std::array<long long, 3>;

inline PositionKey keyOf(Vector3 p, double grid = 1e-7) {
  return {std::llround(double(p.x) / grid), std::llround(double(p.y) / grid), std::llround(double(p.z) / grid)};
}

inline std::string describe(Vector3 p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

// Directed edges between welded positions, with how many faces run each.
inline std::map<std::pair<PositionKey, PositionKey>, int> directedEdges(const Mesh& m) {
  std::map<std::pair<PositionKey, PositionKey>, int> edges;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    for (int e = 0; e < 3; ++e) {
      const PositionKey a = keyOf(m.positions[m.indices[t + size_t(e)]]);
      const PositionKey b = keyOf(m.positions[m.indices[t + size_t(e + 1) % 3]]);
      ++edges[{a, b}];
    }
  }
  return edges;
}

// Empty when every edge is shared by exactly two faces running it in opposite directions (a closed,
// consistently wound surface) and no face collapses; else names the first fault found.
inline std::string closedSurfaceFault(const Mesh& m) {
  if (m.indices.empty()) return "the mesh has no faces";
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const PositionKey a = keyOf(m.positions[m.indices[t]]), b = keyOf(m.positions[m.indices[t + 1]]),
                      c = keyOf(m.positions[m.indices[t + 2]]);
    if (a == b || b == c || c == a) return "face " + std::to_string(t / 3) + " collapses to a line or a point";
  }
  const auto edges = directedEdges(m);
  for (const auto& [edge, count] : edges) {
    auto reverse = edges.find({edge.second, edge.first});
    const int opposite = reverse == edges.end() ? 0 : reverse->second;
    if (count != 1 || opposite != 1) {
      return "an edge is run " + std::to_string(count) + " time(s) one way and " + std::to_string(opposite) +
             " the other; it should be once each way";
    }
  }
  return {};
}

// Directed edges with no face running them the other way: the open rim of a surface.
inline int boundaryEdgeCount(const Mesh& m) {
  const auto edges = directedEdges(m);
  int open = 0;
  for (const auto& [edge, count] : edges) {
    if (edges.find({edge.second, edge.first}) == edges.end()) open += count;
  }
  return open;
}

inline Vector3 faceNormal(const Mesh& m, size_t t) {
  const Vector3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
  return glm::cross(b - a, c - a);
}

// Volume enclosed by a closed surface, positive when its faces point outwards.
inline double signedVolume(const Mesh& m) {
  double six = 0.0;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::dvec3 a(m.positions[m.indices[t]]), b(m.positions[m.indices[t + 1]]), c(m.positions[m.indices[t + 2]]);
    six += glm::dot(a, glm::cross(b, c));
  }
  return six / 6.0;
}

inline double faceArea(const Mesh& m, size_t t) { return 0.5 * double(glm::length(faceNormal(m, t))); }

inline double area(const Mesh& m, const SubMesh& sub) {
  double total = 0.0;
  for (size_t t = sub.indexStart; t + 2 < size_t(sub.indexStart) + sub.indexCount; t += 3) total += faceArea(m, t);
  return total;
}

// Twice the signed area of a face's uv triangle: negative when its texture reads unmirrored from
// outside (with the faces' winding, u to the right and v up run clockwise).
inline double uvTurn(const Mesh& m, size_t t) {
  const Vector2 a = m.uvs[m.indices[t]], b = m.uvs[m.indices[t + 1]], c = m.uvs[m.indices[t + 2]];
  return double(b.x - a.x) * double(c.y - a.y) - double(b.y - a.y) * double(c.x - a.x);
}

}  // namespace tall::meshcheck
