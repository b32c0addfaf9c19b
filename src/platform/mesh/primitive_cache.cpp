#include "platform/mesh/mesh_filter.h"

#include <vector>
#include <cstring>
#include <map>
#include <mutex>

namespace tall {
namespace {

// The shape and the parameters it reads. Parameters the shape ignores stay zero so they never split
// a shared mesh; floats go in as bit patterns so that every value, NaN too, orders in the map.
using PrimitiveKey = std::vector<uint32_t>;

uint32_t bits(float v) {
  uint32_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

PrimitiveKey keyOf(MeshPrimitive shape, const PrimitiveParams& p) {
  const bool usesSize = shape == MeshPrimitive::Box || shape == MeshPrimitive::Plane;
  const bool usesRadius = shape != MeshPrimitive::None && shape != MeshPrimitive::Hull && !usesSize;
  PrimitiveKey key(7, 0u);
  key[0] = static_cast<uint32_t>(shape);
  if (usesSize) {
    key[1] = bits(p.size.x);
    key[2] = shape == MeshPrimitive::Box ? bits(p.size.y) : 0u;  // a plane has no thickness
    key[3] = bits(p.size.z);
  }
  if (usesRadius) {
    key[4] = bits(p.radius);
    key[5] = shape == MeshPrimitive::Sphere ? static_cast<uint32_t>(p.rings) : bits(p.height);
    key[6] = static_cast<uint32_t>(p.segments);
  }
  if (shape == MeshPrimitive::Hull) {
    key.push_back(bits(p.bevel));
    for (const Vector4& s : p.sections) {
      for (int i = 0; i < 4; ++i) key.push_back(bits(s[i]));
    }
  }
  return key;
}

// Holds the meshes weakly: a mesh lives as long as some filter (or a frame being drawn) holds it,
// so a level that is gone leaves nothing behind but entries swept on a later insert.
struct PrimitiveCache {
  std::mutex mutex;
  std::map<PrimitiveKey, std::weak_ptr<const Mesh>> meshes;
  size_t sweepAt = 64;

  void sweep() {
    for (auto it = meshes.begin(); it != meshes.end();) {
      it = it->second.expired() ? meshes.erase(it) : std::next(it);
    }
    sweepAt = meshes.size() * 2 > 64 ? meshes.size() * 2 : 64;
  }
};

PrimitiveCache& cache() {
  static PrimitiveCache instance;
  return instance;
}

}  // namespace

std::shared_ptr<const Mesh> sharedPrimitive(MeshPrimitive shape, const PrimitiveParams& params) {
  if (shape == MeshPrimitive::None) return nullptr;
  PrimitiveCache& c = cache();
  const PrimitiveKey key = keyOf(shape, params);
  const std::lock_guard<std::mutex> lock(c.mutex);
  std::weak_ptr<const Mesh>& slot = c.meshes[key];
  if (std::shared_ptr<const Mesh> alive = slot.lock()) return alive;
  auto mesh = std::make_shared<const Mesh>(buildPrimitive(shape, params));
  slot = mesh;
  if (c.meshes.size() >= c.sweepAt) c.sweep();
  return mesh;
}

}  // namespace tall
