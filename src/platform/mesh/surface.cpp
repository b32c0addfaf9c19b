/*
 * Appends the basic surfaces that shapes are assembled from: a profile spun around y, a quad and a
 * disc. Each call offsets its indices by the vertices already present, so several can follow one
 * another on one mesh. coverWithOneSubMesh belongs after the last of them, since it records the
 * index count at that moment.
 */
#include "platform/mesh/surface.h"

#include <algorithm>
#include <cmath>

namespace tall::mesh_detail {
namespace {

// Grows the three vertex arrays together, which keeps them parallel, and returns the new vertex's
// index.
uint32_t addVertex(Mesh& mesh, Vector3 position, Vector3 normal, Vector2 uv) {
  mesh.positions.push_back(position);
  mesh.normals.push_back(normal);
  mesh.uvs.push_back(uv);
  return uint32_t(mesh.positions.size() - 1);
}

void addTriangle(Mesh& mesh, uint32_t a, uint32_t b, uint32_t c) {
  mesh.indices.push_back(a);
  mesh.indices.push_back(b);
  mesh.indices.push_back(c);
}

}  // namespace

Vector2 circlePoint(int i, int segments) {
  // The modulo brings the last lathe column back to angle 0, so the seam closes on exactly the
  // same position.
  const float angle = 2.0f * kPi * float(i % segments) / float(segments);
  return {std::sin(angle), std::cos(angle)};
}

// One point per segment, without the repeated seam point of appendLathe; the shared formula makes
// the points coincide with a lathe's rim.
std::vector<Vector3> horizontalRing(float radius, float y, int segments) {
  std::vector<Vector3> ring;
  ring.reserve(size_t(segments));
  for (int i = 0; i < segments; ++i) {
    const Vector2 sc = circlePoint(i, segments);
    ring.emplace_back(radius * sc.x, y, -radius * sc.y);
  }
  return ring;
}

// Each profile point becomes a row of segments + 1 vertices, the last repeating the first's
// position with u = 1 so the texture does not run backwards across the seam. A profile of 17
// points with 24 segments gives 17 * 25 = 425 vertices.
void appendLathe(Mesh& mesh, const std::vector<ProfilePoint>& profile, int segments) {
  // Column i sits at angle 2*pi*i/segments, starting at -z and turning towards +x: seen from
  // outside that is left to right, so u grows to the right.
  const uint32_t columns = uint32_t(segments) + 1;
  const uint32_t base = uint32_t(mesh.positions.size());
  for (const ProfilePoint& p : profile) {
    const bool pole = p.radius == 0.0f;
    for (uint32_t i = 0; i < columns; ++i) {
      const Vector2 sc = circlePoint(int(i), segments);
      const float s = sc.x, c = sc.y;
      const Vector3 position(p.radius * s, p.y, -p.radius * c);
      const Vector3 normal = normalizedOrZero(Vector3(p.normal.x * s, p.normal.y, -p.normal.x * c));
      // A pole vertex serves one triangle, so it sits in the middle of that triangle's uv span.
      const float u = pole ? std::min((float(i) + 0.5f) / float(segments), 1.0f) : float(i) / float(segments);
      addVertex(mesh, position, normal, Vector2(u, p.v));
    }
  }
  for (size_t k = 0; k + 1 < profile.size(); ++k) {
    const bool bottomPole = profile[k].radius == 0.0f;
    const bool topPole = profile[k + 1].radius == 0.0f;
    for (uint32_t i = 0; i < uint32_t(segments); ++i) {
      const uint32_t bl = base + uint32_t(k) * columns + i, br = bl + 1;
      const uint32_t tl = bl + columns, tr = tl + 1;
      // At a pole two corners of the quad coincide, so the triangle holding both would have no
      // area and is left out.
      if (!topPole) addTriangle(mesh, bl, tl, tr);
      if (!bottomPole) addTriangle(mesh, bl, tr, br);
    }
  }
}

// The corners are named as seen from outside; passing them mirrored would turn the winding against
// `normal`.
void appendQuad(Mesh& mesh, Vector3 bottomLeft, Vector3 bottomRight, Vector3 topRight, Vector3 topLeft,
                Vector3 normal) {
  const uint32_t bl = addVertex(mesh, bottomLeft, normal, {0.0f, 0.0f});
  const uint32_t br = addVertex(mesh, bottomRight, normal, {1.0f, 0.0f});
  const uint32_t tr = addVertex(mesh, topRight, normal, {1.0f, 1.0f});
  const uint32_t tl = addVertex(mesh, topLeft, normal, {0.0f, 1.0f});
  addTriangle(mesh, bl, tl, tr);
  addTriangle(mesh, bl, tr, br);
}

void appendDisc(Mesh& mesh, Vector3 center, Vector3 normal, const std::vector<Vector3>& ring, float radius) {
  // The radius divides the uvs below; the negated test turns away NaN as well as zero.
  if (ring.size() < 3 || !(radius > 0.0f)) return;
  // Seen from outside, "up" is any direction across the disc and "right" = normal x up.
  const Vector3 reference = std::fabs(normal.z) < 0.9f ? axis::kForward : axis::kUp;
  const Vector3 up = normalizedOrZero(projectOnPlane(reference, normal));
  const Vector3 right = glm::cross(normal, up);
  auto uvOf = [&](Vector3 p) {
    const Vector3 d = (p - center) / radius;
    return Vector2(0.5f + 0.5f * glm::dot(d, right), 0.5f + 0.5f * glm::dot(d, up));
  };
  const uint32_t middle = addVertex(mesh, center, normal, uvOf(center));
  const uint32_t first = uint32_t(mesh.positions.size());
  for (const Vector3& p : ring) addVertex(mesh, p, normal, uvOf(p));
  const uint32_t n = uint32_t(ring.size());
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t a = first + i, b = first + (i + 1) % n;
    // The ring may run either way round, as the sign of the dot product picks the corner order.
    // For a ring from horizontalRing this vector points to +y, so a cylinder's top takes the first
    // branch and its bottom the second.
    const Vector3 faceNormal = glm::cross(ring[(i + 1) % n] - center, ring[i] - center);
    if (glm::dot(faceNormal, normal) >= 0.0f) {
      addTriangle(mesh, middle, b, a);
    } else {
      addTriangle(mesh, middle, a, b);
    }
  }
}

void coverWithOneSubMesh(Mesh& mesh) { mesh.subMeshes = {SubMesh{0, uint32_t(mesh.indices.size()), 0}}; }

bool isUsableSize(float value) { return std::isfinite(value) && value > 0.0f; }

}  // namespace tall::mesh_detail
