// Joints: creation and removal, and their rows in the solver. Both kinds hold two anchor points
// together; the fixed joint also locks the relative rotation, the ball joint limits it to a swing
// cone and a twist range about the frames' y axes.
#include "platform/physics/solver.h"

#include <cmath>

namespace tall {

using physics::Joint;
using physics::World;

namespace physics {

// Turns an id into a slot index, or -1. The generation must match as well as the index, so an id
// kept after its joint was destroyed does not reach a newer joint in the same slot.
int jointSlot(const World& w, JointId id) {
  if (id.index >= w.joints.size()) return -1;
  const Joint& j = w.joints[id.index];
  return j.alive && j.generation == id.generation ? static_cast<int>(id.index) : -1;
}

bool jointConnects(const World& w, int bodyA, int bodyB) {
  const Body& a = w.bodies[bodyA];
  const Body& b = w.bodies[bodyB];
  const std::vector<int>& list = a.joints.size() <= b.joints.size() ? a.joints : b.joints;
  for (int ji : list) {
    const Joint& j = w.joints[ji];
    bool connects = (j.bodyA == bodyA && j.bodyB == bodyB) || (j.bodyA == bodyB && j.bodyB == bodyA);
    // One listed joint that forbids collision is enough, even when another joint between the two
    // bodies allows it.
    if (connects && !j.collideConnected) return true;
  }
  return false;
}

// Expects a live joint whose slot is in the list of each non-static body it names; createJoint
// sets that up. Without the entry, find would return end() and the erase would be undefined.
void destroyJointSlot(World& w, int ji) {
  Joint& j = w.joints[ji];
  for (int bi : {j.bodyA, j.bodyB}) {
    if (bi == kStaticBody) continue;
    std::vector<int>& list = w.bodies[bi].joints;
    list.erase(std::find(list.begin(), list.end(), ji));
    wakeBody(w, bi);
    // The two bodies may touch again: look for their pairs anew.
    if (!j.collideConnected) {
      for (int si : w.bodies[bi].shapes) {
        if (w.shapes[si].proxy >= 0) w.movedProxies.push_back(si);
      }
    }
  }
  j.alive = false;
  // Raising the generation makes outstanding ids stale at once. On wrap-around the count goes to 1
  // and skips 0.
  j.generation = j.generation + 1 == 0 ? 1 : j.generation + 1;
  w.freeJoints.push_back(ji);
}

namespace {

struct Frames {
  Quaternion a, b;  // joint frames in the world
};

// Reads the rotations from the solver's bodies, not from the World, so each position pass sees the
// corrections already made.
Frames worldFrames(const SolverBodies& bodies, const Joint& j) {
  return {bodies[j.bodyA].q * j.localFrameA, bodies[j.bodyB].q * j.localFrameB};
}

// Twist: how far A's frame has turned about B's y axis (a bone against its parent).
float twistAngle(const Frames& f) {
  Quaternion rel = glm::conjugate(f.b) * f.a;
  // The y and w parts alone give the turn about y, whatever the swing. A 90 degree twist has y = w
  // = 0.707, so atan2 gives 45 and doubling gives 90. The negated quaternion, the same rotation,
  // gives -135 and then -270, which the wrap below brings back to 90.
  float angle = 2.0f * std::atan2(rel.y, rel.w);
  if (angle > kPi) angle -= 2.0f * kPi;
  if (angle < -kPi) angle += 2.0f * kPi;
  return angle;
}

// The 1e-4 margin absorbs rounding when 180 degrees becomes radians, so a full range counts as no
// limit and costs no row.
bool hasSwingLimit(const Joint& j) { return j.type == JointType::kBall && j.swingLimit < kPi - 1e-4f; }
bool hasTwistLimit(const Joint& j) {
  return j.type == JointType::kBall && (j.twistLower > -kPi + 1e-4f || j.twistUpper < kPi - 1e-4f);
}

// Swing: the angle between the two twist axes, and the axis that turns A's onto B's.
bool swingOf(const Frames& f, float& angle, Vector3& axis) {
  Vector3 ya = f.a * axis::kUp;
  Vector3 yb = f.b * axis::kUp;
  // Rounding can push the dot product of two unit vectors just past 1, where acos would return
  // NaN.
  angle = std::acos(std::clamp(glm::dot(ya, yb), -1.0f, 1.0f));
  Vector3 c = glm::cross(ya, yb);
  float len = glm::length(c);
  if (len > 1e-6f) {
    axis = c / len;
    return true;
  }
  if (angle < 0.5f * kPi) return false;  // aligned: no direction to limit yet
  // The axes point in opposite directions, so any perpendicular axis serves equally well to bring
  // them back.
  axis = anyPerpendicular(ya);
  return true;
}

// The matrix form of a cross product: skew(r) * v equals cross(r, v). glm takes the values column
// by column.
glm::mat3 skew(Vector3 r) {
  return glm::mat3(0.0f, r.z, -r.y,   // column 0
                   -r.z, 0.0f, r.x,   // column 1
                   r.y, -r.x, 0.0f);  // column 2
}

// Maps an impulse at the shared anchor to the change it makes in the anchors' relative velocity;
// its inverse turns a velocity error into an impulse. With zero arms and two inverse masses of 1
// it is 2 times the identity, so half the error is the impulse.
glm::mat3 pointMatrix(const SolverBody& a, const SolverBody& b, Vector3 rA, Vector3 rB) {
  glm::mat3 sa = skew(rA), sb = skew(rB);
  return glm::mat3(a.invMass + b.invMass) - sa * a.invInertia * sa - sb * b.invInertia * sb;
}

float axisMass(const SolverBody& a, const SolverBody& b, Vector3 axis) {
  float k = glm::dot(axis, (a.invInertia + b.invInertia) * axis);
  // When neither body can turn about the axis the mass is zero, and the row then applies nothing
  // instead of dividing by zero.
  return k > 0.0f ? 1.0f / k : 0.0f;
}

void applyAngular(SolverBody& a, SolverBody& b, Vector3 impulse) {
  a.w -= a.invInertia * impulse;
  b.w += b.invInertia * impulse;
}

// The position counterpart of applyAngular, with the same signs: it turns the rotations directly
// and leaves the velocities alone.
void rotateApart(SolverBody& a, SolverBody& b, Vector3 impulse) {
  if (a.invMass > 0.0f) a.q = integrateRotation(a.q, -(a.invInertia * impulse));
  if (b.invMass > 0.0f) b.q = integrateRotation(b.q, b.invInertia * impulse);
}

}  // namespace

// Builds the constraints the other solver passes work on, in slot order, taking the starting
// impulses that storeJointImpulses saved in each Joint.
void prepareJoints(const World& w, const SolverBodies& bodies, std::vector<JointConstraint>& out) {
  out.clear();
  for (int ji = 0; ji < static_cast<int>(w.joints.size()); ++ji) {
    const Joint& j = w.joints[ji];
    if (!j.alive) continue;
    const SolverBody& a = bodies[j.bodyA];
    const SolverBody& b = bodies[j.bodyB];
    if (a.invMass == 0.0f && b.invMass == 0.0f) continue;
    JointConstraint jc;
    jc.joint = ji;
    jc.bodyA = j.bodyA;
    jc.bodyB = j.bodyB;
    // Joint anchors are measured from the body's origin, but the solver's arms start at the centre
    // of mass. An anchor at y = 0.5 with the centre at y = 0.2 gives an arm of 0.3.
    jc.localA = j.localAnchorA - w.bodies[j.bodyA].localCom;
    jc.localB = j.localAnchorB - w.bodies[j.bodyB].localCom;
    jc.rA = a.q * jc.localA;
    jc.rB = b.q * jc.localB;
    jc.pointMass = safeInverse(pointMatrix(a, b, jc.rA, jc.rB));
    jc.linearImpulse = j.linearImpulse;
    if (j.type == JointType::kFixed || hasSwingLimit(j) || hasTwistLimit(j)) {
      jc.angularMass = safeInverse(a.invInertia + b.invInertia);
      jc.angularImpulse = j.angularImpulse;  // the fixed rotation, or the ball joint's limit friction
    }
    Frames f = worldFrames(bodies, j);
    if (hasSwingLimit(j) && swingOf(f, jc.swingAngle, jc.swingAxis)) {
      // The row switches on 0.25 rad before the limit, so a fast swing is slowed before it passes:
      // a limit of 1.0 rad acts from 0.75. Outside that zone the saved impulse is dropped, or the
      // warm start would push with a limit that is not near.
      jc.swingActive = jc.swingAngle > j.swingLimit - 0.25f;
      jc.swingMass = axisMass(a, b, jc.swingAxis);
      jc.swingImpulse = jc.swingActive ? j.swingImpulse : 0.0f;
    }
    if (hasTwistLimit(j)) {
      // The twist is limited about the direction midway between the two y axes. When they are
      // exactly opposed the sum vanishes, no axis exists and the twist rows stay out.
      Vector3 axis = normalizedOrZero(f.a * axis::kUp + f.b * axis::kUp);
      if (axis != Vector3(0.0f)) {
        jc.twistActive = true;
        jc.twistAxis = axis;
        jc.twistAngle = twistAngle(f);
        jc.twistMass = axisMass(a, b, axis);
        jc.twistLowerImpulse = j.twistLowerImpulse;
        jc.twistUpperImpulse = j.twistUpperImpulse;
      }
    }
    out.push_back(jc);
  }
}

void warmStartJoints(SolverBodies& bodies, const std::vector<JointConstraint>& js) {
  for (const JointConstraint& jc : js) {
    SolverBody& a = bodies[jc.bodyA];
    SolverBody& b = bodies[jc.bodyB];
    applyImpulse(a, b, jc.rA, jc.rB, jc.linearImpulse);
    // The lower twist impulse acts along the negative axis, hence the difference; the signs must
    // match those in solveJointVelocities.
    Vector3 angular = jc.angularImpulse + jc.swingAxis * jc.swingImpulse +
                      jc.twistAxis * (jc.twistUpperImpulse - jc.twistLowerImpulse);
    applyAngular(a, b, angular);
  }
}

// One sweep over the joints. Each row works on the velocities the rows before it left, and clamps
// its accumulated total rather than the increment, so a later sweep can take back an impulse that
// proved too large.
void solveJointVelocities(const World& w, SolverBodies& bodies, std::vector<JointConstraint>& js, float invDt) {
  for (JointConstraint& jc : js) {
    const Joint& j = w.joints[jc.joint];
    SolverBody& a = bodies[jc.bodyA];
    SolverBody& b = bodies[jc.bodyB];
    Vector3 dw = b.w - a.w;

    if (j.type == JointType::kBall) {
      // Friction is bounded by how hard the limits press. The swing impulse is never positive
      // after its clamp, so subtracting it adds its size: twist impulses 2 and 0 with swing -3
      // give 5 times kLimitFriction.
      float budget = kLimitFriction * (jc.twistLowerImpulse + jc.twistUpperImpulse - jc.swingImpulse);
      Vector3 total = jc.angularImpulse - jc.angularMass * dw;
      float len = glm::length(total);
      if (len > budget) total *= len > 0.0f ? budget / len : 0.0f;
      applyAngular(a, b, total - jc.angularImpulse);
      jc.angularImpulse = total;
      dw = b.w - a.w;
    }

    // Limits as one-sided rows; while inside, each lets the angle reach the limit within the step.
    if (jc.swingActive) {
      // dot(dw, swingAxis) is the rate at which the angle grows. At 0.9 rad with a limit of 1.0
      // and invDt = 60, c * invDt is -6: growth up to 6 rad/s is let through, and 8 rad/s is cut
      // by 2. Past the limit only further growth is stopped; solveJointPositions removes the
      // overshoot.
      float c = jc.swingAngle - j.swingLimit;
      float impulse = -jc.swingMass * (glm::dot(dw, jc.swingAxis) + (c < 0.0f ? c * invDt : 0.0f));
      float total = std::min(jc.swingImpulse + impulse, 0.0f);
      applyAngular(a, b, jc.swingAxis * (total - jc.swingImpulse));
      jc.swingImpulse = total;
    }
    if (jc.twistActive) {
      // The twist grows as A turns about the axis faster than B: rows along -axis in (wB - wA).
      dw = b.w - a.w;
      // Here c is the room left above the lower limit, and below, the room under the upper one.
      // Both totals stay at or above zero because their rows push in opposite directions.
      float c = jc.twistAngle - j.twistLower;
      float impulse = -jc.twistMass * (-glm::dot(dw, jc.twistAxis) + (c > 0.0f ? c * invDt : 0.0f));
      float total = std::max(jc.twistLowerImpulse + impulse, 0.0f);
      applyAngular(a, b, -jc.twistAxis * (total - jc.twistLowerImpulse));
      jc.twistLowerImpulse = total;

      // The lower row has just changed both spins, so the difference is taken again.
      dw = b.w - a.w;
      c = j.twistUpper - jc.twistAngle;
      impulse = -jc.twistMass * (glm::dot(dw, jc.twistAxis) + (c > 0.0f ? c * invDt : 0.0f));
      total = std::max(jc.twistUpperImpulse + impulse, 0.0f);
      applyAngular(a, b, jc.twistAxis * (total - jc.twistUpperImpulse));
      jc.twistUpperImpulse = total;
    }
    // A fixed joint resists turning both ways, so its impulse is not clamped.
    if (j.type == JointType::kFixed) {
      Vector3 impulse = -(jc.angularMass * (b.w - a.w));
      applyAngular(a, b, impulse);
      jc.angularImpulse += impulse;
    }
    // The point row comes last, so the anchors' relative velocity is corrected after every angular
    // impulse of this joint.
    Vector3 impulse = -(jc.pointMass * relativeVelocityAt(a, b, jc.rA, jc.rB));
    applyImpulse(a, b, jc.rA, jc.rB, impulse);
    jc.linearImpulse += impulse;
  }
}

// One correction pass on positions and rotations. The errors are measured before each correction,
// so true means the joints were already within tolerance when this pass reached them.
bool solveJointPositions(const World& w, SolverBodies& bodies, const std::vector<JointConstraint>& js) {
  constexpr float kAngularSlop = 0.5f * kDegToRad;
  float linearError = 0.0f;
  float angularError = 0.0f;
  for (const JointConstraint& jc : js) {
    const Joint& j = w.joints[jc.joint];
    SolverBody& a = bodies[jc.bodyA];
    SolverBody& b = bodies[jc.bodyB];

    if (j.type == JointType::kFixed) {
      Frames f = worldFrames(bodies, j);
      Quaternion e = f.b * glm::conjugate(f.a);
      // A quaternion and its negative are the same rotation; a positive w picks the shorter way
      // round. Twice the vector part is then close to axis times angle: for 0.1 rad it is 0.09996.
      if (e.w < 0.0f) e = -e;
      Vector3 error = 2.0f * Vector3(e.x, e.y, e.z);
      angularError = std::max(angularError, glm::length(error));
      rotateApart(a, b, -(safeInverse(a.invInertia + b.invInertia) * error));
    } else {
      Frames f = worldFrames(bodies, j);
      float angle;
      Vector3 axis;
      if (hasSwingLimit(j) && swingOf(f, angle, axis) && angle > j.swingLimit) {
        float c = std::min(angle - j.swingLimit, kMaxAngularCorrection);
        angularError = std::max(angularError, c);
        rotateApart(a, b, axis * (-c * axisMass(a, b, axis)));
      }
      if (hasTwistLimit(j)) {
        // The swing correction may have turned both bodies, so the frames are read again.
        f = worldFrames(bodies, j);
        Vector3 twistAxis = normalizedOrZero(f.a * axis::kUp + f.b * axis::kUp);
        float twist = twistAngle(f);
        // c is the change the twist needs. A twist of 1.2 against an upper limit of 1.0 gives -0.2
        // before the cap; the minus sign below then turns B forward about the axis and A back,
        // which lowers the twist.
        float c = 0.0f;
        if (twist < j.twistLower) c = std::min(j.twistLower - twist, kMaxAngularCorrection);
        if (twist > j.twistUpper) c = -std::min(twist - j.twistUpper, kMaxAngularCorrection);
        if (c != 0.0f && twistAxis != Vector3(0.0f)) {
          angularError = std::max(angularError, std::fabs(c));
          rotateApart(a, b, twistAxis * (-c * axisMass(a, b, twistAxis)));
        }
      }
    }

    // The arms in jc belong to the rotations at preparation. They are recomputed after the angular
    // corrections, which have moved the anchors.
    Vector3 rA = a.q * jc.localA;
    Vector3 rB = b.q * jc.localB;
    Vector3 c = (b.com + rB) - (a.com + rA);
    linearError = std::max(linearError, glm::length(c));
    Vector3 impulse = -(safeInverse(pointMatrix(a, b, rA, rB)) * c);
    applyPositionImpulse(a, rA, impulse, -1.0f);
    applyPositionImpulse(b, rB, impulse, 1.0f);
  }
  return linearError <= kLinearSlop && angularError <= kAngularSlop;
}

// Saves the totals for the next prepareJoints. The constraints refer to joints by slot, so slots
// must not be reused between preparation and this call.
void storeJointImpulses(World& w, const std::vector<JointConstraint>& js) {
  for (const JointConstraint& jc : js) {
    Joint& j = w.joints[jc.joint];
    j.linearImpulse = jc.linearImpulse;
    j.angularImpulse = jc.angularImpulse;
    j.swingImpulse = jc.swingImpulse;
    j.twistLowerImpulse = jc.twistLowerImpulse;
    j.twistUpperImpulse = jc.twistUpperImpulse;
  }
}

}  // namespace physics

JointDef defaultJointDef(JointType type) {
  JointDef d;
  d.type = type;
  return d;
}

// Returns an empty id if a body is unknown, both bodies are the same, or a setting is unusable.
// These checks come before a slot is taken, so a refused joint leaves the world unchanged.
JointId PhysicsWorld::createJoint(const JointDef& d) {
  World& w = *world_;
  int a = physics::bodySlot(w, d.bodyA);
  if (a < 0) return {};
  int b = physics::kStaticBody;
  // A null second body means the joint holds to the world; an id that is set but no longer valid
  // is refused instead.
  if (!d.bodyB.isNull()) {
    b = physics::bodySlot(w, d.bodyB);
    if (b < 0 || b == a) return {};
  }
  if (!physics::isFinite(d.localAnchorA) || !physics::isFinite(d.localAnchorB) ||
      !physics::isFinite(d.localFrameA) || !physics::isFinite(d.localFrameB) ||
      glm::length(d.localFrameA) < 1e-6f || glm::length(d.localFrameB) < 1e-6f || !std::isfinite(d.swingLimit) ||
      !std::isfinite(d.twistLower) || !std::isfinite(d.twistUpper) || d.twistLower > d.twistUpper) {
    return {};
  }
  int ji;
  if (!w.freeJoints.empty()) {
    ji = w.freeJoints.back();
    w.freeJoints.pop_back();
  } else {
    ji = static_cast<int>(w.joints.size());
    w.joints.emplace_back();
  }
  Joint& j = w.joints[ji];
  // The generation outlives the reset; otherwise an old id could match the new joint in a reused
  // slot.
  uint32_t generation = j.generation;
  j = Joint{};
  j.generation = generation;
  j.alive = true;
  j.type = d.type;
  j.bodyA = a;
  j.bodyB = b;
  j.localAnchorA = d.localAnchorA;
  j.localAnchorB = d.localAnchorB;
  j.localFrameA = glm::normalize(d.localFrameA);
  j.localFrameB = glm::normalize(d.localFrameB);
  // Limits arrive in degrees and are kept in radians. A swing of 200 is clamped to 180, which
  // hasSwingLimit treats as free.
  j.swingLimit = std::clamp(d.swingLimit, 0.0f, 180.0f) * kDegToRad;
  j.twistLower = std::clamp(d.twistLower, -180.0f, 180.0f) * kDegToRad;
  j.twistUpper = std::clamp(d.twistUpper, -180.0f, 180.0f) * kDegToRad;
  j.collideConnected = d.collideConnected;
  w.bodies[a].joints.push_back(ji);
  // The static body keeps no joint list, and destroyJointSlot skips it to match.
  if (b != physics::kStaticBody) w.bodies[b].joints.push_back(ji);
  if (!j.collideConnected) {
    // Contacts the two bodies already have go at once, or they would push the joint apart.
    for (int si : w.bodies[a].shapes) {
      const physics::ContactList& list = w.shapes[si].contacts;
      // Works on a copy, so destroying contacts cannot disturb the list being walked.
      std::vector<int> contacts(list.begin(), list.end());
      for (int ci : contacts) {
        const physics::Contact& c = w.contacts[ci];
        if (w.shapes[c.shapeA].body == b || w.shapes[c.shapeB].body == b) physics::destroyContact(w, ci, false);
      }
    }
  }
  physics::wakeBody(w, a);
  physics::wakeBody(w, b);
  return {static_cast<uint32_t>(ji), j.generation};
}

void PhysicsWorld::destroyJoint(JointId id) {
  int ji = physics::jointSlot(*world_, id);
  if (ji >= 0) physics::destroyJointSlot(*world_, ji);
}

bool PhysicsWorld::isValid(JointId id) const { return physics::jointSlot(*world_, id) >= 0; }

// Expresses one world anchor and frame in both bodies' local spaces, so a joint made from the
// result starts with no error at the present poses.
JointDef PhysicsWorld::jointDefAt(JointType type, BodyId bodyA, BodyId bodyB, Vector3 worldAnchor,
                                  Quaternion worldFrame) const {
  JointDef d = defaultJointDef(type);
  d.bodyA = bodyA;
  d.bodyB = bodyB;
  auto toLocal = [&](BodyId id, Vector3& anchor, Quaternion& frame) {
    physics::Pose pose;
    int bi = physics::bodySlot(*world_, id);
    // A null or unknown id keeps the identity pose, so its local values are the world ones. For a
    // body at (0, 2, 0) without rotation, the anchor (0, 3, 0) becomes (0, 1, 0).
    if (bi >= 0) pose = physics::Pose{world_->bodies[bi].position, world_->bodies[bi].rotation};
    anchor = pose.applyInverse(worldAnchor);
    frame = glm::conjugate(pose.q) * glm::normalize(worldFrame);
  };
  toLocal(bodyA, d.localAnchorA, d.localFrameA);
  toLocal(bodyB, d.localAnchorB, d.localFrameB);
  return d;
}

}  // namespace tall
