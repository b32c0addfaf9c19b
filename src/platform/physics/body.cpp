// Bodies: creation, pose and velocity access, forces, mass properties and waking.
#include "platform/physics/world.h"

#include <cmath>

namespace tall {

using physics::Body;
using physics::kStaticBody;
using physics::World;

namespace physics {

// Turns a handle into a slot index, or -1 for the static body, an index past the end, a dead slot
// or one whose generation has moved on. The public methods below go through it, so a handle kept
// after destroyBody reads as defaults and its writes are ignored, even once the slot is reused.
int bodySlot(const World& w, BodyId id) {
  if (id.index == kStaticBody || id.index >= w.bodies.size()) return -1;
  const Body& b = w.bodies[id.index];
  return b.alive && b.generation == id.generation ? static_cast<int>(id.index) : -1;
}

namespace {

// Volume, centre and inertia of one shape as if its density were 1; updateMassProperties scales
// them once it knows the body's real density.
struct ShapeMass {
  float volume = 0.0f;
  Vector3 center{0.0f};        // in the body frame
  glm::mat3 inertia{0.0f};     // unit density, about the centre, in the body frame
};

// Sizes use the absolute scale, so a mirrored shape keeps a positive volume, while the centre uses
// the signed scale and so moves to the mirrored side.
ShapeMass shapeMass(const Shape& s) {
  ShapeMass out;
  Vector3 scale = glm::abs(s.scale);
  const ShapeGeometry& g = s.geometry;
  out.center = s.local.apply(g.center * s.scale);
  glm::mat3 local(0.0f);
  switch (g.type) {
    case ShapeType::kSphere: {
      // A sphere stays a sphere under uneven scale: the largest component sets the radius, so
      // scale (1, 2, 1) doubles it.
      float r = g.radius * maxAbsComponent(scale);
      out.volume = 4.0f / 3.0f * kPi * r * r * r;
      local = glm::mat3(0.4f * out.volume * r * r);
      break;
    }
    case ShapeType::kBox: {
      Vector3 h = 0.5f * g.size * scale;
      out.volume = 8.0f * h.x * h.y * h.z;
      // With half extents h, each diagonal term is volume/3 times the sum of the other two
      // squares. A 2x2x2 box has h = 1, volume 8, k = 8/3 and 16/3 on each axis.
      float k = out.volume / 3.0f;
      local[0][0] = k * (h.y * h.y + h.z * h.z);
      local[1][1] = k * (h.x * h.x + h.z * h.z);
      local[2][2] = k * (h.x * h.x + h.y * h.y);
      break;
    }
    case ShapeType::kCapsule: {
      int ax = g.axis;
      // The thicker of the two scales across the axis sets the radius, which keeps the
      // cross-section round.
      float r = g.radius * std::max(scale[(ax + 1) % 3], scale[(ax + 2) % 3]);
      // The height includes both caps: height 2 with radius 0.5 leaves a cylinder of length 1. A
      // height below the diameter gives length 0, and the formulas below then reduce to those of a
      // ball.
      float len = 2.0f * std::max(0.0f, 0.5f * g.height * scale[ax] - r);
      float cylinder = kPi * r * r * len;
      float balls = 4.0f / 3.0f * kPi * r * r * r;
      out.volume = cylinder + balls;
      float along = cylinder * r * r * 0.5f + balls * 0.4f * r * r;
      // Each half ball's own centre sits 3r/8 from the cylinder's end.
      float across = cylinder * (len * len / 12.0f + r * r * 0.25f) +
                     balls * (0.4f * r * r + len * len * 0.25f + 0.375f * len * r);
      local = glm::mat3(across);
      local[ax][ax] = along;
      break;
    }
  }
  glm::mat3 rot = glm::mat3_cast(s.local.q);
  // R * I * R^T turns the inertia from the shape's own axes to the body's, so that the parts can
  // be summed.
  out.inertia = rot * local * glm::transpose(rot);
  return out;
}

}  // namespace

// Rebuilds centre of mass, inverse mass, inverse inertia and extent from the body's shapes. It
// runs lazily: setMass and setKinematic only set massDirty, and methods that need the results call
// this first.
void updateMassProperties(World& w, int bi) {
  Body& b = w.bodies[bi];
  b.massDirty = false;
  float totalVolume = 0.0f;
  Vector3 weighted(0.0f);
  std::vector<ShapeMass> parts;
  for (int si : b.shapes) {
    const Shape& s = w.shapes[si];
    // Disabled shapes and triggers carry no mass. The extent loop further down skips nothing, so
    // they still count there.
    if (!s.enabled || s.trigger) continue;
    parts.push_back(shapeMass(s));
    totalVolume += parts.back().volume;
    weighted += parts.back().center * parts.back().volume;
  }
  // Kept so that the velocity can be moved to the new centre at the end.
  Vector3 oldCom = b.com;
  glm::mat3 inertia(0.0f);
  if (totalVolume > 1e-12f) {
    // The mass is shared out by volume: mass 10 over volumes 1 and 4 gives density 2, so the parts
    // weigh 2 and 8.
    float density = b.mass / totalVolume;
    b.localCom = weighted / totalVolume;
    for (const ShapeMass& p : parts) {
      Vector3 d = p.center - b.localCom;
      // Parallel axis theorem, moving a part's inertia from its own centre to the body's. An
      // offset d = (2, 0, 0) gives diag(0, 4, 4): nothing is added about the axis along d.
      glm::mat3 shift = glm::mat3(glm::dot(d, d)) - glm::outerProduct(d, d);
      inertia += density * (p.inertia + p.volume * shift);
    }
  } else {
    // No solid shape: turn like a ball of half a metre rather than not at all.
    b.localCom = Vector3(0.0f);
    // 0.4 * m * r^2 with r^2 = 0.25. It also keeps the matrix invertible for the glm::inverse
    // below.
    inertia = glm::mat3(0.4f * b.mass * 0.25f);
  }
  b.extent = 0.0f;
  for (int si : b.shapes) {
    const Shape& s = w.shapes[si];
    float radius = 0.0f;
    WorldShape placed = placeShape(s, Pose{}, radius);
    // The farthest any shape reaches from the centre of mass, found as centre distance plus the
    // shape's radius. The default pose keeps the shape in the body frame, where localCom lives.
    b.extent = std::max(b.extent, glm::length(placed.center - b.localCom) + radius);
  }
  b.com = b.position + b.rotation * b.localCom;
  if (b.kinematic) {
    // Zero inverses turn any velocity change computed as impulse times inverse mass or inertia
    // into nothing.
    b.invMass = 0.0f;
    b.invInertiaLocal = glm::mat3(0.0f);
  } else {
    b.invMass = 1.0f / b.mass;
    b.invInertiaLocal = glm::inverse(inertia);
    // The same motion, told at the new centre of mass: the body does not lurch when shapes change.
    b.v += glm::cross(b.w, b.com - oldCom);
  }
}

// Wakes a body together with the whole island it fell asleep in. An awake body only has its sleep
// timer restarted, and the static body is ignored, so callers may pass either side of a contact
// unchecked.
void wakeBody(World& w, int bi) {
  if (bi == kStaticBody) return;
  Body& b = w.bodies[bi];
  b.sleepTime = 0.0f;
  if (b.awake) return;
  int island = b.sleepIsland;
  // Asleep without belonging to an island: there is nobody else to wake.
  if (island < 0) {
    b.awake = true;
    return;
  }
  for (int member : w.sleepIslands[island]) {
    Body& m = w.bodies[member];
    m.awake = true;
    m.sleepTime = 0.0f;
    m.sleepIsland = -1;
  }
  // The list is emptied before its index goes to the free list, so the next island to take the
  // slot does not inherit old members.
  w.sleepIslands[island].clear();
  w.freeSleepIslands.push_back(island);
}

void markBodyMoved(World& w, int bi) {
  Body& b = w.bodies[bi];
  b.movedByUser = true;
  for (int si : b.shapes) {
    markShapeDirty(w, si);
    w.shapes[si].movedByUser = true;
  }
}

// Wakes the bodies on both sides of each touching contact, and through wakeBody their islands.
// Call it while the contacts still exist, before shapes are destroyed or pairs refiltered;
// otherwise a neighbour could sleep on with its support gone.
void wakeTouching(World& w, int bi) {
  for (int si : w.bodies[bi].shapes) {
    for (int ci : w.shapes[si].contacts) {
      const Contact& c = w.contacts[ci];
      if (!c.touching) continue;
      wakeBody(w, w.shapes[c.shapeA].body);
      wakeBody(w, w.shapes[c.shapeB].body);
    }
  }
}

}  // namespace physics

using physics::bodySlot;

BodyDef defaultBodyDef() { return BodyDef{}; }

// Returns the first problem found, or an empty string if the definition is usable. The negated
// comparisons also reject NaN, for which every ordered comparison is false.
std::string checkBodyDef(const BodyDef& d) {
  if (!physics::isFinite(d.position)) return "position must be finite";
  if (!physics::isFinite(d.rotation) || glm::length(d.rotation) < 1e-6f) return "rotation must be a finite, non-zero quaternion";
  if (!physics::isFinite(d.linearVelocity)) return "linearVelocity must be finite";
  if (!physics::isFinite(d.angularVelocity)) return "angularVelocity must be finite";
  if (!(d.mass > 0.0f) || !std::isfinite(d.mass)) return "mass must be positive and finite, got " + std::to_string(d.mass);
  if (!(d.linearDamping >= 0.0f) || !std::isfinite(d.linearDamping)) return "linearDamping must be >= 0";
  if (!(d.angularDamping >= 0.0f) || !std::isfinite(d.angularDamping)) return "angularDamping must be >= 0";
  return {};
}

// Returns a default BodyId when checkBodyDef objects. A freed slot is reused before the array
// grows.
BodyId PhysicsWorld::createBody(const BodyDef& d) {
  if (!checkBodyDef(d).empty()) return {};
  World& w = *world_;
  int bi;
  if (!w.freeBodies.empty()) {
    bi = w.freeBodies.back();
    w.freeBodies.pop_back();
  } else {
    bi = static_cast<int>(w.bodies.size());
    w.bodies.emplace_back();
  }
  // Taken only after a possible emplace_back, which can move the array's elements.
  Body& b = w.bodies[bi];
  // The generation must survive the reset, or handles to the slot's former body would match again.
  uint32_t generation = b.generation;
  b = Body{};
  b.generation = generation;
  b.alive = true;
  b.position = d.position;
  b.rotation = glm::normalize(d.rotation);
  b.v = d.linearVelocity;
  b.w = d.angularVelocity * kDegToRad;
  b.mass = d.mass;
  b.linearDamping = d.linearDamping;
  b.angularDamping = d.angularDamping;
  b.kinematic = d.kinematic;
  b.useGravity = d.useGravity;
  b.detectCollisions = d.detectCollisions;
  b.allowSleep = d.allowSleep;
  b.awake = d.awake || d.kinematic;
  b.userData = d.userData;
  // There are no shapes yet, so updateMassProperties puts the centre of mass at the body's origin.
  // Starting com there makes its velocity correction zero.
  b.com = b.position;
  physics::updateMassProperties(w, bi);
  return physics::bodyIdOf(w, bi);
}

void PhysicsWorld::destroyBody(BodyId id) {
  World& w = *world_;
  int bi = bodySlot(w, id);
  if (bi < 0) return;
  // Sleepers are woken first, while the contacts and joints that lead to them still exist. Joints
  // and shapes are then removed from the back until both lists are empty.
  physics::wakeBody(w, bi);
  physics::wakeTouching(w, bi);
  while (!w.bodies[bi].joints.empty()) physics::destroyJointSlot(w, w.bodies[bi].joints.back());
  while (!w.bodies[bi].shapes.empty()) destroyShape(physics::shapeIdOf(w, w.bodies[bi].shapes.back()));
  Body& b = w.bodies[bi];
  b.alive = false;
  // Outdates all existing handles to the slot. On wrap-around 0 is skipped: 0xFFFFFFFF is followed
  // by 1.
  b.generation = b.generation + 1 == 0 ? 1 : b.generation + 1;
  w.freeBodies.push_back(bi);
}

bool PhysicsWorld::isValid(BodyId id) const { return bodySlot(*world_, id) >= 0; }

Vector3 PhysicsWorld::bodyPosition(BodyId id) const {
  int bi = bodySlot(*world_, id);
  return bi < 0 ? Vector3(0.0f) : world_->bodies[bi].position;
}

Quaternion PhysicsWorld::bodyRotation(BodyId id) const {
  int bi = bodySlot(*world_, id);
  return bi < 0 ? identityRotation() : world_->bodies[bi].rotation;
}

// Teleports the body and drops any pending kinematic target. A non-finite pose or a rotation too
// short to normalise is ignored. Neighbours in contact at the old pose are woken, as their support
// may have moved away.
void PhysicsWorld::setBodyPose(BodyId id, Vector3 position, Quaternion rotation) {
  World& w = *world_;
  int bi = bodySlot(w, id);
  if (bi < 0 || !physics::isFinite(position) || !physics::isFinite(rotation) || glm::length(rotation) < 1e-6f) return;
  Body& b = w.bodies[bi];
  b.position = position;
  b.rotation = glm::normalize(rotation);
  b.com = b.position + b.rotation * b.localCom;
  b.hasTarget = false;
  physics::markBodyMoved(w, bi);
  physics::wakeBody(w, bi);
  physics::wakeTouching(w, bi);
}

// For a kinematic body this only records the target; the pose does not change here. No wake is
// needed, since createBody and setKinematic leave kinematic bodies awake and sleepBody refuses
// them. Other bodies are teleported instead.
void PhysicsWorld::setKinematicTarget(BodyId id, Vector3 position, Quaternion rotation) {
  World& w = *world_;
  int bi = bodySlot(w, id);
  if (bi < 0 || !physics::isFinite(position) || !physics::isFinite(rotation) || glm::length(rotation) < 1e-6f) return;
  Body& b = w.bodies[bi];
  if (!b.kinematic) {
    setBodyPose(id, position, rotation);
    return;
  }
  b.hasTarget = true;
  b.targetPosition = position;
  b.targetRotation = glm::normalize(rotation);
}

// Although const, this may recompute the mass properties through world_, and that can also adjust
// the body's velocity.
Vector3 PhysicsWorld::centerOfMass(BodyId id) const {
  World& w = *world_;
  int bi = bodySlot(w, id);
  if (bi < 0) return Vector3(0.0f);
  if (w.bodies[bi].massDirty) physics::updateMassProperties(w, bi);
  return w.bodies[bi].com;
}

Vector3 PhysicsWorld::linearVelocity(BodyId id) const {
  int bi = bodySlot(*world_, id);
  return bi < 0 ? Vector3(0.0f) : world_->bodies[bi].v;
}

// Setting zero does not wake a sleeping body, so clearing velocities each frame leaves it at rest.
void PhysicsWorld::setLinearVelocity(BodyId id, Vector3 velocity) {
  World& w = *world_;
  int bi = bodySlot(w, id);
  if (bi < 0 || !physics::isFinite(velocity)) return;
  w.bodies[bi].v = velocity;
  if (velocity != Vector3(0.0f)) physics::wakeBody(w, bi);
}

Vector3 PhysicsWorld::angularVelocity(BodyId id) const {
  int bi = bodySlot(*world_, id);
  return bi < 0 ? Vector3(0.0f) : world_->bodies[bi].w * kRadToDeg;
}

// The interface speaks degrees per second, the stored value is in radians: 180 is kept as pi.
void PhysicsWorld::setAngularVelocity(BodyId id, Vector3 degreesPerSecond) {
  World& w = *world_;
  int bi = bodySlot(w, id);
  if (bi < 0 || !physics::isFinite(degreesPerSecond)) return;
  w.bodies[bi].w = degreesPerSecond * kDegToRad;
  if (degreesPerSecond != Vector3(0.0f)) physics::wakeBody(w, bi);
}

void PhysicsWorld::addForceAtPosition(BodyId id, Vector3 force, Vector3 worldPoint, ForceMode mode) {
  World& w = *world_;
  int bi = bodySlot(w, id);
  if (bi < 0 || !physics::isFinite(force) || !physics::isFinite(worldPoint)) return;
  Body& b = w.bodies[bi];
  if (b.kinematic) return;  // code moves kinematic bodies; forces have nothing to act on
  if (b.massDirty) physics::updateMassProperties(w, bi);
  // The lever arm starts at the centre of mass, hence the refresh above. A force (0, 10, 0)
  // applied 2 units along +x from it gives the torque (0, 0, 20).
  Vector3 torque = glm::cross(worldPoint - b.com, force);
  if (mode == ForceMode::kForce) {
    // kForce accumulates on the body; any other mode changes the velocity at once, as an impulse
    // does.
    b.force += force;
    b.torque += torque;
  } else {
    glm::mat3 r = glm::mat3_cast(b.rotation);
    b.v += force * b.invMass;
    // The inverse inertia is stored in the body frame: the torque is rotated into it, scaled there
    // and rotated back to world space.
    b.w += r * b.invInertiaLocal * glm::transpose(r) * torque;
  }
  physics::wakeBody(w, bi);
}

void PhysicsWorld::addForce(BodyId id, Vector3 force, ForceMode mode) {
  World& w = *world_;
  int bi = bodySlot(w, id);
  if (bi < 0) return;
  if (w.bodies[bi].massDirty) physics::updateMassProperties(w, bi);
  // The mass properties are refreshed first so that the point passed is the very centre the callee
  // measures from; the lever arm is then zero and no spin results.
  addForceAtPosition(id, force, w.bodies[bi].com, mode);
}

void PhysicsWorld::addTorque(BodyId id, Vector3 torque, ForceMode mode) {
  World& w = *world_;
  int bi = bodySlot(w, id);
  if (bi < 0 || !physics::isFinite(torque)) return;
  Body& b = w.bodies[bi];
  if (b.kinematic) return;
  if (b.massDirty) physics::updateMassProperties(w, bi);
  if (mode == ForceMode::kForce) {
    b.torque += torque;
  } else {
    glm::mat3 r = glm::mat3_cast(b.rotation);
    b.w += r * b.invInertiaLocal * glm::transpose(r) * torque;
  }
  physics::wakeBody(w, bi);
}

float PhysicsWorld::mass(BodyId id) const {
  int bi = bodySlot(*world_, id);
  return bi < 0 ? 0.0f : world_->bodies[bi].mass;
}

// The inverse mass and inertia keep their old values until the next updateMassProperties, which
// massDirty requests.
bool PhysicsWorld::setMass(BodyId id, float mass) {
  World& w = *world_;
  int bi = bodySlot(w, id);
  if (bi < 0 || !(mass > 0.0f) || !std::isfinite(mass)) return false;
  w.bodies[bi].mass = mass;
  w.bodies[bi].massDirty = true;
  physics::wakeBody(w, bi);
  return true;
}

bool PhysicsWorld::isKinematic(BodyId id) const {
  int bi = bodySlot(*world_, id);
  return bi >= 0 && world_->bodies[bi].kinematic;
}

void PhysicsWorld::setKinematic(BodyId id, bool kinematic) {
  World& w = *world_;
  int bi = bodySlot(w, id);
  if (bi < 0 || w.bodies[bi].kinematic == kinematic) return;
  Body& b = w.bodies[bi];
  // Both wakes come before the switch, while the contacts of the old body type can still be
  // followed to the neighbours.
  physics::wakeBody(w, bi);
  physics::wakeTouching(w, bi);
  b.kinematic = kinematic;
  b.awake = true;
  b.hasTarget = false;
  // Clears the target and the kinematic velocities so that nothing from an earlier kinematic spell
  // carries over.
  b.kinematicV = b.kinematicW = Vector3(0.0f);
  b.massDirty = true;
  // Which pairs exist depends on the body type (nothing touches between two bodies code moves).
  physics::refilterBody(w, bi);
}

bool PhysicsWorld::usesGravity(BodyId id) const {
  int bi = bodySlot(*world_, id);
  return bi >= 0 && world_->bodies[bi].useGravity;
}

void PhysicsWorld::setUseGravity(BodyId id, bool useGravity) {
  World& w = *world_;
  int bi = bodySlot(w, id);
  if (bi < 0 || w.bodies[bi].useGravity == useGravity) return;
  w.bodies[bi].useGravity = useGravity;
  // A sleeping body has to wake to respond to the change, for instance to start falling.
  physics::wakeBody(w, bi);
}

bool PhysicsWorld::detectsCollisions(BodyId id) const {
  int bi = bodySlot(*world_, id);
  return bi >= 0 && world_->bodies[bi].detectCollisions;
}

void PhysicsWorld::setDetectCollisions(BodyId id, bool detect) {
  World& w = *world_;
  int bi = bodySlot(w, id);
  if (bi < 0 || w.bodies[bi].detectCollisions == detect) return;
  // Woken before refilterBody reconsiders the pairs, so bodies resting on this one are still
  // reachable through its contacts.
  physics::wakeBody(w, bi);
  physics::wakeTouching(w, bi);
  w.bodies[bi].detectCollisions = detect;
  physics::refilterBody(w, bi);
}

float PhysicsWorld::linearDamping(BodyId id) const {
  int bi = bodySlot(*world_, id);
  return bi < 0 ? 0.0f : world_->bodies[bi].linearDamping;
}

float PhysicsWorld::angularDamping(BodyId id) const {
  int bi = bodySlot(*world_, id);
  return bi < 0 ? 0.0f : world_->bodies[bi].angularDamping;
}

// All or nothing: if either value is negative, NaN or infinite, neither is stored.
bool PhysicsWorld::setDamping(BodyId id, float linear, float angular) {
  int bi = bodySlot(*world_, id);
  if (bi < 0 || !(linear >= 0.0f) || !(angular >= 0.0f) || !std::isfinite(linear) || !std::isfinite(angular)) {
    return false;
  }
  world_->bodies[bi].linearDamping = linear;
  world_->bodies[bi].angularDamping = angular;
  return true;
}

bool PhysicsWorld::isAwake(BodyId id) const {
  int bi = bodySlot(*world_, id);
  return bi >= 0 && world_->bodies[bi].awake;
}

void PhysicsWorld::wakeBody(BodyId id) {
  int bi = bodySlot(*world_, id);
  if (bi >= 0) physics::wakeBody(*world_, bi);
}

// Forces one body to sleep in an island of its own. Kinematic bodies are left awake.
void PhysicsWorld::sleepBody(BodyId id) {
  World& w = *world_;
  int bi = bodySlot(w, id);
  if (bi < 0 || w.bodies[bi].kinematic) return;
  physics::wakeBody(w, bi);  // leaves any island it slept in, so it rests alone
  physics::putIslandToSleep(w, {bi});
}

void PhysicsWorld::setAllowSleep(BodyId id, bool allow) {
  World& w = *world_;
  int bi = bodySlot(w, id);
  if (bi < 0) return;
  w.bodies[bi].allowSleep = allow;
  // Forbidding sleep also ends a current one, which would otherwise last until something else woke
  // the body.
  if (!allow) physics::wakeBody(w, bi);
}

uint64_t PhysicsWorld::bodyUserData(BodyId id) const {
  int bi = bodySlot(*world_, id);
  return bi < 0 ? 0 : world_->bodies[bi].userData;
}

void PhysicsWorld::setBodyUserData(BodyId id, uint64_t userData) {
  int bi = bodySlot(*world_, id);
  if (bi >= 0) world_->bodies[bi].userData = userData;
}

std::vector<ShapeId> PhysicsWorld::bodyShapes(BodyId id) const {
  std::vector<ShapeId> out;
  int bi = bodySlot(*world_, id);
  if (bi < 0) return out;
  for (int si : world_->bodies[bi].shapes) out.push_back(physics::shapeIdOf(*world_, si));
  return out;
}

}  // namespace tall
