/*
 * Collider components store plain settings and describe themselves on demand: geometry() packs the
 * current fields, unscaled, into a ShapeGeometry, and enabling hands the collider to its world's
 * physics system.
 */
#include "platform/physics/collider.h"

#include "platform/core/scene_object.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace tall {

// A contact uses the geometric mean of both frictions, so 0.9 against 0.4 gives 0.6, and the
// larger restitution.
void Collider::setMaterial(float friction, float restitution) {
  friction_ = friction;
  restitution_ = restitution;
}

Rigidbody* Collider::attachedRigidbody() const {
  for (const Transform* t = &transform(); t; t = t->parent()) {
    for (const auto& c : t->object().components()) {
      auto* rb = dynamic_cast<Rigidbody*>(c.get());
      // A body that is disabled or about to be destroyed is passed over, so the search can still
      // end at an ancestor's.
      if (rb && rb->isActiveAndEnabled() && !rb->pendingDestroy()) return rb;
    }
  }
  return nullptr;
}

// Being tracked is not enough: the shape id stays null until the system has made the shape.
bool Collider::inWorld() const { return system_ && !system_->shapeOf(*this).isNull(); }

void Collider::onEnable() {
  if (PhysicsSystem* system = PhysicsSystem::find(world())) system->track(*this);
}

ShapeGeometry SphereCollider::geometry() const {
  ShapeGeometry g;
  g.type = ShapeType::kSphere;
  g.center = center();
  g.radius = radius_;
  return g;
}

void SphereCollider::declareFields(FieldList<SphereCollider>& f) {
  declareColliderFields(f);
  f.field("radius", &SphereCollider::radius_);
}

ShapeGeometry BoxCollider::geometry() const {
  ShapeGeometry g;
  g.type = ShapeType::kBox;
  g.center = center();
  g.size = size_;
  return g;
}

void BoxCollider::declareFields(FieldList<BoxCollider>& f) {
  declareColliderFields(f);
  f.field("size", &BoxCollider::size_);
}

ShapeGeometry CapsuleCollider::geometry() const {
  ShapeGeometry g;
  g.type = ShapeType::kCapsule;
  g.center = center();
  g.radius = radius_;
  // Caps included: height 2 with radius 0.5 leaves a straight middle of 1.
  g.height = height_;
  g.axis = direction_;
  return g;
}

void CapsuleCollider::declareFields(FieldList<CapsuleCollider>& f) {
  declareColliderFields(f);
  f.field("radius", &CapsuleCollider::radius_);
  f.field("height", &CapsuleCollider::height_);
  f.field("direction", &CapsuleCollider::direction_);
}

}  // namespace tall
