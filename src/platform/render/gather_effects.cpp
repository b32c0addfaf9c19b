#include "platform/core/scene_object.h"
#include "platform/fx/particle_emitter.h"
#include "platform/physics/physics_system.h"
#include "platform/render/gather_parts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tall::render_detail {

namespace {

// The ray starts this far above the object, so a pivot standing exactly on the ground (a lion's
// feet) still finds it: a ray starting on or inside a collider does not hit that collider.
constexpr float kShadowRayLift = 0.25f;

std::vector<ShapeId> ownShapes(const PhysicsSystem& physics, const SceneObject& object) {
  std::vector<ShapeId> shapes;
  for (const Collider* c : object.getComponentsInChildren<Collider>(true)) {
    const ShapeId id = physics.shapeOf(*c);
    if (!id.isNull()) shapes.push_back(id);
  }
  return shapes;
}

}  // namespace

// The world is asked as the last physics step left it, without bringing it up to date first:
// a physics query would teleport bodies that code moved since, and drawing must never change how
// the game plays. Static ground does not move between steps, so the disc is where it should be.
void gatherShadows(const World& world, RenderFrame& frame) {
  const PhysicsSystem* physics = PhysicsSystem::find(world);
  if (!physics) return;
  const Vector3 down(0.0f, -1.0f, 0.0f);
  for (BlobShadow* shadow : world.findAllActive<BlobShadow>()) {
    if (!shadow->enabled() || shadow->pendingDestroy()) continue;
    if (!(shadow->radius > 0.0f) || !(shadow->opacity > 0.0f) || !(shadow->maxDistance > 0.0f)) continue;
    const Transform& t = shadow->transform();
    const Vector3 origin = t.position() + Vector3(0.0f, kShadowRayLift, 0.0f);
    const std::vector<ShapeId> own = ownShapes(*physics, shadow->object());
    const std::vector<RayHit> hits =
        physics->physicsWorld().rayCastAll(origin, down, shadow->maxDistance + kShadowRayLift, kAllLayers, false);
    for (const RayHit& hit : hits) {
      if (std::find(own.begin(), own.end(), hit.shape) != own.end()) continue;
      const float height = std::max(hit.distance - kShadowRayLift, 0.0f);
      const Vector3 scale = t.lossyScale();
      ShadowDisc disc;
      disc.center = hit.point;
      disc.normal = hit.normal;
      disc.radius = shadow->radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
      disc.opacity = shadow->opacity * (1.0f - height / shadow->maxDistance);
      if (disc.radius > 0.0f && disc.opacity > 0.0f) frame.shadows.push_back(disc);
      break;
    }
  }
}

void gatherBillboards(const World& world, RenderFrame& frame) {
  const CameraView& camera = frame.camera;
  for (const ParticleEmitter* emitter : world.findAllActive<ParticleEmitter>()) {
    if (!emitter->enabled() || emitter->pendingDestroy()) continue;
    for (const Particle& p : emitter->particles()) {
      if (!(p.size > 0.0f)) continue;
      Billboard b{emitter->worldPosition(p), p.size, p.color};
      const Vector3 half(b.size * 0.5f);
      if (!boxInView(camera, Bounds{b.position - half, b.position + half})) continue;
      frame.billboards.push_back(b);
    }
  }
  auto depth = [&](const Billboard& b) { return glm::dot(b.position - camera.position, camera.forward); };
  std::stable_sort(frame.billboards.begin(), frame.billboards.end(),
                   [&](const Billboard& a, const Billboard& b) { return depth(a) > depth(b); });
}

}  // namespace tall::render_detail
