/*
 * Builds solids and the plane by describing them to the surface helpers: round sides as a profile
 * spun around y, flat ends as discs, flat faces as quads. Each builder returns an empty mesh on an
 * unusable size, then appends its surfaces and covers the indices with one sub-mesh as the last
 * step. Profiles run from the bottom up, which the winding in appendLathe relies on.
 */
#include "platform/mesh/mesh.h"

#include "platform/mesh/surface.h"

#include <algorithm>
#include <cmath>

namespace tall {

using mesh_detail::isUsableSize;
using mesh_detail::ProfilePoint;

namespace {

constexpr int kMinSegments = 3;
constexpr int kMinRings = 2;

}  // namespace

Mesh box(Vector3 size) {
  Mesh mesh;
  if (!isUsableSize(size.x) || !isUsableSize(size.y) || !isUsableSize(size.z)) return mesh;
  const Vector3 half = size * 0.5f;
  struct Face {
    Vector3 normal, up;
  };
  // The top and bottom faces take +z and -z as "up" so every face's right = normal x up.
  const Face faces[] = {{{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}},
                        {{0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, -1}}};
  for (const Face& f : faces) {
    const Vector3 center = f.normal * half;
    // The products are per component, so each axis vector picks its own half extent. Size (2, 4,
    // 6) on the +x face gives center (1, 0, 0), right (0, 0, 3) and up (0, 2, 0), hence a bottom
    // left corner of (1, -2, -3).
    const Vector3 right = glm::cross(f.normal, f.up) * half;
    const Vector3 up = f.up * half;
    mesh_detail::appendQuad(mesh, center - right - up, center + right - up, center + right + up, center - right + up,
                            f.normal);
  }
  mesh_detail::coverWithOneSubMesh(mesh);
  return mesh;
}

Mesh sphere(float radius, int segments, int rings) {
  Mesh mesh;
  if (!isUsableSize(radius)) return mesh;
  segments = std::max(segments, kMinSegments);
  rings = std::max(rings, kMinRings);
  std::vector<ProfilePoint> profile;
  for (int k = 0; k <= rings; ++k) {
    const float polar = kPi * float(k) / float(rings);  // 0 at the bottom pole
    // appendLathe knows a pole by a radius of exactly zero, and the sine of a rounded pi is not
    // quite zero, so both ends are set by hand.
    const float s = (k == 0 || k == rings) ? 0.0f : std::sin(polar);
    const float c = std::cos(polar);
    profile.push_back({radius * s, -radius * c, {s, -c}, float(k) / float(rings)});
  }
  mesh_detail::appendLathe(mesh, profile, segments);
  mesh_detail::coverWithOneSubMesh(mesh);
  return mesh;
}

Mesh cylinder(float radius, float height, int segments) {
  Mesh mesh;
  if (!isUsableSize(radius) || !isUsableSize(height)) return mesh;
  segments = std::max(segments, kMinSegments);
  const float h = height * 0.5f;
  mesh_detail::appendLathe(mesh, {{radius, -h, {1, 0}, 0.0f}, {radius, h, {1, 0}, 1.0f}}, segments);
  // The discs bring their own rim vertices at the same positions as the side's, so side and cap
  // keep separate normals and the edge stays sharp.
  mesh_detail::appendDisc(mesh, {0, -h, 0}, {0, -1, 0}, mesh_detail::horizontalRing(radius, -h, segments), radius);
  mesh_detail::appendDisc(mesh, {0, h, 0}, {0, 1, 0}, mesh_detail::horizontalRing(radius, h, segments), radius);
  mesh_detail::coverWithOneSubMesh(mesh);
  return mesh;
}

Mesh cone(float radius, float height, int segments) {
  Mesh mesh;
  if (!isUsableSize(radius) || !isUsableSize(height)) return mesh;
  segments = std::max(segments, kMinSegments);
  const float h = height * 0.5f;
  // For radius 3 and height 4 the side runs along (-3, 4) and this gives (0.8, 0.6); their dot
  // product is zero.
  const Vector2 slope = normalizedOrZero(Vector2(height, radius));  // perpendicular to the side line
  mesh_detail::appendLathe(mesh, {{radius, -h, slope, 0.0f}, {0.0f, h, slope, 1.0f}}, segments);
  mesh_detail::appendDisc(mesh, {0, -h, 0}, {0, -1, 0}, mesh_detail::horizontalRing(radius, -h, segments), radius);
  mesh_detail::coverWithOneSubMesh(mesh);
  return mesh;
}

Mesh capsule(float radius, float height, int segments, int ringsPerCap) {
  Mesh mesh;
  if (!isUsableSize(radius) || !isUsableSize(height)) return mesh;
  segments = std::max(segments, kMinSegments);
  ringsPerCap = std::max(ringsPerCap, 1);
  // Radius 0.5 and height 3 leave 1; height 0.6 would leave -0.2 and is held at 0, which makes a
  // sphere.
  const float straight = std::max(height * 0.5f - radius, 0.0f);  // half the cylindrical part

  std::vector<ProfilePoint> profile;
  for (int k = 0; k <= ringsPerCap; ++k) {
    const float polar = 0.5f * kPi * float(k) / float(ringsPerCap);
    // Exact values at both ends give a true pole and an equator of exactly `radius`.
    const float s = k == 0 ? 0.0f : (k == ringsPerCap ? 1.0f : std::sin(polar));
    const float c = k == ringsPerCap ? 0.0f : std::cos(polar);
    profile.push_back({radius * s, -straight - radius * c, {s, -c}, 0.0f});
  }
  // With no straight part the two equators coincide; repeating it would only add flat slivers.
  for (int k = straight > 0.0f ? 0 : 1; k <= ringsPerCap; ++k) {
    const float polar = 0.5f * kPi * float(k) / float(ringsPerCap);
    const float s = k == 0 ? 1.0f : (k == ringsPerCap ? 0.0f : std::cos(polar));
    const float c = k == 0 ? 0.0f : (k == ringsPerCap ? 1.0f : std::sin(polar));
    profile.push_back({radius * s, straight + radius * c, {s, c}, 0.0f});
  }
  // v follows the length along the profile, so the texture is not squeezed on the caps.
  float total = 0.0f;
  for (size_t k = 1; k < profile.size(); ++k) {
    total += glm::length(Vector2(profile[k].radius - profile[k - 1].radius, profile[k].y - profile[k - 1].y));
    profile[k].v = total;
  }
  // With radius 0.5, height 3 and 8 rings per cap the total is about 3.57, so the lower equator
  // lands near v = 0.22.
  for (ProfilePoint& p : profile) p.v /= total;
  mesh_detail::appendLathe(mesh, profile, segments);
  mesh_detail::coverWithOneSubMesh(mesh);
  return mesh;
}

Mesh plane(float width, float depth) {
  Mesh mesh;
  if (!isUsableSize(width) || !isUsableSize(depth)) return mesh;
  const float w = width * 0.5f, d = depth * 0.5f;
  // The corners are named as seen from above with +z as up, so u follows x and v follows z.
  mesh_detail::appendQuad(mesh, {-w, 0, -d}, {w, 0, -d}, {w, 0, d}, {-w, 0, d}, axis::kUp);
  mesh_detail::coverWithOneSubMesh(mesh);
  return mesh;
}

}  // namespace tall
