/*
 * Enabling a joint component hands it to its world's PhysicsSystem, if there is one, and inWorld
 * later asks the system stored in the component whether a joint exists. Both kinds declare the
 * shared fields first.
 */
#include "platform/physics/joint_components.h"

#include "platform/physics/physics_system.h"

namespace tall {

bool JointComponent::inWorld() const { return system_ && !system_->jointOf(*this).isNull(); }

void JointComponent::onEnable() {
  if (PhysicsSystem* system = PhysicsSystem::find(world())) system->track(*this);
}

void FixedJoint::declareFields(FieldList<FixedJoint>& f) { declareJointFields(f); }

void BallJoint::declareFields(FieldList<BallJoint>& f) {
  declareJointFields(f);
  f.field("anchor", &BallJoint::anchor_);
  f.field("axis", &BallJoint::axis_);
  f.field("swingLimit", &BallJoint::swingLimit_);
  f.field("twistMin", &BallJoint::twistMin_);
  f.field("twistMax", &BallJoint::twistMax_);
}

}  // namespace tall
