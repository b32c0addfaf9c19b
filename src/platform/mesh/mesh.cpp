/*
 * Measures, checks and joins triangle meshes held as parallel vertex arrays plus an index list.
 * Validation stops at the first fault and returns it as text, an empty string meaning none. A mesh
 * with indices but no sub-meshes counts as one sub-mesh over all of them, and joining relies on
 * that rule for both sides.
 */
#include "platform/mesh/mesh.h"

#include "platform/mesh/validation.h"

#include <algorithm>
#include <cmath>

namespace tall {
namespace {

bool isFinite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool isFinite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

std::string attributeCountFault(const char* name, size_t count, size_t positions) {
  return std::string(name) + " has " + std::to_string(count) + " entries but positions has " +
         std::to_string(positions) + "; every vertex needs one of each";
}

}  // namespace

Bounds bounds(const Mesh& mesh) {
  if (mesh.positions.empty()) return {};
  // Seeded with a real vertex rather than zero, so a mesh far from the origin does not get a box
  // stretched to reach it.
  Bounds b{mesh.positions[0], mesh.positions[0]};
  for (const Vector3& p : mesh.positions) {
    b.min = glm::min(b.min, p);
    b.max = glm::max(b.max, p);
  }
  return b;
}

std::string validate(const Mesh& mesh) {
  if (mesh.normals.size() != mesh.positions.size()) {
    return attributeCountFault("normals", mesh.normals.size(), mesh.positions.size());
  }
  for (size_t i = 0; i < mesh.normals.size(); ++i) {
    if (!isFinite(mesh.normals[i])) return "normal " + std::to_string(i) + " is not a finite number";
  }
  // Everything else is checked there, so that a mesh whose normals are not ready can be checked
  // too.
  return mesh_detail::validateExceptNormals(mesh);
}

namespace mesh_detail {

std::string validateExceptNormals(const Mesh& mesh) {
  const size_t vertexCount = mesh.positions.size();
  // Must come before the loop, which reads uvs with the positions' index.
  if (mesh.uvs.size() != vertexCount) return attributeCountFault("uvs", mesh.uvs.size(), vertexCount);
  for (size_t i = 0; i < vertexCount; ++i) {
    if (!isFinite(mesh.positions[i])) return "position " + std::to_string(i) + " is not a finite number";
    if (!isFinite(mesh.uvs[i])) return "uv " + std::to_string(i) + " is not a finite number";
  }
  if (mesh.indices.size() % 3 != 0) {
    return "indices has " + std::to_string(mesh.indices.size()) + " entries, not a multiple of 3";
  }
  for (size_t i = 0; i < mesh.indices.size(); ++i) {
    if (mesh.indices[i] >= vertexCount) {
      return "index " + std::to_string(i) + " is " + std::to_string(mesh.indices[i]) + " but the mesh has only " +
             std::to_string(vertexCount) + " vertices";
    }
  }
  for (size_t s = 0; s < mesh.subMeshes.size(); ++s) {
    const SubMesh& sub = mesh.subMeshes[s];
    const std::string name = "sub-mesh " + std::to_string(s);
    if (sub.indexCount % 3 != 0) {
      return name + " has " + std::to_string(sub.indexCount) + " indices, not a multiple of 3";
    }
    // Summed in 64 bits: a start of 4294967295 with 3 indices would wrap to 2 in 32 bits and pass
    // as in range.
    if (uint64_t(sub.indexStart) + sub.indexCount > mesh.indices.size()) {
      return name + " spans indices " + std::to_string(sub.indexStart) + " to " +
             std::to_string(uint64_t(sub.indexStart) + sub.indexCount) + " but the mesh has only " +
             std::to_string(mesh.indices.size()) + " indices";
    }
  }
  return {};
}

}  // namespace mesh_detail

std::vector<SubMesh> effectiveSubMeshes(const Mesh& mesh) {
  // Without indices there is nothing to cover, so the list stays empty instead of gaining a
  // sub-mesh of zero length.
  if (!mesh.subMeshes.empty() || mesh.indices.empty()) return mesh.subMeshes;
  return {SubMesh{0, uint32_t(mesh.indices.size()), 0}};
}

void append(Mesh& into, const Mesh& from) {
  // Both sides go through their drawn sub-meshes, so a mesh that relied on the implicit slot 0
  // keeps it once it shares the index list with another.
  std::vector<SubMesh> intoSubs = effectiveSubMeshes(into);
  // Both bases, like the sub-mesh list above, must be taken before the arrays grow. Taken later,
  // they would count the vertices and indices of `from` as well, and an implicit sub-mesh of
  // `into` would swallow the new triangles.
  const uint32_t vertexBase = uint32_t(into.positions.size());
  const uint32_t indexBase = uint32_t(into.indices.size());
  into.positions.insert(into.positions.end(), from.positions.begin(), from.positions.end());
  into.normals.insert(into.normals.end(), from.normals.begin(), from.normals.end());
  into.uvs.insert(into.uvs.end(), from.uvs.begin(), from.uvs.end());
  into.indices.reserve(into.indices.size() + from.indices.size());
  // Indices of `from` count from its own first vertex: after 4 existing vertices, its index 2
  // becomes 6.
  for (uint32_t index : from.indices) into.indices.push_back(index + vertexBase);
  for (SubMesh sub : effectiveSubMeshes(from)) {
    // Only the start moves; count and slot stay. After 6 existing indices, a sub-mesh that began
    // at 0 begins at 6.
    sub.indexStart += indexBase;
    intoSubs.push_back(sub);
  }
  into.subMeshes = std::move(intoSubs);
}

}  // namespace tall
