#include "platform/render/render.h"

#include "platform/core/scene_object.h"
#include "platform/mesh/mesh_filter.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/render/gather_parts.h"

#include <algorithm>
#include <cmath>

namespace tall {

namespace {

// The sun of a scene without a DirectionalLight: steeply down, a little across the run.
const Quaternion kDefaultSunRotation = eulerToRotation({50.0f, -30.0f, 0.0f});

template <class T>
T* firstEnabled(const World& world) {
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

void gatherMeshes(const World& world, RenderFrame& frame, Sorted& sorted) {
  for (MeshRenderer* renderer : world.findAllActive<MeshRenderer>()) {
    if (!drawable(renderer)) continue;
    const MeshFilter* filter = renderer->object().getComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh()) continue;
    const std::shared_ptr<const Mesh>& mesh = filter->sharedMesh();
    const Matrix4& model = renderer->transform().localToWorldMatrix();
    if (flattened(model)) continue;
    const std::vector<SubMesh> subMeshes = effectiveSubMeshes(*mesh);
    const Bounds box = transformBounds(bounds(*mesh), model);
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

}  // namespace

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
    return glm::dot(d, d);
  };
  std::stable_sort(sorted.transparent.begin(), sorted.transparent.end(),
                   [&](const DrawItem& a, const DrawItem& b) { return distance2(a) > distance2(b); });
  frame.opaqueCount = sorted.opaque.size();
  frame.items = std::move(sorted.opaque);
  frame.items.insert(frame.items.end(), std::make_move_iterator(sorted.transparent.begin()),
                     std::make_move_iterator(sorted.transparent.end()));

  render_detail::gatherShadows(world, frame);
  render_detail::gatherBillboards(world, frame);
  return frame;
}

}  // namespace tall
