// Contact rows: non-penetration with speculative bias, friction clamped by the accumulated normal
// impulse, warm starting from the previous step, restitution after the velocity passes, and
// position correction that removes only the overlap beyond the slop.
#include "platform/physics/solver.h"

#include <cmath>

namespace tall::physics {

namespace {

float effectiveMass(const SolverBody& a, const SolverBody& b, Vector3 rA, Vector3 rB, Vector3 dir) {
  Vector3 ra = glm::cross(rA, dir);
  Vector3 rb = glm::cross(rB, dir);
  float k = a.invMass + b.invMass + glm::dot(ra, a.invInertia * ra) + glm::dot(rb, b.invInertia * rb);
  return k > 0.0f ? 1.0f / k : 0.0f;
}

ContactRow makeRow(const SolverBody& a, const SolverBody& b, Vector3 rA, Vector3 rB, Vector3 dir) {
  ContactRow r;
  r.angularA = glm::cross(rA, dir);
  r.angularB = glm::cross(rB, dir);
  r.responseA = a.invInertia * r.angularA;
  r.responseB = b.invInertia * r.angularB;
  float k = a.invMass + b.invMass + glm::dot(r.angularA, r.responseA) + glm::dot(r.angularB, r.responseB);
  r.mass = k > 0.0f ? 1.0f / k : 0.0f;
  return r;
}

// Relative velocity of the two bodies at the point along the row's direction.
inline float rowVelocity(const SolverBody& a, const SolverBody& b, Vector3 dir, const ContactRow& r) {
  return glm::dot(dir, b.v - a.v) + glm::dot(b.w, r.angularB) - glm::dot(a.w, r.angularA);
}

inline void applyRow(SolverBody& a, SolverBody& b, Vector3 dir, const ContactRow& r, float impulse) {
  a.v -= dir * (a.invMass * impulse);
  a.w -= r.responseA * impulse;
  b.v += dir * (b.invMass * impulse);
  b.w += r.responseB * impulse;
}

}  // namespace

void prepareContacts(const World& w, const SolverBodies& bodies, std::vector<ContactConstraint>& out) {
  out.clear();
  for (int ci = 0; ci < static_cast<int>(w.contacts.size()); ++ci) {
    const Contact& c = w.contacts[ci];
    if (!c.alive || c.sensor || c.manifold.pointCount == 0) continue;
    const Shape& sa = w.shapes[c.shapeA];
    const Shape& sb = w.shapes[c.shapeB];
    const SolverBody& a = bodies[sa.body];
    const SolverBody& b = bodies[sb.body];
    if (a.invMass == 0.0f && b.invMass == 0.0f) continue;

    ContactConstraint& cc = out.emplace_back();
    cc.contact = ci;
    cc.bodyA = sa.body;
    cc.bodyB = sb.body;
    cc.normal = c.manifold.normal;
    tangentBasis(cc.normal, cc.tangent1, cc.tangent2);
    cc.friction = std::sqrt(sa.friction * sb.friction);
    cc.restitution = std::max(sa.restitution, sb.restitution);
    cc.pointCount = c.manifold.pointCount;
    float roundRadius = std::max(sa.world.radius, sb.world.radius);  // boxes have none
    if (cc.pointCount <= 2 && roundRadius > 0.0f) {
      cc.rollingLimit = kRollingResistance * roundRadius;
      cc.rollingMass = safeInverse(a.invInertia + b.invInertia);
      cc.rollingImpulse = c.rollingImpulse;
    }
    for (int i = 0; i < cc.pointCount; ++i) {
      const ManifoldPoint& mp = c.manifold.points[i];
      ContactConstraintPoint& p = cc.points[i];
      p.rA = a.q * mp.localAnchorA;
      p.rB = b.q * mp.localAnchorB;
      p.separation = mp.separation;
      p.normal = makeRow(a, b, p.rA, p.rB, cc.normal);
      p.tangent1 = makeRow(a, b, p.rA, p.rB, cc.tangent1);
      p.tangent2 = makeRow(a, b, p.rA, p.rB, cc.tangent2);
      p.normalImpulse = mp.normalImpulse;
      p.tangentImpulse1 = glm::dot(mp.frictionImpulse, cc.tangent1);
      p.tangentImpulse2 = glm::dot(mp.frictionImpulse, cc.tangent2);
      p.relativeVelocity = rowVelocity(a, b, cc.normal, p.normal);
    }
  }
}

void warmStartContacts(SolverBodies& bodies, const std::vector<ContactConstraint>& cs) {
  for (const ContactConstraint& cc : cs) {
    SolverBody& a = bodies[cc.bodyA];
    SolverBody& b = bodies[cc.bodyB];
    a.w -= a.invInertia * cc.rollingImpulse;
    b.w += b.invInertia * cc.rollingImpulse;
    for (int i = 0; i < cc.pointCount; ++i) {
      const ContactConstraintPoint& p = cc.points[i];
      applyRow(a, b, cc.normal, p.normal, p.normalImpulse);
      applyRow(a, b, cc.tangent1, p.tangent1, p.tangentImpulse1);
      applyRow(a, b, cc.tangent2, p.tangent2, p.tangentImpulse2);
    }
  }
}

void solveContactVelocities(SolverBodies& bodies, std::vector<ContactConstraint>& cs, float invDt, bool reverse) {
  for (ContactConstraint& cc : cs) {
    SolverBody& a = bodies[cc.bodyA];
    SolverBody& b = bodies[cc.bodyB];
    const int n = cc.pointCount;
    const int first = reverse ? n / 2 : 0;
    if (cc.rollingLimit > 0.0f) {
      float pressed = 0.0f;
      for (int k = 0; k < n; ++k) pressed += cc.points[k].normalImpulse;
      float maxImpulse = cc.rollingLimit * pressed;
      Vector3 total = cc.rollingImpulse - cc.rollingMass * (b.w - a.w);
      float len = glm::length(total);
      if (len > maxImpulse) total *= len > 0.0f ? maxImpulse / len : 0.0f;
      Vector3 delta = total - cc.rollingImpulse;
      a.w -= a.invInertia * delta;
      b.w += b.invInertia * delta;
      cc.rollingImpulse = total;
    }
    // Friction first, bounded by last pass's normal impulse; non-penetration last, so it wins.
    for (int k = 0; k < n; ++k) {
      ContactConstraintPoint& p = cc.points[first + k < n ? first + k : first + k - n];
      float new1 = p.tangentImpulse1 - p.tangent1.mass * rowVelocity(a, b, cc.tangent1, p.tangent1);
      float new2 = p.tangentImpulse2 - p.tangent2.mass * rowVelocity(a, b, cc.tangent2, p.tangent2);
      float maxFriction = cc.friction * p.normalImpulse;
      float len2 = new1 * new1 + new2 * new2;
      if (len2 > maxFriction * maxFriction) {
        float scale = maxFriction / std::sqrt(len2);
        new1 *= scale;
        new2 *= scale;
      }
      applyRow(a, b, cc.tangent1, p.tangent1, new1 - p.tangentImpulse1);
      applyRow(a, b, cc.tangent2, p.tangent2, new2 - p.tangentImpulse2);
      p.tangentImpulse1 = new1;
      p.tangentImpulse2 = new2;
    }
    for (int k = 0; k < n; ++k) {
      ContactConstraintPoint& p = cc.points[first + k < n ? first + k : first + k - n];
      float vn = rowVelocity(a, b, cc.normal, p.normal);
      // A gap may close within the step, no more (speculative contact); overlap is left to the
      // position pass, so pushing apart adds no energy.
      float bias = p.separation > 0.0f ? p.separation * invDt : 0.0f;
      float total = std::max(p.normalImpulse - p.normal.mass * (vn + bias), 0.0f);
      applyRow(a, b, cc.normal, p.normal, total - p.normalImpulse);
      p.normalImpulse = total;
      p.maxNormalImpulse = std::max(p.maxNormalImpulse, total);
    }
  }
}

void applyRestitution(SolverBodies& bodies, std::vector<ContactConstraint>& cs) {
  for (ContactConstraint& cc : cs) {
    if (cc.restitution == 0.0f) continue;
    SolverBody& a = bodies[cc.bodyA];
    SolverBody& b = bodies[cc.bodyB];
    for (int i = 0; i < cc.pointCount; ++i) {
      ContactConstraintPoint& p = cc.points[i];
      // Only points that did meet in this step, and hard enough: a resting body does not hop.
      if (p.relativeVelocity > -kRestitutionThreshold || p.maxNormalImpulse == 0.0f) continue;
      float vn = rowVelocity(a, b, cc.normal, p.normal);
      float total = std::max(p.normalImpulse - p.normal.mass * (vn + cc.restitution * p.relativeVelocity), 0.0f);
      applyRow(a, b, cc.normal, p.normal, total - p.normalImpulse);
      p.normalImpulse = total;
      p.maxNormalImpulse = std::max(p.maxNormalImpulse, total);
    }
  }
}

bool solveContactPositions(const World& w, SolverBodies& bodies, const std::vector<ContactConstraint>& cs) {
  float minSeparation = 0.0f;
  for (const ContactConstraint& cc : cs) {
    SolverBody& a = bodies[cc.bodyA];
    SolverBody& b = bodies[cc.bodyB];
    const Manifold& m = w.contacts[cc.contact].manifold;
    for (int i = 0; i < cc.pointCount; ++i) {
      const ContactConstraintPoint& p = cc.points[i];
      Vector3 rA = a.q * m.points[i].localAnchorA;
      Vector3 rB = b.q * m.points[i].localAnchorB;
      // The separation found before the step, carried along by how the two anchors moved since.
      float s = p.separation + glm::dot((b.com + rB) - (a.com + rA), cc.normal);
      minSeparation = std::min(minSeparation, s);
      float c = std::clamp(kBaumgarte * (s + kLinearSlop), -kMaxLinearCorrection, 0.0f);
      if (c == 0.0f) continue;
      float mass = effectiveMass(a, b, rA, rB, cc.normal);
      Vector3 impulse = cc.normal * (-c * mass);
      applyPositionImpulse(a, rA, impulse, -1.0f);
      applyPositionImpulse(b, rB, impulse, 1.0f);
    }
  }
  return minSeparation >= -3.0f * kLinearSlop;
}

void storeContactImpulses(World& w, const std::vector<ContactConstraint>& cs) {
  for (const ContactConstraint& cc : cs) {
    w.contacts[cc.contact].rollingImpulse = cc.rollingImpulse;
    Manifold& m = w.contacts[cc.contact].manifold;
    for (int i = 0; i < cc.pointCount; ++i) {
      const ContactConstraintPoint& p = cc.points[i];
      m.points[i].normalImpulse = p.normalImpulse;
      m.points[i].frictionImpulse = cc.tangent1 * p.tangentImpulse1 + cc.tangent2 * p.tangentImpulse2;
      m.points[i].maxNormalImpulse = p.maxNormalImpulse;
    }
  }
}

}  // namespace tall::physics
