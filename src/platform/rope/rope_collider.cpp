/*
 * Turns the physics collider on an object into the shape and pose that the rope solver works with,
 * baking scale into the sizes. ropeShape fetches the collider and the object's transform, then
 * toRopeShape converts them, and either step can return an error text instead. Enabling and
 * disabling only track or untrack the component with the world's RopeSystem.
 */
#include "platform/rope/rope_collider.h"

#include "platform/core/scene_object.h"
#include "platform/log/log.h"
#include "platform/rope/rope_system.h"

#include <algorithm>
#include <cmath>

namespace tall {

std::string toRopeShape(const ShapeGeometry& g, Vector3 position, Quaternion rotation, Vector3 scale,
                        RopeShape& shape, RopePose& pose) {
  // The centre takes the signed scale (a mirrored object mirrors its offset), sizes the absolute one.
  Vector3 size = glm::abs(scale);
  pose.position = position + rotation * (g.center * scale);
  pose.rotation = rotation;
  switch (g.type) {
    case ShapeType::kSphere:
      shape = ropeSphere(g.radius * std::max({size.x, size.y, size.z}));
      break;
    case ShapeType::kBox:
      shape = ropeBox(0.5f * g.size * size);
      break;
    case ShapeType::kCapsule: {
      int ax = g.axis;
      // On this error pose has already been written but shape has not, so use neither when the
      // returned text is non-empty.
      if (ax < 0 || ax > 2) return "the capsule's direction must be 0, 1 or 2, got " + std::to_string(ax);
      float radius = g.radius * std::max(size[(ax + 1) % 3], size[(ax + 2) % 3]);
      // The height includes both caps: height 2 and radius 0.5 at scale 1 leave a half of 0.5,
      // while height 0.6 would give -0.2 and is clamped to 0, a sphere.
      float half = std::max(0.0f, 0.5f * g.height * size[ax] - radius);
      shape = ropeCapsule(radius, half);
      // The rope solver's capsules run along their local y.
      if (ax != 1) {
        Vector3 along(0.0f);
        along[ax] = 1.0f;
        // The tilt is on the right so that it acts in the object's own frame, before the world
        // rotation.
        pose.rotation = rotation * fromToRotation(axis::kUp, along);
      }
      break;
    }
  }
  return {};
}

Collider* RopeCollider::physicsCollider() const {
  if (Collider* c = collider_.get()) return c;
  collider_ = object().getComponent<Collider>();
  return collider_.get();
}

std::string RopeCollider::ropeShape(RopeShape& shape, RopePose& pose) const {
  Collider* c = physicsCollider();
  if (!c) return "no SphereCollider, BoxCollider or CapsuleCollider on the object";
  const Transform& t = transform();
  return toRopeShape(c->geometry(), t.position(), t.rotation(), t.lossyScale(), shape, pose);
}

void RopeCollider::reportOnce(const std::string& message) {
  // Only the latest message is remembered, so two alternating ones are logged every time.
  if (message == lastReport_) return;
  lastReport_ = message;
  logError(message);
}

void RopeCollider::onEnable() {
  if (RopeSystem* system = RopeSystem::of(world())) system->track(*this);
}

void RopeCollider::onDisable() {
  if (system_) system_->untrack(*this);
}

}  // namespace tall
