/*
 * Finds the screen rectangle around what an object and its descendants draw. It goes through the
 * world's active mesh and tube renderers, keeps those under the root, and projects the corners of
 * each one's world box into one growing rectangle. A single corner that cannot be projected ends
 * the search with false.
 */
#include "platform/render/render.h"

#include "platform/mesh/mesh_filter.h"
#include "platform/mesh/mesh_renderer.h"

#include <cmath>

namespace tall {

namespace {

// A box's eight corners on the screen, added to [lo, hi]; false when a corner is level with or
// behind the camera (its place on the screen is then not a point of the picture).
bool addBox(const CameraView& camera, const Bounds& box, Vector2 screenSize, Vector2& lo, Vector2& hi, bool& any) {
  for (int i = 0; i < 8; ++i) {
    // Each bit of i picks one axis: i = 5 (binary 101) takes max x, min y and max z.
    const Vector3 corner(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z);
    Vector2 p;
    if (!worldToScreen(camera, corner, screenSize, p)) return false;
    // The first corner starts the rectangle; growing from the initial zeros would pull in the
    // screen's origin.
    lo = any ? glm::min(lo, p) : p;
    hi = any ? glm::max(hi, p) : p;
    any = true;
  }
  return true;
}

bool underOrAt(const Transform& t, const Transform& root) {
  for (const Transform* p = &t; p; p = p->parent()) {
    if (p == &root) return true;
  }
  return false;
}

}  // namespace

bool screenBoundsOf(const CameraView& camera, const SceneObject& root, Vector2 screenSize, ScreenRect& out) {
  if (!camera.valid || !root.activeInHierarchy()) return false;
  bool any = false;
  Vector2 lo(0.0f), hi(0.0f);
  const World& world = root.world();
  for (const MeshRenderer* renderer : world.findAllActive<MeshRenderer>()) {
    if (!renderer->enabled() || renderer->pendingDestroy() || !underOrAt(renderer->transform(), root.transform())) continue;
    const MeshFilter* filter = renderer->object().getComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh()) continue;
    const Bounds box = transformBounds(bounds(*filter->sharedMesh()), renderer->transform().localToWorldMatrix());
    if (!addBox(camera, box, screenSize, lo, hi, any)) return false;
  }
  for (TubeRenderer* tube : world.findAllActive<TubeRenderer>()) {
    if (!tube->enabled() || tube->pendingDestroy() || !underOrAt(tube->transform(), root.transform())) continue;
    if (const std::shared_ptr<const Mesh> mesh = tube->mesh()) {
      // Tube points are already in world space, so the box is not carried by the object's matrix.
      if (!addBox(camera, bounds(*mesh), screenSize, lo, hi, any)) return false;
    }
  }
  if (!any) return false;
  // Written only on success, as corner and size: lo (10, 20) and hi (110, 70) give a size of (100,
  // 50).
  out = ScreenRect{lo, hi - lo};
  return true;
}

}  // namespace tall
