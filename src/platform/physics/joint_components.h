// Joint components: a fixed joint and a ball joint with swing and twist limits, holding the
// Rigidbody on their object to another Rigidbody or to the world (ragdoll bones, a lion's grip).
#pragma once

#include "platform/core/component.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/registry.h"

#include <string>

namespace tall {

// A joint needs a Rigidbody on its own object (body A, the bone) and holds it to `connectedBody`
// (body B, its parent), or to the world when that is empty (never set, or destroyed since). The
// joint is made from the two transforms' poses at the moment it comes into the world; changing a
// setting remakes it from the poses of that moment. While the connected body is out of the world
// (its object inactive) the joint waits. Switching the component off or destroying it frees the
// two bodies.
class JointComponent : public Component {
 public:
  static constexpr const char* kTypeName = "Joint";

  Rigidbody* connectedBody() const { return connectedBody_.get(); }
  void setConnectedBody(Rigidbody* body) { connectedBody_ = Handle<Rigidbody>(body); }
  // Off (the default): the two bodies pass through each other.
  bool enableCollision() const { return enableCollision_; }
  void setEnableCollision(bool enable) { enableCollision_ = enable; }

  // Whether the joint is in the world now.
  bool inWorld() const;

  virtual JointType jointType() const = 0;

  void onEnable() override;

 protected:
  template <class T>
  static void declareJointFields(FieldList<T>& f) {
    f.field("connectedBody", &JointComponent::connectedBody_);
    f.field("enableCollision", &JointComponent::enableCollision_);
  }

 private:
  friend class PhysicsSystem;

  Handle<Rigidbody> connectedBody_;
  bool enableCollision_ = false;
  PhysicsSystem* system_ = nullptr;
  int record_ = -1;
};

// Keeps the two bodies as they were when the joint was made: no relative motion at all.
class FixedJoint : public JointComponent {
 public:
  TALL_COMPONENT(FixedJoint)
  JointType jointType() const override { return JointType::kFixed; }
  static void declareFields(FieldList<FixedJoint>& f);
};

// Holds the anchor (a point in the object's own frame) to the same point on the connected body and
// leaves the rotation free within limits: `axis` (in the object's frame) may swing up to
// `swingLimit` degrees away from where it was when the joint was made, and the body may twist about
// it from `twistMin` to `twistMax` degrees. 180 / -180..180 means no limit.
class BallJoint : public JointComponent {
 public:
  TALL_COMPONENT(BallJoint)
  JointType jointType() const override { return JointType::kBall; }

  Vector3 anchor() const { return anchor_; }
  void setAnchor(Vector3 anchor) { anchor_ = anchor; }
  Vector3 axis() const { return axis_; }
  void setAxis(Vector3 axis) { axis_ = axis; }
  float swingLimit() const { return swingLimit_; }
  void setSwingLimit(float degrees) { swingLimit_ = degrees; }
  float twistMin() const { return twistMin_; }
  float twistMax() const { return twistMax_; }
  void setTwistLimits(float minDegrees, float maxDegrees) {
    twistMin_ = minDegrees;
    twistMax_ = maxDegrees;
  }

  static void declareFields(FieldList<BallJoint>& f);

 private:
  Vector3 anchor_{0.0f};
  Vector3 axis_{0.0f, 1.0f, 0.0f};
  float swingLimit_ = 180.0f;
  float twistMin_ = -180.0f;
  float twistMax_ = 180.0f;
};

}  // namespace tall
