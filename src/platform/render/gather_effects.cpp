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

// The shapes of the colliders on the object and below it, active or not.
void collectOwnShapes(const PhysicsSystem& physics, const SceneObject& object, std::vector<ShapeId>& out) {
  for (const auto& c : object.components()) {
    if (const auto* collider = dynamic_cast<const Collider*>(c.get())) {
      const ShapeId id = physics.shapeOf(*collider);
      if (!id.isNull()) out.push_back(id);
    }
  }
  for (const Transform* child : object.transform().children()) collectOwnShapes(physics, child->object(), out);
}

}  // namespace

// The world is asked as the last physics step left it, without bringing it up to date first:
// a physics query would teleport bodies that code moved since, and drawing must never change how
// the game plays. Static ground does not move between steps, so the disc is where it should be.
void gatherShadows(const PhysicsSystem* physics, const std::vector<BlobShadow*>& shadows, ShadowScratch& scratch,
                   RenderFrame& frame) {
  if (!physics) return;
  const Vector3 down(0.0f, -1.0f, 0.0f);
  for (const BlobShadow* shadow : shadows) {
    if (!shadow->enabled() || shadow->pendingDestroy()) continue;
    if (!(shadow->radius > 0.0f) || !(shadow->opacity > 0.0f) || !(shadow->maxDistance > 0.0f)) continue;
    const Transform& t = shadow->transform();
    const Vector3 origin = t.position() + Vector3(0.0f, kShadowRayLift, 0.0f);
    scratch.own.clear();
    collectOwnShapes(*physics, shadow->object(), scratch.own);
    physics->physicsWorld().rayCastAll(origin, down, shadow->maxDistance + kShadowRayLift, scratch.hits, kAllLayers,
                                       false);
    for (const RayHit& hit : scratch.hits) {
      if (std::find(scratch.own.begin(), scratch.own.end(), hit.shape) != scratch.own.end()) continue;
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

void gatherBillboards(const std::vector<ParticleEmitter*>& emitters, BillboardScratch& scratch, RenderFrame& frame) {
  const CameraView& camera = frame.camera;
  scratch.unsorted.clear();
  scratch.order.clear();
  for (const ParticleEmitter* emitter : emitters) {
    if (!emitter->enabled() || emitter->pendingDestroy()) continue;
    for (const Particle& p : emitter->particles()) {
      if (!(p.size > 0.0f)) continue;
      Billboard b{emitter->worldPosition(p), p.size, p.color};
      const Vector3 half(b.size * 0.5f);
      if (!boxInView(camera, Bounds{b.position - half, b.position + half})) continue;
      const float depth = glm::dot(b.position - camera.position, camera.forward);
      scratch.order.emplace_back(-depth, uint32_t(scratch.unsorted.size()));
      scratch.unsorted.push_back(b);
    }
  }
  // Farthest first; equal depths keep the emitters' order (the index breaks the tie, so a plain
  // sort does what a stable one would without its buffer).
  std::sort(scratch.order.begin(), scratch.order.end());
  for (const auto& [negDepth, index] : scratch.order) frame.billboards.push_back(scratch.unsorted[index]);
}

}  // namespace tall::render_detail
