#include "platform/render/render.h"

#include "platform/core/scene_object.h"
#include "platform/mesh/mesh_filter.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/render/gather_parts.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>

namespace tall {

namespace {

// The sun of a scene without a DirectionalLight: steeply down, a little across the run.
const Quaternion kDefaultSunRotation = eulerToRotation({50.0f, -30.0f, 0.0f});

template <class T>
T* firstEnabled(const World& world) {
  // The usual scene has one, switched on: found without walking the whole hierarchy.
  if (T* first = world.findFirstActive<T>(); !first || first->enabled()) return first;
  for (T* c : world.findAllActive<T>()) {
    if (c->enabled() && !c->pendingDestroy()) return c;
  }
  return nullptr;
}

template <class T>
bool drawable(const T* c) {
  return c->enabled() && !c->pendingDestroy();
}

void gatherLightAndSettings(const World& world, RenderFrame& frame) {
  const RenderSettings defaultSettings;
  const RenderSettings* found = firstEnabled<RenderSettings>(world);
  const RenderSettings& settings = found ? *found : defaultSettings;
  frame.clearColor = settings.clearColor;
  frame.fog = FrameFog{settings.fog, settings.fogColor, settings.fogStart, settings.fogEnd};

  const DirectionalLight defaults;
  const DirectionalLight* light = firstEnabled<DirectionalLight>(world);
  if (!light) light = &defaults;
  Vector3 direction = light == &defaults ? kDefaultSunRotation * axis::kForward : light->transform().forward();
  direction = normalizedOrZero(direction);
  if (direction == Vector3(0.0f)) direction = kDefaultSunRotation * axis::kForward;
  frame.light = FrameLight{direction, light->color, light->intensity, light->ambientColor};
}

// A distance to sort by: a transform gone to NaN sorts last instead of breaking the sort.
float sortable(float distance) {
  constexpr float kLast = std::numeric_limits<float>::infinity();
  return distance < kLast ? distance : kLast;
}

// Squashed flat on some axis (a pop-in tween starting from zero scale): nothing to see, and its
// normals could not be carried by the model matrix.
bool flattened(const Matrix4& model) { return std::fabs(glm::determinant(glm::mat3(model))) < 1e-12f; }

struct Sorted {
  std::vector<DrawItem> opaque;
  std::vector<DrawItem> transparent;
};

void addItem(Sorted& sorted, DrawItem item) {
  (item.color.w < 1.0f ? sorted.transparent : sorted.opaque).push_back(std::move(item));
}

// What every renderer of a mesh needs from it, worked out once a frame: scenery shares meshes.
struct MeshFacts {
  Bounds box;
  std::vector<SubMesh> subMeshes;
};

void gatherMeshes(const World& world, RenderFrame& frame, Sorted& sorted) {
  std::unordered_map<const Mesh*, MeshFacts> facts;
  for (MeshRenderer* renderer : world.findAllActive<MeshRenderer>()) {
    if (!drawable(renderer)) continue;
    const MeshFilter* filter = renderer->object().getComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh()) continue;
    const std::shared_ptr<const Mesh>& mesh = filter->sharedMesh();
    const Matrix4& model = renderer->transform().localToWorldMatrix();
    if (flattened(model)) continue;
    auto [known, added] = facts.try_emplace(mesh.get());
    if (added) known->second = MeshFacts{bounds(*mesh), effectiveSubMeshes(*mesh)};
    const std::vector<SubMesh>& subMeshes = known->second.subMeshes;
    const Bounds box = transformBounds(known->second.box, model);
    if (!boxInView(frame.camera, box)) {
      frame.culledItems += static_cast<int>(subMeshes.size());
      continue;
    }
    for (const SubMesh& sub : subMeshes) {
      if (sub.indexCount == 0 || uint64_t(sub.indexStart) + sub.indexCount > mesh->indices.size()) continue;
      const Material* material = renderer->material(sub.materialSlot);
      DrawItem item;
      item.mesh = mesh.get();
      item.keepAlive = mesh;
      item.key = MeshKey{mesh.get(), 0};
      item.model = model;
      item.color = material ? material->mainColor : Material{}.mainColor;
      item.indexStart = sub.indexStart;
      item.indexCount = sub.indexCount;
      item.worldBounds = box;
      addItem(sorted, std::move(item));
    }
  }
}

void gatherTubes(const World& world, RenderFrame& frame, Sorted& sorted) {
  for (TubeRenderer* tube : world.findAllActive<TubeRenderer>()) {
    if (!drawable(tube)) continue;
    std::shared_ptr<const Mesh> mesh = tube->mesh();
    if (!mesh) continue;
    const Bounds box = bounds(*mesh);  // built in world space
    if (!boxInView(frame.camera, box)) {
      ++frame.culledItems;
      continue;
    }
    DrawItem item;
    item.mesh = mesh.get();
    item.key = MeshKey{tube, tube->meshRevision()};
    item.keepAlive = std::move(mesh);
    item.dynamic = true;
    item.color = tube->color;
    item.indexCount = static_cast<uint32_t>(item.mesh->indices.size());
    item.worldBounds = box;
    addItem(sorted, std::move(item));
  }
}

struct RunKey {
  MeshKey key;
  const Mesh* mesh = nullptr;
  uint32_t indexStart = 0;
  uint32_t indexCount = 0;
  friend bool operator==(const RunKey&, const RunKey&) = default;
};

struct RunKeyHash {
  size_t operator()(const RunKey& k) const {
    size_t h = std::hash<const void*>()(k.key.id);
    for (uint64_t part : {k.key.revision, uint64_t(k.indexStart) << 32 | k.indexCount}) {
      h ^= std::hash<uint64_t>()(part) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    }
    return h;
  }
};

RunKey runKey(const DrawItem& item) { return {item.key, item.mesh, item.indexStart, item.indexCount}; }

// Orders the opaque items for drawing: near to far, so that depth testing rejects the pixels of
// what lies behind before they are shaded, then gathered into groups one instanced call draws,
// each group at the place of its nearest item. An item goes by how far from the camera its
// bounds can reach at most: a long ground box comes after everything standing on it. Depth
// testing makes this order invisible apart from exact ties.
void orderOpaque(std::vector<DrawItem>& items, Vector3 eye) {
  struct Place {
    float reach;
    size_t item;
  };
  std::vector<Place> places(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const Bounds& b = items[i].worldBounds;
    places[i] = {sortable(glm::length(b.center() - eye) + 0.5f * glm::length(b.size())), i};
  }
  std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.reach < b.reach; });

  std::unordered_map<RunKey, size_t, RunKeyHash> groupOf;
  std::vector<size_t> group(items.size());
  std::vector<size_t> sizes;
  for (const Place& p : places) {
    auto [it, added] = groupOf.try_emplace(runKey(items[p.item]), sizes.size());
    if (added) sizes.push_back(0);
    group[p.item] = it->second;
    ++sizes[it->second];
  }
  std::vector<size_t> next(sizes.size());
  for (size_t g = 1; g < sizes.size(); ++g) next[g] = next[g - 1] + sizes[g - 1];
  std::vector<DrawItem> ordered(items.size());
  for (const Place& p : places) ordered[next[group[p.item]]++] = std::move(items[p.item]);
  items = std::move(ordered);
}

}  // namespace

