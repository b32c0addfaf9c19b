// The world: its settings, and its step (forces, pair finding, narrowphase, solving, integration,
// events, sleep).
//
// The solver is sequential impulses over contact and joint rows together: friction and normal
// impulses accumulate and are clamped as totals, start from last step's values (matched by contact
// feature), and run for velocityIterations passes (the order of a manifold's points flips between
// passes so no corner is favoured). Gaps close at most within the step (speculative contacts);
// restitution follows the passes; then positions integrate and a few position passes push out the
// overlap beyond the slop, which moves bodies without giving them speed, so resting stacks do not
// jitter or creep.
#include "platform/physics/solver.h"

#include <cmath>

namespace tall {

using physics::Body;
using physics::World;

namespace physics {

World::World() {
  layerMasks.fill(0xffffffffu);
  // Room for a level's worth of shapes, pairs and events from the start, so that colliders
  // switched on, hits and triggers while a run plays do not grow these lists.
  contacts.reserve(1024);
  shapes.reserve(1024);
  bodies.reserve(256);
  freeContacts.reserve(1024);
  freeShapes.reserve(256);
  freeBodies.reserve(256);
  movedProxies.reserve(1024);
  movedScratch.reserve(1024);
  pairScratch.reserve(1024);
  events.triggerBegin.reserve(128);
  events.triggerEnd.reserve(128);
  events.contactBegin.reserve(128);
  events.contactEnd.reserve(128);
  // Slot 0 is the world itself: it never moves and holds every static shape.
  bodies.emplace_back();
  Body& ground = bodies.back();
  ground.shapes.reserve(1024);  // every static shape: colliders switched on while a level plays
  ground.alive = true;
  ground.kinematic = true;
  ground.massDirty = false;
  ground.invMass = 0.0f;
  ground.invInertiaLocal = glm::mat3(0.0f);
}

namespace {

void applyKinematicTargets(World& w, float dt) {
  for (int bi = 1; bi < static_cast<int>(w.bodies.size()); ++bi) {
    Body& b = w.bodies[bi];
    if (!b.alive || !b.kinematic) continue;
    b.kinematicV = b.kinematicW = Vector3(0.0f);
    if (!b.hasTarget) continue;
    Vector3 targetCom = b.targetPosition + b.targetRotation * b.localCom;
    b.kinematicV = (targetCom - b.com) / dt;
    Quaternion dq = b.targetRotation * glm::conjugate(b.rotation);
    if (dq.w < 0.0f) dq = -dq;
    Vector3 axisPart(dq.x, dq.y, dq.z);
    float s = glm::length(axisPart);
    if (s > 1e-7f) b.kinematicW = axisPart / s * (2.0f * std::atan2(s, dq.w) / dt);
  }
}

void integrateVelocities(World& w, float dt) {
  for (int bi = 1; bi < static_cast<int>(w.bodies.size()); ++bi) {
    if (!physics::isAwakeDynamic(w, bi)) continue;
    Body& b = w.bodies[bi];
    glm::mat3 r = glm::mat3_cast(b.rotation);
    glm::mat3 invInertia = r * b.invInertiaLocal * glm::transpose(r);
    if (b.useGravity) b.v += w.gravity * dt;
    b.v += b.force * (b.invMass * dt);
    b.w += invInertia * b.torque * dt;
    // Damping as 1 / (1 + c dt): stable for any step, close to exp(-c dt) for small ones.
    b.v *= 1.0f / (1.0f + dt * b.linearDamping);
    b.w *= 1.0f / (1.0f + dt * b.angularDamping);
    float turn = glm::length(b.w) * dt;
    if (turn > physics::kMaxRotationPerStep) b.w *= physics::kMaxRotationPerStep / turn;
  }
}

// What moves in this step: awake dynamic bodies, and kinematic bodies heading for a target.
bool movesThisStep(const World& w, int bi) {
  const Body& b = w.bodies[bi];
  return physics::isAwakeDynamic(w, bi) || (bi != physics::kStaticBody && b.alive && b.kinematic && b.hasTarget);
}

// The solver's scratch, kept between steps so that a step allocates nothing once the world has
// stopped growing. Steps never nest, and the engine runs on one thread.
struct SolverScratch {
  physics::SolverBodies bodies;
  std::vector<physics::ContactConstraint> contacts;
  std::vector<physics::JointConstraint> joints;
};
SolverScratch& solverScratch() {
  thread_local SolverScratch scratch;
  return scratch;
}

void gatherSolverBodies(const World& w, physics::SolverBodies& out) {
  out.assign(w.bodies.size(), physics::SolverBody{});
  for (int bi = 1; bi < static_cast<int>(w.bodies.size()); ++bi) {
    const Body& b = w.bodies[bi];
    if (!b.alive) continue;
    physics::SolverBody& s = out[bi];
    s.com = b.com;
    s.q = b.rotation;
    if (b.kinematic) {
      s.v = b.kinematicV;
      s.w = b.kinematicW;
    } else if (b.awake) {
      glm::mat3 r = glm::mat3_cast(b.rotation);
      s.v = b.v;
      s.w = b.w;
      s.invMass = b.invMass;
      s.invInertia = r * b.invInertiaLocal * glm::transpose(r);
    }
  }
}

void solve(World& w, float dt) {
  float invDt = 1.0f / dt;
  SolverScratch& scratch = solverScratch();
  physics::SolverBodies& bodies = scratch.bodies;
  gatherSolverBodies(w, bodies);
  std::vector<physics::ContactConstraint>& contacts = scratch.contacts;
  std::vector<physics::JointConstraint>& joints = scratch.joints;
  contacts.clear();
  joints.clear();
  physics::prepareContacts(w, bodies, contacts);
  physics::prepareJoints(w, bodies, joints);
  physics::warmStartJoints(bodies, joints);
  physics::warmStartContacts(bodies, contacts);
  for (int i = 0; i < w.velocityIterations; ++i) {
    physics::solveJointVelocities(w, bodies, joints, invDt);
    physics::solveContactVelocities(bodies, contacts, invDt, (i & 1) != 0);
  }
  physics::applyRestitution(bodies, contacts);
  physics::storeJointImpulses(w, joints);
  physics::storeContactImpulses(w, contacts);

  for (int bi = 1; bi < static_cast<int>(w.bodies.size()); ++bi) {
    if (!movesThisStep(w, bi)) continue;
    physics::SolverBody& s = bodies[bi];
    s.com += s.v * dt;
    s.q = physics::integrateRotation(s.q, s.w * dt);
  }
  for (int i = 0; i < w.positionIterations; ++i) {
    bool contactsDone = physics::solveContactPositions(w, bodies, contacts);
    bool jointsDone = physics::solveJointPositions(w, bodies, joints);
    if (jointsDone && contactsDone) break;
  }

  // Back to the bodies: origins follow the centres of mass, kinematic bodies land on their targets.
  for (int bi = 1; bi < static_cast<int>(w.bodies.size()); ++bi) {
    if (!movesThisStep(w, bi)) continue;
    Body& b = w.bodies[bi];
    const physics::SolverBody& s = bodies[bi];
    if (b.kinematic) {
      b.position = b.targetPosition;
      b.rotation = b.targetRotation;
      b.com = b.position + b.rotation * b.localCom;
    } else {
      b.v = s.v;
      b.w = s.w;
      b.com = s.com;
      b.rotation = glm::normalize(s.q);
      b.position = b.com - b.rotation * b.localCom;
    }
    for (int si : b.shapes) physics::markShapeDirty(w, si);
  }
}

void clearStepInputs(World& w) {
  for (Body& b : w.bodies) {
    b.force = b.torque = Vector3(0.0f);
    b.hasTarget = false;
    b.movedByUser = false;
  }
  for (physics::Shape& s : w.shapes) s.movedByUser = false;
}

}  // namespace

}  // namespace physics

PhysicsWorld::PhysicsWorld() : world_(std::make_unique<physics::World>()) {}
PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

void PhysicsWorld::setGravity(Vector3 gravity) {
  if (!physics::isFinite(gravity)) return;
  world_->gravity = gravity;
  for (int bi = 1; bi < static_cast<int>(world_->bodies.size()); ++bi) {
    if (world_->bodies[bi].alive) physics::wakeBody(*world_, bi);
  }
}

Vector3 PhysicsWorld::gravity() const { return world_->gravity; }

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || b < 0 || a >= kPhysicsLayerCount || b >= kPhysicsLayerCount) return;
  if (layersCollide(a, b) == collide) return;
  World& w = *world_;
  if (collide) {
    w.layerMasks[a] |= layerBit(b);
    w.layerMasks[b] |= layerBit(a);
  } else {
    w.layerMasks[a] &= ~layerBit(b);
    w.layerMasks[b] &= ~layerBit(a);
  }
  // Pairs on these layers are looked at again: new ones appear, forbidden ones go.
  for (int si = 0; si < static_cast<int>(w.shapes.size()); ++si) {
    const physics::Shape& s = w.shapes[si];
    if (s.alive && (s.layer == a || s.layer == b)) physics::refilterShape(w, si);
  }
}

