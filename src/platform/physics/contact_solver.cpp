// Contact rows: non-penetration with speculative bias, friction clamped by the accumulated normal
// impulse, warm starting from the previous step, restitution after the velocity passes, and
// position correction that removes only the overlap beyond the slop.
#include "platform/physics/solver.h"

#include <cmath>
#include <cstdint>

namespace tall::physics {

namespace {

ContactRow makeRow(const SolverBody& a, const SolverBody& b, Vector3 rA, Vector3 rB, Vector3 dir) {
  ContactRow r;
  r.angularA = glm::cross(rA, dir);
  r.angularB = glm::cross(rB, dir);
  // A fixed body (zero inverse mass and inertia) has no response: skipping the product changes
  // no bit of the row.
  r.responseA = a.invMass != 0.0f ? a.invInertia * r.angularA : Vector3(0.0f);
  r.responseB = b.invMass != 0.0f ? b.invInertia * r.angularB : Vector3(0.0f);
  float k = a.invMass + b.invMass + glm::dot(r.angularA, r.responseA) + glm::dot(r.angularB, r.responseB);
  r.mass = k > 0.0f ? 1.0f / k : 0.0f;
  return r;
}

// The velocities of a contact's two bodies, held in locals while its rows are solved: the
// compiler cannot keep them in registers through the stores of the accumulated impulses
// (floats all), and reloading them after each row costs more than the rows themselves.
struct PairVelocity {
  Vector3 va, wa, vb, wb;
  float ma, mb;
  explicit PairVelocity(const SolverBody& a, const SolverBody& b)
      : va(a.v), wa(a.w), vb(b.v), wb(b.w), ma(a.invMass), mb(b.invMass) {}
  void storeA(SolverBody& a) const {
    a.v = va;
    a.w = wa;
  }
  void storeB(SolverBody& b) const {
    b.v = vb;
    b.w = wb;
  }
  void store(SolverBody& a, SolverBody& b) const {
    storeA(a);
    storeB(b);
  }
  // Relative velocity of the two bodies at the point along the row's direction.
  float along(Vector3 dir, const ContactRow& r) const {
    return glm::dot(dir, vb - va) + glm::dot(wb, r.angularB) - glm::dot(wa, r.angularA);
  }
  void apply(Vector3 dir, const ContactRow& r, float impulse) {
    va -= dir * (ma * impulse);
    wa -= r.responseA * impulse;
    vb += dir * (mb * impulse);
    wb += r.responseB * impulse;
  }
};

// The same with body A fixed (the ground under most contacts, or a kinematic or sleeping body):
// its velocities are read, never changed, so the rows skip the half of the work that would add
// nothing to them.
struct FixedAVelocity : PairVelocity {
  using PairVelocity::PairVelocity;
  void store(SolverBody&, SolverBody& b) const {
    b.v = vb;
    b.w = wb;
  }
  void apply(Vector3 dir, const ContactRow& r, float impulse) {
    vb += dir * (mb * impulse);
    wb += r.responseB * impulse;
  }
};

}  // namespace

namespace {

void fillConstraint(const World& w, const SolverBodies& bodies, int ci, ContactConstraint& cc) {
  const Contact& c = w.contacts[ci];
  const Shape& sa = w.shapes[c.shapeA];
  const Shape& sb = w.shapes[c.shapeB];
  const SolverBody& a = bodies[sa.body];
  const SolverBody& b = bodies[sb.body];
  // Every field is written here (a constraint is a kilobyte: zeroing it first would cost as much).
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
  } else {
    cc.rollingLimit = 0.0f;
    cc.rollingMass = glm::mat3(0.0f);
    cc.rollingImpulse = Vector3(0.0f);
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
    p.maxNormalImpulse = 0.0f;
    p.relativeVelocity = PairVelocity(a, b).along(cc.normal, p.normal);
  }
}

// Scratch of the solve order, kept between steps (steps never nest; one thread).
struct ContactOrder {
  std::vector<int> level;   // per body: the level of its last contact so far
  std::vector<int> picked;  // contact index and level, in the world's order
  std::vector<int> levels;
  std::vector<int> next;    // per level: where its next contact goes
};
ContactOrder& contactOrder() {
  thread_local ContactOrder order;
  return order;
}

}  // namespace