bool drawnTogether(const DrawItem& a, const DrawItem& b) { return runKey(a) == runKey(b); }

size_t drawRunEnd(const RenderFrame& frame, size_t begin) {
  const size_t opaque = std::min(frame.opaqueCount, frame.items.size());
  const size_t end = begin < opaque ? opaque : frame.items.size();
  if (begin >= end) return end;
  size_t i = begin + 1;
  while (i < end && drawnTogether(frame.items[begin], frame.items[i])) ++i;
  return i;
}

RenderFrame gatherFrame(const World& world, Vector2 screenSize) {
  RenderFrame frame;
  frame.screenSize = screenSize;
  gatherLightAndSettings(world, frame);
  frame.camera = mainCameraView(world, screenSize);
  if (!frame.camera.valid) return frame;

  Sorted sorted;
  gatherMeshes(world, frame, sorted);
  gatherTubes(world, frame, sorted);
  // Blending needs the far ones first; a stable sort keeps equal distances in hierarchy order.
  const Vector3 eye = frame.camera.position;
  auto distance2 = [&](const DrawItem& item) {
    const Vector3 d = item.worldBounds.center() - eye;
    return sortable(glm::dot(d, d));
  };
  std::stable_sort(sorted.transparent.begin(), sorted.transparent.end(),
                   [&](const DrawItem& a, const DrawItem& b) { return distance2(a) > distance2(b); });
  orderOpaque(sorted.opaque, frame.camera.position);
  frame.opaqueCount = sorted.opaque.size();
  frame.items = std::move(sorted.opaque);
  frame.items.insert(frame.items.end(), std::make_move_iterator(sorted.transparent.begin()),
                     std::make_move_iterator(sorted.transparent.end()));

  render_detail::gatherShadows(world, frame);
  render_detail::gatherBillboards(world, frame);
  return frame;
}

}  // namespace tall
