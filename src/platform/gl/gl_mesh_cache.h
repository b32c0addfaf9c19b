// The GPU copies of meshes, keyed by DrawItem::key: a mesh is uploaded once and drawn from its
// buffers every frame after; a tube is uploaded again whenever its revision changes.
#pragma once

#include "platform/gl/gl_api.h"
#include "platform/render/render.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tall::gl {

struct GpuMesh {
  GLuint vao = 0;  // the lit program's per-instance attributes are enabled, their buffer left to the draw
  GLuint vertexBuffer = 0;
  GLuint indexBuffer = 0;
  uint64_t revision = 0;
  // The mesh uploaded: a key whose mesh went away and whose address came back for another mesh
  // is told apart by this owner (a different control block), so it is never drawn stale.
  std::weak_ptr<const Mesh> owner;
  uint64_t lastUsedFrame = 0;
  bool uploaded = false;  // once tried, even when it turned out unusable (so a fault is logged once)
  bool usable = false;  // false: the mesh has indices past its vertices and is never drawn
};

class MeshCache {
 public:
  // What the lit program reads per vertex, as uploaded.
  struct Vertex {
    Vector3 position;
    Vector3 normal;
  };
  MeshCache() = default;
  ~MeshCache();
  MeshCache(const MeshCache&) = delete;
  MeshCache& operator=(const MeshCache&) = delete;

  // The GPU copy of the item's mesh, uploaded now when it has none or an outdated one; null when
  // the mesh cannot be drawn.
  const GpuMesh* prepare(const DrawItem& item, uint64_t frame);
  // Frees the copies not drawn this frame whose mesh is gone, and those not drawn for a while.
  void evict(uint64_t frame);
  void clear();
  // Drops every entry without deleting its GPU objects (their context is gone).
  void forget() { entries_.clear(); }
  size_t size() const { return entries_.size(); }

 private:
  void upload(GpuMesh& gpu, const DrawItem& item);

  std::unordered_map<const void*, GpuMesh> entries_;
  std::vector<Vertex> vertexScratch_;  // a tube uploaded again every frame reuses its storage
};

}  // namespace tall::gl
