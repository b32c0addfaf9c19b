// Constraint rows of one step: contacts and joints, solved together by sequential impulses.
#pragma once

#include "platform/physics/world.h"

#include <vector>

namespace tall::physics {

// What the solver needs of a body, packed for the inner loops. Static, kinematic and sleeping bodies
// have zero inverse mass: impulses leave them alone, and kinematic ones keep their target velocity.
struct SolverBody {
  Vector3 v{0.0f};
  Vector3 w{0.0f};
  float invMass = 0.0f;
  glm::mat3 invInertia{0.0f};  // world frame
  Vector3 com{0.0f};
  Quaternion q = identityRotation();
};

inline void applyImpulse(SolverBody& a, SolverBody& b, Vector3 rA, Vector3 rB, Vector3 impulse) {
  a.v -= a.invMass * impulse;
  a.w -= a.invInertia * glm::cross(rA, impulse);
  b.v += b.invMass * impulse;
  b.w += b.invInertia * glm::cross(rB, impulse);
}

inline Vector3 relativeVelocityAt(const SolverBody& a, const SolverBody& b, Vector3 rA, Vector3 rB) {
  return b.v + glm::cross(b.w, rB) - a.v - glm::cross(a.w, rA);
}

// Moves a body's centre of mass and turns it by a position-level correction.
inline void applyPositionImpulse(SolverBody& body, Vector3 r, Vector3 impulse, float sign) {
  if (body.invMass == 0.0f) return;
  body.com += sign * body.invMass * impulse;
  body.q = integrateRotation(body.q, sign * (body.invInertia * glm::cross(r, impulse)));
}

// One direction at one contact point, with the body responses worked out once per step.
struct ContactRow {
  Vector3 angularA{0.0f}, angularB{0.0f};    // rA x dir, rB x dir
  Vector3 responseA{0.0f}, responseB{0.0f};  // inverse inertia times the above
  float mass = 0.0f;                         // 1 / effective mass along dir
};

struct ContactConstraintPoint {
  Vector3 rA{0.0f}, rB{0.0f};
  ContactRow normal;
  ContactRow tangent1;
  ContactRow tangent2;
  float separation = 0.0f;
  float normalImpulse = 0.0f;
  float tangentImpulse1 = 0.0f;
  float tangentImpulse2 = 0.0f;
  float maxNormalImpulse = 0.0f;
  float relativeVelocity = 0.0f;
};

struct ContactConstraint {
  int contact = -1;
  int bodyA = 0;
  int bodyB = 0;
  Vector3 normal{0.0f};
  Vector3 tangent1{0.0f};
  Vector3 tangent2{0.0f};
  float friction = 0.0f;
  float restitution = 0.0f;
  float rollingLimit = 0.0f;  // angular impulse allowed per unit of normal impulse; 0: none
  glm::mat3 rollingMass{0.0f};
  Vector3 rollingImpulse{0.0f};
  int pointCount = 0;
  ContactConstraintPoint points[kMaxManifoldPoints];
};

using SolverBodies = std::vector<SolverBody>;  // indexed by body slot

void prepareContacts(const World& w, const SolverBodies& bodies, std::vector<ContactConstraint>& out);
void warmStartContacts(SolverBodies& bodies, const std::vector<ContactConstraint>& cs);
// One pass over every contact; `reverse` takes each contact's points from the opposite corner, so
// alternating passes do not favour one side of a face.
void solveContactVelocities(SolverBodies& bodies, std::vector<ContactConstraint>& cs, float invDt, bool reverse);
void applyRestitution(SolverBodies& bodies, std::vector<ContactConstraint>& cs);
// One pass of position correction; true when every contact is within tolerance.
bool solveContactPositions(const World& w, SolverBodies& bodies, const std::vector<ContactConstraint>& cs);
void storeContactImpulses(World& w, const std::vector<ContactConstraint>& cs);

struct JointConstraint {
  int joint = -1;
  int bodyA = 0;
  int bodyB = 0;
  Vector3 localA{0.0f}, localB{0.0f};  // anchors relative to each centre of mass, body frames
  Vector3 rA{0.0f}, rB{0.0f};
  glm::mat3 pointMass{0.0f};
  glm::mat3 angularMass{0.0f};
  Vector3 swingAxis{0.0f};
  float swingAngle = 0.0f;
  float swingMass = 0.0f;
  bool swingActive = false;
  Vector3 twistAxis{0.0f};
  float twistAngle = 0.0f;
  float twistMass = 0.0f;
  bool twistActive = false;
  Vector3 linearImpulse{0.0f};
  Vector3 angularImpulse{0.0f};
  float swingImpulse = 0.0f;
  float twistLowerImpulse = 0.0f;
  float twistUpperImpulse = 0.0f;
};

void prepareJoints(const World& w, const SolverBodies& bodies, std::vector<JointConstraint>& out);
void warmStartJoints(SolverBodies& bodies, const std::vector<JointConstraint>& js);
void solveJointVelocities(const World& w, SolverBodies& bodies, std::vector<JointConstraint>& js, float invDt);
bool solveJointPositions(const World& w, SolverBodies& bodies, const std::vector<JointConstraint>& js);
void storeJointImpulses(World& w, const std::vector<JointConstraint>& js);

}  // namespace tall::physics