void prepareContacts(const World& w, const SolverBodies& bodies, std::vector<ContactConstraint>& out) {
  // Solved in the world's order, the contacts of one body come one after another, and each row
  // waits for the velocities the last one wrote. Each contact gets a level one above the last
  // contact of either of its moving bodies, and they are solved level by level: within a level
  // no two contacts share a moving body, so the processor overlaps them, and each body still
  // meets its contacts in the world's order, so the result is the same to the bit (contacts with
  // no body in common commute).
  ContactOrder& order = contactOrder();
  order.level.assign(bodies.size(), 0);
  order.picked.clear();
  order.levels.clear();
  int top = 0;
  for (int ci = 0; ci < static_cast<int>(w.contacts.size()); ++ci) {
    const Contact& c = w.contacts[ci];
    if (!c.alive || c.sensor || c.manifold.pointCount == 0) continue;
    const int ba = w.shapes[c.shapeA].body;
    const int bb = w.shapes[c.shapeB].body;
    const bool aMoves = bodies[ba].invMass != 0.0f;
    const bool bMoves = bodies[bb].invMass != 0.0f;
    if (!aMoves && !bMoves) continue;
    const int level = std::max(aMoves ? order.level[ba] : 0, bMoves ? order.level[bb] : 0) + 1;
    if (aMoves) order.level[ba] = level;
    if (bMoves) order.level[bb] = level;
    top = std::max(top, level);
    order.picked.push_back(ci);
    order.levels.push_back(level);
  }
  order.next.assign(static_cast<size_t>(top) + 2, 0);
  for (int level : order.levels) ++order.next[static_cast<size_t>(level) + 1];
  for (size_t k = 1; k < order.next.size(); ++k) order.next[k] += order.next[k - 1];
  out.resize(order.picked.size());
  for (size_t k = 0; k < order.picked.size(); ++k) {
    int& slot = order.next[static_cast<size_t>(order.levels[k])];
    fillConstraint(w, bodies, order.picked[k], out[static_cast<size_t>(slot++)]);
  }
}

void warmStartContacts(SolverBodies& bodies, const std::vector<ContactConstraint>& cs) {
  for (const ContactConstraint& cc : cs) {
    SolverBody& a = bodies[cc.bodyA];
    SolverBody& b = bodies[cc.bodyB];
    a.w -= a.invInertia * cc.rollingImpulse;
    b.w += b.invInertia * cc.rollingImpulse;
    PairVelocity pv(a, b);
    for (int i = 0; i < cc.pointCount; ++i) {
      const ContactConstraintPoint& p = cc.points[i];
      pv.apply(cc.normal, p.normal, p.normalImpulse);
      pv.apply(cc.tangent1, p.tangent1, p.tangentImpulse1);
      pv.apply(cc.tangent2, p.tangent2, p.tangentImpulse2);
    }
    pv.store(a, b);
  }
}

namespace {

struct FixedBVelocity : PairVelocity {
  using PairVelocity::PairVelocity;
  void store(SolverBody& a, SolverBody&) const {
    a.v = va;
    a.w = wa;
  }
  void apply(Vector3 dir, const ContactRow& r, float impulse) {
    va -= dir * (ma * impulse);
    wa -= r.responseA * impulse;
  }
};

// Friction first, bounded by last pass's normal impulse; non-penetration last, so it wins.
template <class Velocity>
inline void solveFriction(Velocity& pv, const ContactConstraint& cc, ContactConstraintPoint& p) {
  float new1 = p.tangentImpulse1 - p.tangent1.mass * pv.along(cc.tangent1, p.tangent1);
  float new2 = p.tangentImpulse2 - p.tangent2.mass * pv.along(cc.tangent2, p.tangent2);
  float maxFriction = cc.friction * p.normalImpulse;
  float len2 = new1 * new1 + new2 * new2;
  if (len2 > maxFriction * maxFriction) {
    float scale = maxFriction / std::sqrt(len2);
    new1 *= scale;
    new2 *= scale;
  }
  pv.apply(cc.tangent1, p.tangent1, new1 - p.tangentImpulse1);
  pv.apply(cc.tangent2, p.tangent2, new2 - p.tangentImpulse2);
  p.tangentImpulse1 = new1;
  p.tangentImpulse2 = new2;
}

template <class Velocity>
inline void solveNormal(Velocity& pv, const ContactConstraint& cc, ContactConstraintPoint& p, float invDt) {
  float vn = pv.along(cc.normal, p.normal);
  // A gap may close within the step, no more (speculative contact); overlap is left to the
  // position pass, so pushing apart adds no energy.
  float bias = p.separation > 0.0f ? p.separation * invDt : 0.0f;
  float total = std::max(p.normalImpulse - p.normal.mass * (vn + bias), 0.0f);
  pv.apply(cc.normal, p.normal, total - p.normalImpulse);
  p.normalImpulse = total;
  p.maxNormalImpulse = std::max(p.maxNormalImpulse, total);
}

// The point a pass takes k-th: `reverse` starts from the opposite corner.
inline ContactConstraintPoint& pointAt(ContactConstraint& cc, int k, bool reverse) {
  const int n = cc.pointCount;
  const int first = reverse ? n / 2 : 0;
  return cc.points[first + k < n ? first + k : first + k - n];
}

template <class Velocity>
void solveContactRows(SolverBody& a, SolverBody& b, ContactConstraint& cc, float invDt, bool reverse) {
  const int n = cc.pointCount;
  Velocity pv(a, b);
  for (int k = 0; k < n; ++k) solveFriction(pv, cc, pointAt(cc, k, reverse));
  for (int k = 0; k < n; ++k) solveNormal(pv, cc, pointAt(cc, k, reverse), invDt);
  pv.store(a, b);
}

// Two contacts with no moving body in common, solved side by side: neither waits for the
// other's velocities, so the processor runs their rows together. The result is that of solving
// them one after the other (they commute, and a fixed body's velocities never change).
void solveContactPair(SolverBodies& bodies, ContactConstraint& c1, ContactConstraint& c2, float invDt, bool reverse) {
  SolverBody& a1 = bodies[c1.bodyA];
  SolverBody& b1 = bodies[c1.bodyB];
  SolverBody& a2 = bodies[c2.bodyA];
  SolverBody& b2 = bodies[c2.bodyB];
  PairVelocity p1(a1, b1);
  PairVelocity p2(a2, b2);
  const int n = std::max(c1.pointCount, c2.pointCount);
  for (int k = 0; k < n; ++k) {
    if (k < c1.pointCount) solveFriction(p1, c1, pointAt(c1, k, reverse));
    if (k < c2.pointCount) solveFriction(p2, c2, pointAt(c2, k, reverse));
  }
  for (int k = 0; k < n; ++k) {
    if (k < c1.pointCount) solveNormal(p1, c1, pointAt(c1, k, reverse), invDt);
    if (k < c2.pointCount) solveNormal(p2, c2, pointAt(c2, k, reverse), invDt);
  }
  if (a1.invMass != 0.0f) p1.storeA(a1);
  if (b1.invMass != 0.0f) p1.storeB(b1);
  if (a2.invMass != 0.0f) p2.storeA(a2);
  if (b2.invMass != 0.0f) p2.storeB(b2);
}

bool sharesMovingBody(const SolverBodies& bodies, const ContactConstraint& x, const ContactConstraint& y) {
  for (int body : {x.bodyA, x.bodyB}) {
    if (bodies[body].invMass != 0.0f && (body == y.bodyA || body == y.bodyB)) return true;
  }
  return false;
}

}  // namespace

