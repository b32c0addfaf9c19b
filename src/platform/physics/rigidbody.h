// The Rigidbody component: makes its object (with the colliders on it and below it) one body of
// the physics world, moved by the solver or, when kinematic, by code through its transform.
#pragma once

#include "platform/core/component.h"
#include "platform/physics/physics.h"
#include "platform/scene/registry.h"

#include <optional>
#include <vector>

namespace tall {

class PhysicsSystem;

// The body lives in the world while the component is enabled on an active object; it is created at
// the transform's pose before the next step or query. Values set before that (velocity, forces)
// are kept and applied when it is created. A dynamic body writes its pose into the transform after
// each step; setting the transform from code teleports it. A kinematic body follows its transform
// (or movePosition/moveRotation) and pushes dynamic bodies out of its way as it goes.
class Rigidbody : public Component {
 public:
  TALL_COMPONENT(Rigidbody)

  float mass() const { return mass_; }
  void setMass(float mass);  // kilograms; refused (logged) unless positive and finite
  bool isKinematic() const { return isKinematic_; }
  void setIsKinematic(bool kinematic);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool useGravity);
  // Off: the body touches nothing and raises no events; queries still see its colliders.
  bool detectCollisions() const { return detectCollisions_; }
  void setDetectCollisions(bool detect);
  float drag() const { return drag_; }  // linear damping per second
  void setDrag(float drag);             // refused (logged) when negative
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float angularDrag);

  // Velocity of the centre of mass, world units per second.
  Vector3 velocity() const;
  void setVelocity(Vector3 velocity);
  // Degrees per second about the vector's direction.
  Vector3 angularVelocity() const;
  void setAngularVelocity(Vector3 degreesPerSecond);
  // kForce: newtons over the next step; kImpulse: newton-seconds, the velocity changes at once by
  // force / mass. Kinematic bodies ignore forces.
  void addForce(Vector3 force, ForceMode mode = ForceMode::kForce);
  void addForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::kForce);
  void addTorque(Vector3 torque, ForceMode mode = ForceMode::kForce);
  Vector3 worldCenterOfMass() const;

  bool isSleeping() const;
  void sleep();
  void wakeUp();

  // The pose to reach at the end of the next step. A kinematic body travels there with the matching
  // velocity (pushing what is in the way) and its transform is set to it after the step; a dynamic
  // body is teleported.
  void movePosition(Vector3 position);
  void moveRotation(Quaternion rotation);

  // Whether the body is in the world now.
  bool inWorld() const;

  void onEnable() override;
  static void declareFields(FieldList<Rigidbody>& f);

 private:
  friend class PhysicsSystem;

  enum class PendingKind { kForce, kForceAtPosition, kTorque };
  struct PendingForce {
    PendingKind kind;
    Vector3 value;
    Vector3 point;
    ForceMode mode;
  };
  // The live body in the world, or null (and id untouched) when there is none.
  PhysicsWorld* bound(BodyId& id) const;

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  bool detectCollisions_ = true;

  // Waiting for the body to exist.
  Vector3 pendingVelocity_{0.0f};
  Vector3 pendingAngularVelocity_{0.0f};
  std::vector<PendingForce> pendingForces_;
  // Taken by the next step.
  std::optional<Vector3> movePosition_;
  std::optional<Quaternion> moveRotation_;

  PhysicsSystem* system_ = nullptr;
  int record_ = -1;
};

}  // namespace tall