bool PhysicsWorld::layersCollide(int a, int b) const {
  if (a < 0 || b < 0 || a >= kPhysicsLayerCount || b >= kPhysicsLayerCount) return false;
  return (world_->layerMasks[a] & layerBit(b)) != 0;
}

void PhysicsWorld::setSolverIterations(int velocityIterations, int positionIterations) {
  world_->velocityIterations = std::max(1, velocityIterations);
  world_->positionIterations = std::max(0, positionIterations);
}

const PhysicsEvents& PhysicsWorld::events() const { return world_->events; }

PhysicsWorldStats PhysicsWorld::stats() const {
  const World& w = *world_;
  PhysicsWorldStats s;
  for (int bi = 1; bi < static_cast<int>(w.bodies.size()); ++bi) {
    if (!w.bodies[bi].alive) continue;
    ++s.bodies;
    if (w.bodies[bi].awake && !w.bodies[bi].kinematic) ++s.awakeBodies;
  }
  for (const physics::Shape& sh : w.shapes) s.shapes += sh.alive ? 1 : 0;
  for (const physics::Joint& j : w.joints) s.joints += j.alive ? 1 : 0;
  for (const physics::Contact& c : w.contacts) {
    if (!c.alive) continue;
    ++s.contacts;
    if (!c.sensor && c.touching) ++s.touchingContacts;
  }
  return s;
}

void PhysicsWorld::step(float dt) {
  World& w = *world_;
  w.events.triggerBegin.clear();
  w.events.triggerEnd.clear();
  w.events.contactBegin.clear();
  w.events.contactEnd.clear();
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;

  for (int bi = 1; bi < static_cast<int>(w.bodies.size()); ++bi) {
    if (w.bodies[bi].alive && w.bodies[bi].massDirty) physics::updateMassProperties(w, bi);
  }
  physics::applyKinematicTargets(w, dt);
  physics::integrateVelocities(w, dt);

  // Pairs and manifolds at the poses the step starts from, with bounds swept over its motion.
  physics::refreshShapes(w, dt);
  physics::updatePairs(w);
  physics::updateContacts(w, dt);
  physics::wakeConnectedBodies(w);
  physics::solve(w, dt);

  // Triggers and touches are judged at the poses the step ends on, which is what code sees next.
  physics::refreshShapes(w, 0.0f);
  physics::updatePairs(w);
  physics::updateSensors(w);
  physics::reportContactTouches(w);
  physics::updateSleep(w, dt);
  physics::clearStepInputs(w);
}

}  // namespace tall
