// Collider components: the sphere, box and capsule shapes that scene objects put into the physics
// world, and the record a collision callback receives.
#pragma once

#include "platform/core/component.h"
#include "platform/physics/physics.h"
#include "platform/scene/registry.h"

#include <vector>

namespace tall {

class PhysicsSystem;
class Rigidbody;

// One point where two colliders meet, as seen from the collider that receives the callback.
struct CollisionContact {
  Vector3 point{0.0f};
  Vector3 normal{0.0f};  // from the other collider towards this one
  float impulse = 0.0f;  // newton-seconds the solver spent at this point in the step
};

// What onCollisionBegin receives. The pointers stay valid for the callback; hold a Handle to keep them.
struct Collision {
  SceneObject* other = nullptr;        // the other body's object, or the other collider's for a static one
  Collider* otherCollider = nullptr;
  Rigidbody* otherRigidbody = nullptr;  // null for a static collider
  int otherLayer = 0;                  // the layer of `other`
  Collider* collider = nullptr;        // this side's collider (on this object or a child of its body)
  std::vector<CollisionContact> contacts;
};

// A shape on its object, sized by the object's scale. Under a Rigidbody (on the object or an
// ancestor) it is part of that body; without one it is static. Its layer is its object's layer.
// Switching the component off takes the shape out of the world; every change takes effect before
// the next step or query.
class Collider : public Component {
 public:
  static constexpr const char* kTypeName = "Collider";

  bool isTrigger() const { return isTrigger_; }
  void setIsTrigger(bool trigger) { isTrigger_ = trigger; }
  // In the object's own frame, before scale.
  Vector3 center() const { return center_; }
  void setCenter(Vector3 center) { center_ = center; }
  float friction() const { return friction_; }
  float restitution() const { return restitution_; }
  void setMaterial(float friction, float restitution);

  // The Rigidbody this collider moves with: the nearest one, active and enabled, on its object or an
  // ancestor. Null for a static collider.
  Rigidbody* attachedRigidbody() const;
  // Whether the shape is in the world now (enabled, on an active object, and synced since).
  bool inWorld() const;

  // The shape in the object's frame; the derived classes fill in their own dimensions.
  virtual ShapeGeometry geometry() const = 0;

  void onEnable() override;

  template <class T>
  static void declareColliderFields(FieldList<T>& f) {
    f.field("isTrigger", &Collider::isTrigger_);
    f.field("center", &Collider::center_);
    f.field("friction", &Collider::friction_);
    f.field("restitution", &Collider::restitution_);
  }

 private:
  friend class PhysicsSystem;

  bool isTrigger_ = false;
  Vector3 center_{0.0f};
  float friction_ = 0.6f;
  float restitution_ = 0.0f;
  // Set by the physics system that tracks this collider.
  PhysicsSystem* system_ = nullptr;
  int record_ = -1;
};

class SphereCollider : public Collider {
 public:
  TALL_COMPONENT(SphereCollider)
  float radius() const { return radius_; }
  void setRadius(float radius) { radius_ = radius; }
  ShapeGeometry geometry() const override;
  static void declareFields(FieldList<SphereCollider>& f);

 private:
  float radius_ = 0.5f;
};

class BoxCollider : public Collider {
 public:
  TALL_COMPONENT(BoxCollider)
  // Full edge lengths, before scale.
  Vector3 size() const { return size_; }
  void setSize(Vector3 size) { size_ = size; }
  ShapeGeometry geometry() const override;
  static void declareFields(FieldList<BoxCollider>& f);

 private:
  Vector3 size_{1.0f};
};

class CapsuleCollider : public Collider {
 public:
  TALL_COMPONENT(CapsuleCollider)
  float radius() const { return radius_; }
  void setRadius(float radius) { radius_ = radius; }
  // End to end, caps included.
  float height() const { return height_; }
  void setHeight(float height) { height_ = height; }
  // The local axis the height runs along: 0 x, 1 y, 2 z.
  int direction() const { return direction_; }
  void setDirection(int direction) { direction_ = direction; }
  ShapeGeometry geometry() const override;
  static void declareFields(FieldList<CapsuleCollider>& f);

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace tall