void solveContactVelocities(SolverBodies& bodies, std::vector<ContactConstraint>& cs, float invDt, bool reverse) {
  for (size_t i = 0; i < cs.size(); ++i) {
    ContactConstraint& cc = cs[i];
    if (cc.rollingLimit == 0.0f && i + 1 < cs.size() && cs[i + 1].rollingLimit == 0.0f &&
        !sharesMovingBody(bodies, cc, cs[i + 1])) {
      solveContactPair(bodies, cc, cs[i + 1], invDt, reverse);
      ++i;
      continue;
    }
    SolverBody& a = bodies[cc.bodyA];
    SolverBody& b = bodies[cc.bodyB];
    const int n = cc.pointCount;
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
    if (a.invMass == 0.0f) {
      solveContactRows<FixedAVelocity>(a, b, cc, invDt, reverse);
    } else if (b.invMass == 0.0f) {
      solveContactRows<FixedBVelocity>(a, b, cc, invDt, reverse);
    } else {
      solveContactRows<PairVelocity>(a, b, cc, invDt, reverse);
    }
  }
}

void applyRestitution(SolverBodies& bodies, std::vector<ContactConstraint>& cs) {
  for (ContactConstraint& cc : cs) {
    if (cc.restitution == 0.0f) continue;
    SolverBody& a = bodies[cc.bodyA];
    SolverBody& b = bodies[cc.bodyB];
    PairVelocity pv(a, b);
    for (int i = 0; i < cc.pointCount; ++i) {
      ContactConstraintPoint& p = cc.points[i];
      // Only points that did meet in this step, and hard enough: a resting body does not hop.
      if (p.relativeVelocity > -kRestitutionThreshold || p.maxNormalImpulse == 0.0f) continue;
      float vn = pv.along(cc.normal, p.normal);
      float total = std::max(p.normalImpulse - p.normal.mass * (vn + cc.restitution * p.relativeVelocity), 0.0f);
      pv.apply(cc.normal, p.normal, total - p.normalImpulse);
      p.normalImpulse = total;
      p.maxNormalImpulse = std::max(p.maxNormalImpulse, total);
    }
    pv.store(a, b);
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
      float c = std::clamp(kBaumgarte * (s + kContactPositionSlop), -kMaxLinearCorrection, 0.0f);
      if (c == 0.0f) continue;
      const ContactRow row = makeRow(a, b, rA, rB, cc.normal);
      float impulse = -c * row.mass;
      if (a.invMass > 0.0f) {
        a.com -= cc.normal * (a.invMass * impulse);
        a.q = nudgeRotation(a.q, row.responseA * -impulse);
      }
      if (b.invMass > 0.0f) {
        b.com += cc.normal * (b.invMass * impulse);
        b.q = nudgeRotation(b.q, row.responseB * impulse);
      }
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
