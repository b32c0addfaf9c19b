// Closed test solids whose cross-sections are known: prisms of concave outlines, pipes with holes.
#pragma once

#include "platform/mesh/mesh.h"

#include <array>
#include <cmath>
#include <vector>

namespace tall::shapes {

// Extrudes a flat face along z, from -depth/2 to +depth/2. `points` holds the outline loops one
// after another (outer loops counter-clockwise in xy, holes clockwise), then any inner points the
// face's own triangles use; `faceTriangles` are counter-clockwise triples into `points`.
inline Mesh prism(const std::vector<Vector2>& points, const std::vector<size_t>& loopSizes,
                  const std::vector<std::array<uint32_t, 3>>& faceTriangles, float depth) {
  Mesh m;
  const float h = depth * 0.5f;
  auto add = [&](Vector3 p, Vector3 n, Vector2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    return uint32_t(m.positions.size() - 1);
  };
  for (float z : {h, -h}) {
    const Vector3 n(0, 0, z > 0 ? 1.0f : -1.0f);
    const uint32_t base = uint32_t(m.positions.size());
    for (Vector2 p : points) add({p.x, p.y, z}, n, p * 0.1f + 0.5f);
    for (const auto& t : faceTriangles) {
      if (z > 0) {
        m.indices.insert(m.indices.end(), {base + t[0], base + t[1], base + t[2]});
      } else {
        m.indices.insert(m.indices.end(), {base + t[0], base + t[2], base + t[1]});
      }
    }
  }
  size_t first = 0;
  for (size_t count : loopSizes) {
    for (size_t i = 0; i < count; ++i) {
      const Vector2 a = points[first + i], b = points[first + (i + 1) % count];
      const Vector3 n = normalizedOrZero(Vector3(b.y - a.y, a.x - b.x, 0));  // right of the walk: outwards
      const uint32_t ab = add({a.x, a.y, -h}, n, {0, 0}), bb = add({b.x, b.y, -h}, n, {1, 0});
      const uint32_t bf = add({b.x, b.y, h}, n, {1, 1}), af = add({a.x, a.y, h}, n, {0, 1});
      m.indices.insert(m.indices.end(), {ab, bb, bf, ab, bf, af});
    }
    first += count;
  }
  m.subMeshes = {SubMesh{0, uint32_t(m.indices.size()), 0}};
  return m;
}

// A prism of an outline that every point sees from `center` (a fan from it triangulates the face).
inline Mesh starShapedPrism(std::vector<Vector2> outline, Vector2 center, float depth) {
  const uint32_t n = uint32_t(outline.size());
  std::vector<std::array<uint32_t, 3>> fan;
  for (uint32_t i = 0; i < n; ++i) fan.push_back({n, i, (i + 1) % n});
  outline.push_back(center);
  return prism(outline, {n}, fan, depth);
}

// Area 3: the unit square at the corner sees the whole outline.
inline std::vector<Vector2> lOutline() { return {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}; }

inline Mesh lPrism(float depth) { return starShapedPrism(lOutline(), {0.5f, 0.5f}, depth); }

inline std::vector<Vector2> starOutline(int arms, float outer, float inner) {
  std::vector<Vector2> outline;
  for (int i = 0; i < 2 * arms; ++i) {
    const float a = kPi * float(i) / float(arms);
    const float r = i % 2 == 0 ? outer : inner;
    outline.emplace_back(r * std::cos(a), r * std::sin(a));
  }
  return outline;
}

inline double starArea(int arms, double outer, double inner) {
  return 2.0 * arms * 0.5 * outer * inner * std::sin(kPi / arms);
}

// A U of area 7 in the 3 x 3 square: a bar along y = 0..1 and two legs up to y = 3, at x = 0..1
// and x = 2..3.
inline Mesh uPrism(float depth) {
  const std::vector<Vector2> outline = {{0, 0}, {3, 0}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}, {0, 1}};
  return prism(outline, {outline.size()},
               {{0, 1, 2}, {0, 2, 5}, {0, 5, 6}, {0, 6, 9}, {5, 2, 3}, {5, 3, 4}, {9, 6, 7}, {9, 7, 8}}, depth);
}

// A thick-walled pipe along z, its walls regular polygons of `segments` sides.
inline Mesh pipe(float outer, float inner, float length, int segments) {
  std::vector<Vector2> points;
  for (int i = 0; i < segments; ++i) {
    const float a = 2.0f * kPi * float(i) / float(segments);
    points.emplace_back(outer * std::cos(a), outer * std::sin(a));
  }
  for (int i = segments - 1; i >= 0; --i) {  // the hole runs clockwise
    const float a = 2.0f * kPi * float(i) / float(segments);
    points.emplace_back(inner * std::cos(a), inner * std::sin(a));
  }
  const uint32_t n = uint32_t(segments);
  auto innerAt = [n](uint32_t i) { return n + (n - 1 - i % n); };
  std::vector<std::array<uint32_t, 3>> face;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t o0 = i, o1 = (i + 1) % n, q0 = innerAt(i), q1 = innerAt(i + 1);
    face.push_back({o0, o1, q1});
    face.push_back({o0, q1, q0});
  }
  return prism(points, {n, n}, face, length);
}

inline double polygonArea(int sides, double radius) { return 0.5 * sides * radius * radius * std::sin(2.0 * kPi / sides); }

}  // namespace tall::shapes
