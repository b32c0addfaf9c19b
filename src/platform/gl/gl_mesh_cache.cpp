#include "platform/gl/gl_mesh_cache.h"

#include "platform/gl/gl_program.h"
#include "platform/log/log.h"

#include <cstddef>
#include <vector>

namespace tall::gl {

namespace {

// A mesh drawn from its own buffers stays on the GPU this many frames after its last draw, so an
// object switched off for a moment does not upload again when it comes back.
constexpr uint64_t kIdleFramesKept = 600;

bool sameOwner(const std::weak_ptr<const Mesh>& a, const std::shared_ptr<const Mesh>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

void release(GpuMesh& gpu) {
  if (gpu.vao) glDeleteVertexArrays(1, &gpu.vao);
  if (gpu.vertexBuffer) glDeleteBuffers(1, &gpu.vertexBuffer);
  if (gpu.indexBuffer) glDeleteBuffers(1, &gpu.indexBuffer);
  gpu = GpuMesh{};
}

using MeshVertex = MeshCache::Vertex;

}  // namespace

MeshCache::~MeshCache() { clear(); }

void MeshCache::clear() {
  for (auto& [key, gpu] : entries_) release(gpu);
  entries_.clear();
}

const GpuMesh* MeshCache::prepare(const DrawItem& item, uint64_t frame) {
  if (!item.mesh || !item.key.id) return nullptr;
  GpuMesh& gpu = entries_[item.key.id];
  const bool current = gpu.uploaded && gpu.revision == item.key.revision &&
                       (!item.keepAlive || sameOwner(gpu.owner, item.keepAlive));
  if (!current) upload(gpu, item);
  gpu.lastUsedFrame = frame;
  return gpu.usable ? &gpu : nullptr;
}

void MeshCache::upload(GpuMesh& gpu, const DrawItem& item) {
  const Mesh& mesh = *item.mesh;
  gpu.revision = item.key.revision;
  gpu.owner = item.keepAlive;
  gpu.uploaded = true;
  gpu.usable = false;
  // An index past the vertices would make the GPU read outside the buffer.
  for (size_t i = 0; i < mesh.indices.size(); ++i) {
    if (mesh.indices[i] >= mesh.positions.size()) {
      logError("render: a mesh is not drawn: index " + std::to_string(i) + " is " + std::to_string(mesh.indices[i]) +
               " but the mesh has only " + std::to_string(mesh.positions.size()) + " vertices");
      return;
    }
  }
  // A mesh without one normal per vertex is lit by its faces' own normals (the shader finds them).
  const bool hasNormals = mesh.normals.size() == mesh.positions.size();
  vertexScratch_.resize(mesh.positions.size());
  MeshVertex* vertices = vertexScratch_.data();
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    vertices[i].position = mesh.positions[i];
    vertices[i].normal = hasNormals ? mesh.normals[i] : Vector3(0.0f);
  }
  if (!gpu.vao) {
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vertexBuffer);
    glGenBuffers(1, &gpu.indexBuffer);
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    glEnableVertexAttribArray(kPositionSlot);
    glVertexAttribPointer(kPositionSlot, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(kNormalSlot);
    glVertexAttribPointer(kNormalSlot, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    // One value per instance, from the buffer the renderer points them at before each draw.
    for (GLuint slot = kModelSlot; slot <= kInstanceColorSlot; ++slot) {
      glEnableVertexAttribArray(slot);
      glVertexAttribDivisor(slot, 1);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
  } else {
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
  }
  const GLenum usage = item.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.positions.size() * sizeof(MeshVertex)), vertices,
               usage);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
               mesh.indices.data(), usage);
  glBindVertexArray(0);
  gpu.usable = true;
}

void MeshCache::evict(uint64_t frame) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    GpuMesh& gpu = it->second;
    const bool idle = gpu.lastUsedFrame != frame;
    if (idle && (gpu.owner.expired() || frame - gpu.lastUsedFrame > kIdleFramesKept)) {
      release(gpu);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace tall::gl
