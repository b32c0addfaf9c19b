// The rope collider component: lends the physics collider on its object (sphere, box or capsule)
// to every rope in the world, so that necks and ropes bump into level objects.
#pragma once

#include "platform/core/component.h"
#include "platform/physics/collider.h"
#include "platform/rope/rope.h"
#include "platform/scene/registry.h"

#include <cstdint>
#include <string>

namespace tall {

class ParticleRope;
class RopeSystem;

// While it is enabled and its object is active, the shape of the first Collider on its own object
// (its geometry and centre, the object's world pose and lossy scale) is a collider of every rope of
// the world's RopeSystem, updated before each rope step. The ropes meet the shape whether or not
// the collider is a trigger, but not while the collider itself is switched off or being destroyed:
// then the shape is out of the ropes and its index is kept for when it comes back. Disabling this
// component (or deactivating its object) takes it out of every rope at once for the index-to-
// collider map and before the next rope step for the solvers; enabling it again gives it new
// indices.
class RopeCollider : public Component {
 public:
  TALL_COMPONENT(RopeCollider)

  // The physics collider whose shape the ropes meet: the first on this object; null when none.
  Collider* physicsCollider() const;
  // The shape and world pose the ropes see, scale baked in. Empty when they could be made;
  // otherwise what is wrong (no collider on the object, a capsule direction that is no axis).
  std::string ropeShape(RopeShape& shape, RopePose& pose) const;
  // Registered with a rope system and not on its way out: the ropes hold its shape.
  bool registered() const { return registration_ != 0; }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class RopeSystem;
  friend class ParticleRope;

  // Logs `message` unless it was the last one logged for this component.
  void reportOnce(const std::string& message);

  RopeSystem* system_ = nullptr;
  // Which registration this is: a binding in a rope made for an earlier one is stale. 0: none.
  std::uint64_t registration_ = 0;
  mutable Handle<Collider> collider_;
  std::string lastReport_;
};

// The rope solver's view of a physics collider's shape, following the physics rules for scale:
// a box's size and the centre scale per axis; a sphere's radius takes the largest absolute scale;
// a capsule's height takes the scale of its axis and its radius the larger of the other two.
// `position` and `rotation` are the object's world pose, `scale` its lossy scale. Returns what is
// wrong with the geometry when it cannot be converted (a capsule axis that is not 0, 1 or 2).
std::string toRopeShape(const ShapeGeometry& geometry, Vector3 position, Quaternion rotation, Vector3 scale,
                        RopeShape& shape, RopePose& pose);

}  // namespace tall
