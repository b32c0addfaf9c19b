/*
 * Rebuilds a mesh's normals from its triangles, either one per face or one averaged per welded
 * position. Both functions validate everything but the normals first and return before any change
 * if that fails. The flat one splits shared vertices and so replaces every vertex array, while the
 * smooth one rewrites just the normals.
 */
#include "platform/mesh/mesh.h"

#include "platform/mesh/validation.h"

#include <algorithm>
#include <cmath>

namespace tall {
namespace {

// Normals are what these functions rebuild, so a missing or short normals array is no fault here.
bool canRebuildNormals(const Mesh& mesh) { return mesh_detail::validateExceptNormals(mesh).empty(); }

float cornerAngle(Vector3 corner, Vector3 a, Vector3 b) {
  Vector3 da = normalizedOrZero(a - corner);
  Vector3 db = normalizedOrZero(b - corner);
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN, hence
  // the clamp.
  return std::acos(std::clamp(glm::dot(da, db), -1.0f, 1.0f));
}

}  // namespace

bool recalculateFlatNormals(Mesh& mesh) {
  if (!canRebuildNormals(mesh)) return false;
  Mesh flat;
  // The ranges still fit, because the loop writes one vertex and one index for each old index, in
  // the same order.
  flat.subMeshes = mesh.subMeshes;
  const size_t n = mesh.indices.size();
  flat.positions.reserve(n);
  flat.normals.reserve(n);
  flat.uvs.reserve(n);
  flat.indices.reserve(n);
  for (size_t t = 0; t + 2 < n; t += 3) {
    const uint32_t corner[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
    const Vector3 p0 = mesh.positions[corner[0]], p1 = mesh.positions[corner[1]], p2 = mesh.positions[corner[2]];
    const Vector3 faceNormal = normalizedOrZero(glm::cross(p1 - p0, p2 - p0));
    for (uint32_t c : corner) {
      flat.indices.push_back(uint32_t(flat.positions.size()));
      flat.positions.push_back(mesh.positions[c]);
      flat.normals.push_back(faceNormal);
      flat.uvs.push_back(mesh.uvs[c]);
    }
  }
  mesh = std::move(flat);
  return true;
}

bool recalculateSmoothNormals(Mesh& mesh) {
  if (!canRebuildNormals(mesh)) return false;
  const Bounds b = bounds(mesh);
  // Scaled to the mesh: a box diagonal of 100 welds within 0.001, one of 1 within 0.00001.
  const float tolerance = 1e-5f * glm::length(b.size());
  const std::vector<uint32_t> group = weldByPosition(mesh.positions, tolerance);
  // Ids are numbered without gaps, so the largest plus one is the count.
  const uint32_t groupCount = group.empty() ? 0 : *std::max_element(group.begin(), group.end()) + 1;

  // Weighting by the corner angle keeps a corner's normal independent of how its faces were split
  // into triangles.
  std::vector<Vector3> sum(groupCount, Vector3(0.0f));
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
    const Vector3 p0 = mesh.positions[i0], p1 = mesh.positions[i1], p2 = mesh.positions[i2];
    const Vector3 faceNormal = normalizedOrZero(glm::cross(p1 - p0, p2 - p0));
    sum[group[i0]] += faceNormal * cornerAngle(p0, p1, p2);
    sum[group[i1]] += faceNormal * cornerAngle(p1, p2, p0);
    sum[group[i2]] += faceNormal * cornerAngle(p2, p0, p1);
  }
  mesh.normals.resize(mesh.positions.size());
  // A position that no triangle touches has a zero sum and gets a zero normal.
  for (size_t v = 0; v < mesh.positions.size(); ++v) mesh.normals[v] = normalizedOrZero(sum[group[v]]);
  return true;
}

}  // namespace tall
