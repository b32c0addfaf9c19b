// Shapes: creation and settings, placement in the world, bounds and their proxies in the tree.
#include "platform/physics/world.h"

#include <cmath>

namespace tall {

using physics::Shape;
using physics::World;

namespace physics {

// A handle is a slot plus a generation, and destroyShape raises the generation. After slot 3 with
// generation 1 is destroyed and reused, the old handle no longer matches and gives -1 instead of
// reaching the new shape.
int shapeSlot(const World& w, ShapeId id) {
  if (id.index >= w.shapes.size()) return -1;
  const Shape& s = w.shapes[id.index];
  return s.alive && s.generation == id.generation ? static_cast<int>(id.index) : -1;
}

// Returns the first fault found, or an empty string when all is well. Every field is checked
// whatever the type, so a sphere with a negative box size is refused too. Zero sizes pass, and
// scale need only be finite: it may be zero or negative.
std::string checkGeometry(const ShapeGeometry& g, Vector3 scale) {
  if (g.type != ShapeType::kSphere && g.type != ShapeType::kBox && g.type != ShapeType::kCapsule) {
    return "geometry.type is not a shape type";
  }
  if (!isFinite(g.center)) return "geometry.center must be finite";
  if (!(g.radius >= 0.0f) || !std::isfinite(g.radius)) return "geometry.radius must be >= 0, got " + std::to_string(g.radius);
  if (!isFinite(g.size) || g.size.x < 0.0f || g.size.y < 0.0f || g.size.z < 0.0f) return "geometry.size must be >= 0 on every axis";
  if (!(g.height >= 0.0f) || !std::isfinite(g.height)) return "geometry.height must be >= 0, got " + std::to_string(g.height);
  if (g.axis < 0 || g.axis > 2) return "geometry.axis must be 0, 1 or 2, got " + std::to_string(g.axis);
  if (!isFinite(scale)) return "scale must be finite";
  return {};
}

// Combines body pose, local pose and scale into the world-space form that queries and bounds use.
// boundingRadius is measured from ws.center and covers the whole shape.
WorldShape placeShape(const Shape& s, const Pose& bodyPose, float& boundingRadius) {
  const ShapeGeometry& g = s.geometry;
  Pose frame = bodyPose * s.local;
  Vector3 scale = glm::abs(s.scale);
  WorldShape ws;
  ws.type = g.type;
  ws.rotation = frame.q;
  // The centre takes the signed scale and the sizes take the absolute one: scale -2 on x moves a
  // centre at 1 to -2 but still doubles the extent.
  ws.center = frame.apply(g.center * s.scale);
  switch (g.type) {
    case ShapeType::kSphere:
      // A ball can't become an ellipsoid, so the largest axis wins: radius 0.5 with scale (1,3,2)
      // gives 1.5.
      ws.radius = g.radius * maxAbsComponent(scale);
      boundingRadius = ws.radius;
      break;
    case ShapeType::kBox:
      ws.halfExtents = 0.5f * g.size * scale;
      boundingRadius = glm::length(ws.halfExtents);
      break;
    case ShapeType::kCapsule: {
      int ax = g.axis;
      // The modulo picks the two axes across the capsule: for axis 1 they are 2 and 0.
      ws.radius = g.radius * std::max(scale[(ax + 1) % 3], scale[(ax + 2) % 3]);
      // Height includes both round ends. Height 2 with radius 0.5 leaves a half segment of 0.5; a
      // height below twice the radius clamps to 0 and the capsule becomes a ball.
      float half = std::max(0.0f, 0.5f * g.height * scale[ax] - ws.radius);
      Vector3 e(0.0f);
      e[ax] = half;
      Vector3 d = frame.q * e;
      ws.p0 = ws.center - d;
      ws.p1 = ws.center + d;
      boundingRadius = half + ws.radius;
      break;
    }
  }
  return ws;
}

namespace {

Aabb boundsOf(const WorldShape& ws) {
  switch (ws.type) {
    case ShapeType::kSphere:
      return {ws.center - Vector3(ws.radius), ws.center + Vector3(ws.radius)};
    case ShapeType::kBox: {
      glm::mat3 r = glm::mat3_cast(ws.rotation);
      Vector3 e(0.0f);
      // Column j is the box's axis j in world space; summing the absolute columns gives the half
      // size of the enclosing box. A unit half-extent box turned 45 degrees about z gets about
      // 1.414 on x and y, and 1 on z.
      for (int j = 0; j < 3; ++j) e += glm::abs(r[j]) * ws.halfExtents[j];
      return {ws.center - e, ws.center + e};
    }
    case ShapeType::kCapsule:
      return {glm::min(ws.p0, ws.p1) - Vector3(ws.radius), glm::max(ws.p0, ws.p1) + Vector3(ws.radius)};
  }
  return {};
}

// Wakes the shape's own body and those touching it, so that a sleeping body notices when its
// support changes. It walks the contact list, so callers run it before anything that drops
// contacts.
void wakeShapeTouching(World& w, int si) {
  wakeBody(w, w.shapes[si].body);
  for (int ci : w.shapes[si].contacts) {
    const Contact& c = w.contacts[ci];
    if (!c.touching) continue;
    wakeBody(w, w.shapes[c.shapeA].body);
    wakeBody(w, w.shapes[c.shapeB].body);
  }
}

// Relies on destroyContact taking the contact out of this shape's list; otherwise the loop would
// not end.
void dropContacts(World& w, int si) {
  while (!w.shapes[si].contacts.empty()) destroyContact(w, w.shapes[si].contacts.back(), false);
}

}  // namespace

void markShapeDirty(World& w, int si) {
  Shape& s = w.shapes[si];
  // The early return counts a shape once however often it is edited, which keeps dirtyShapes equal
  // to the number of dirty shapes.
  if (s.dirty) return;
  s.dirty = true;
  ++w.dirtyShapes;
}

// Recomputes placement and bounds from the body's current pose and clears the dirty mark together
// with its count. The tree is not touched: the caller has to move or create the proxy.
void updateWorldShape(World& w, int si) {
  Shape& s = w.shapes[si];
  const Body& b = w.bodies[s.body];
  s.world = placeShape(s, Pose{b.position, b.rotation}, s.boundingRadius);
  s.bounds = boundsOf(s.world);
  if (s.dirty) {
    s.dirty = false;
    --w.dirtyShapes;
  }
}

// Brings tree boxes up to date. With sweepDt > 0 the boxes of moving bodies also cover the path of
// the coming sweepDt seconds; with 0, just dirty shapes are handled.
void refreshShapes(World& w, float sweepDt) {
  for (int si = 0; si < static_cast<int>(w.shapes.size()); ++si) {
    Shape& s = w.shapes[si];
    // A disabled shape has no proxy and is passed over; if dirty it stays so until addProxy places
    // it.
    if (!s.alive || s.proxy < 0) continue;
    bool moving = sweepDt > 0.0f && (isAwakeDynamic(w, s.body) || isMovingKinematic(w, s.body));
    if (s.dirty) {
      updateWorldShape(w, si);
    } else if (!moving) {
      continue;
    }
    Aabb want = s.bounds;
    if (s.body != kStaticBody) {
      if (moving) {
        Body& b = w.bodies[s.body];
        Vector3 motion = (b.kinematic ? b.kinematicV : b.v) * sweepDt;
        // Upper bound on how far turning can carry a point of the shape: angular speed times time
        // times the farthest reach from the centre of mass. Speed 2 over 0.02 s with reach 1.5
        // gives 0.06.
        float turn = glm::length(b.kinematic ? b.kinematicW : b.w) * sweepDt *
                     (glm::length(s.world.center - b.com) + s.boundingRadius);
        // Covers the start and the shifted end of the straight motion, then grows by the turn on
        // every side.
        want = expanded(unite(want, Aabb{want.lo + motion, want.hi + motion}), turn);
      }
      want = expanded(want, kSpeculativeDistance);
    }
    // The stored box has slack, so the tree is changed only when the wanted box leaves it. The new
    // box gets kAabbMargin again, which lets small movements pass without tree work.
    if (!contains(w.tree.fatBounds(s.proxy), want)) {
      w.tree.moveProxy(s.proxy, expanded(want, kAabbMargin));
      w.movedProxies.push_back(si);
    }
  }
}

// The count makes this nearly free when nothing was edited, so queries can call it each time.
void refreshDirtyShapes(World& w) {
  if (w.dirtyShapes > 0) refreshShapes(w, 0.0f);
}

// Call it just for a shape without a proxy, since the old proxy number is overwritten. The box is
// widened by the same rule as in refreshShapes: bodies get kSpeculativeDistance on top of the
// margin, static shapes don't.
void addProxy(World& w, int si) {
  updateWorldShape(w, si);
  Shape& s = w.shapes[si];
  Aabb fat = expanded(s.bounds, kAabbMargin + (s.body != kStaticBody ? kSpeculativeDistance : 0.0f));
  s.proxy = w.tree.createProxy(fat, si);
  w.movedProxies.push_back(si);
}

void removeProxy(World& w, int si) {
  // Contacts go before the proxy test, so the call also works on a shape that is already disabled,
  // as destroyShape needs.
  dropContacts(w, si);
  Shape& s = w.shapes[si];
  if (s.proxy < 0) return;
  w.tree.destroyProxy(s.proxy);
  s.proxy = -1;
}

// Existing contacts were made under the old trigger or layer setting, so they are dropped. The
// shape's box hasn't changed, so it is put on the moved list by hand to be looked at again.
void refilterShape(World& w, int si) {
  dropContacts(w, si);
  if (w.shapes[si].proxy >= 0) w.movedProxies.push_back(si);
}

void refilterBody(World& w, int bi) {
  for (int si : w.bodies[bi].shapes) refilterShape(w, si);
}

}  // namespace physics

using physics::shapeSlot;

ShapeDef defaultShapeDef() { return ShapeDef{}; }

// These builders fill in the fields their type uses and leave the rest at ShapeDef's defaults.
// They check nothing; createShape refuses bad values.
ShapeDef sphereShapeDef(float radius, Vector3 center) {
  ShapeDef d;
  d.geometry.type = ShapeType::kSphere;
  d.geometry.radius = radius;
  d.geometry.center = center;
  return d;
}

ShapeDef boxShapeDef(Vector3 size, Vector3 center) {
  ShapeDef d;
  d.geometry.type = ShapeType::kBox;
  d.geometry.size = size;
  d.geometry.center = center;
  return d;
}

ShapeDef capsuleShapeDef(float radius, float height, int axis, Vector3 center) {
  ShapeDef d;
  d.geometry.type = ShapeType::kCapsule;
  d.geometry.radius = radius;
  d.geometry.height = height;
  d.geometry.axis = axis;
  d.geometry.center = center;
  return d;
}

std::string checkShapeDef(const ShapeDef& d) {
  std::string geometry = physics::checkGeometry(d.geometry, d.scale);
  if (!geometry.empty()) return geometry;
  if (!physics::isFinite(d.localPosition)) return "localPosition must be finite";
  // The rotation need not be of unit length, as createShape normalises it, but one close to zero
  // has no direction to normalise.
  if (!physics::isFinite(d.localRotation) || glm::length(d.localRotation) < 1e-6f) {
    return "localRotation must be a finite, non-zero quaternion";
  }
  if (d.layer < 0 || d.layer >= kPhysicsLayerCount) return "layer must be within 0..31, got " + std::to_string(d.layer);
  if (!(d.friction >= 0.0f) || !std::isfinite(d.friction)) return "friction must be >= 0";
  if (!(d.restitution >= 0.0f) || !std::isfinite(d.restitution)) return "restitution must be >= 0";
  return {};
}

// A null body id makes a static shape, while a stale one is refused rather than treated as static.
// All checks come before a slot is taken, so a refused call returns a null id and leaves the world
// as it was.
ShapeId PhysicsWorld::createShape(BodyId bodyId, const ShapeDef& d) {
  World& w = *world_;
  int bi = physics::kStaticBody;
  if (!bodyId.isNull()) {
    bi = physics::bodySlot(w, bodyId);
    if (bi < 0) return {};
  }
  if (!checkShapeDef(d).empty()) return {};
  int si;
  if (!w.freeShapes.empty()) {
    si = w.freeShapes.back();
    w.freeShapes.pop_back();
  } else {
    si = static_cast<int>(w.shapes.size());
    w.shapes.emplace_back();
  }
  Shape& s = w.shapes[si];
  // The generation must outlive the reset: starting it afresh could make handles to the slot's
  // former shape match again.
  uint32_t generation = s.generation;
  s = Shape{};
  s.generation = generation;
  s.alive = true;
  s.dirty = false;
  s.body = bi;
  s.geometry = d.geometry;
  s.scale = d.scale;
  s.local = physics::Pose{d.localPosition, glm::normalize(d.localRotation)};
  s.enabled = d.enabled;
  s.trigger = d.isTrigger;
  s.layer = d.layer;
  s.friction = d.friction;
  s.restitution = d.restitution;
  s.userData = d.userData;
  s.movedByUser = true;
  w.bodies[bi].shapes.push_back(si);
  w.bodies[bi].massDirty = true;
  // Done for disabled shapes too, so their world form is filled in from the start.
  physics::updateWorldShape(w, si);
  if (s.enabled) physics::addProxy(w, si);
  physics::wakeBody(w, bi);
  return physics::shapeIdOf(w, si);
}

void PhysicsWorld::destroyShape(ShapeId id) {
  World& w = *world_;
  int si = shapeSlot(w, id);
  if (si < 0) return;
  // Order matters: neighbours are woken while the contacts still exist, then removeProxy drops
  // those contacts, and the slot is freed last.
  physics::wakeShapeTouching(w, si);
  physics::removeProxy(w, si);
  Shape& s = w.shapes[si];
  std::vector<int>& list = w.bodies[s.body].shapes;
  list.erase(std::find(list.begin(), list.end(), si));
  w.bodies[s.body].massDirty = true;
  // A shape destroyed while dirty has to leave the count, or dirtyShapes would stay above 0 and
  // every query would scan all shapes.
  if (s.dirty) --w.dirtyShapes;
  s.dirty = false;
  s.alive = false;
  // On wrap-around the count goes from its highest value to 1, skipping 0.
  s.generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
  w.freeShapes.push_back(si);
}

// The getters below answer a stale handle with a neutral value such as zero, identity or scale 1,
// so this is the way to tell the cases apart.
bool PhysicsWorld::isValid(ShapeId id) const { return shapeSlot(*world_, id) >= 0; }

BodyId PhysicsWorld::shapeBody(ShapeId id) const {
  int si = shapeSlot(*world_, id);
  return si < 0 ? BodyId{} : physics::bodyIdOf(*world_, world_->shapes[si].body);
}

Vector3 PhysicsWorld::shapeLocalPosition(ShapeId id) const {
  int si = shapeSlot(*world_, id);
  return si < 0 ? Vector3(0.0f) : world_->shapes[si].local.p;
}

Quaternion PhysicsWorld::shapeLocalRotation(ShapeId id) const {
  int si = shapeSlot(*world_, id);
  return si < 0 ? identityRotation() : world_->shapes[si].local.q;
}

// The pose is in the body's frame. Bad input is ignored without a report. The world form and tree
// box stay old until the next refresh, which the dirty mark requests.
void PhysicsWorld::setShapeLocalPose(ShapeId id, Vector3 position, Quaternion rotation) {
  World& w = *world_;
  int si = shapeSlot(w, id);
  if (si < 0 || !physics::isFinite(position) || !physics::isFinite(rotation) || glm::length(rotation) < 1e-6f) return;
  Shape& s = w.shapes[si];
  s.local = physics::Pose{position, glm::normalize(rotation)};
  s.movedByUser = true;
  w.bodies[s.body].massDirty = true;
  physics::markShapeDirty(w, si);
  physics::wakeShapeTouching(w, si);
}

Vector3 PhysicsWorld::shapeWorldPosition(ShapeId id) const {
  int si = shapeSlot(*world_, id);
  if (si < 0) return Vector3(0.0f);
  const Shape& s = world_->shapes[si];
  const physics::Body& b = world_->bodies[s.body];
  // Worked out from the body's current pose, not the cached world form, so it is right even while
  // the shape is dirty. It is the origin of the shape's frame and leaves out geometry.center.
  return (physics::Pose{b.position, b.rotation} * s.local).p;
}

Quaternion PhysicsWorld::shapeWorldRotation(ShapeId id) const {
  int si = shapeSlot(*world_, id);
  if (si < 0) return identityRotation();
  const Shape& s = world_->shapes[si];
  return world_->bodies[s.body].rotation * s.local.q;
}

ShapeGeometry PhysicsWorld::shapeGeometry(ShapeId id) const {
  int si = shapeSlot(*world_, id);
  return si < 0 ? ShapeGeometry{} : world_->shapes[si].geometry;
}

bool PhysicsWorld::setShapeGeometry(ShapeId id, const ShapeGeometry& geometry) {
  World& w = *world_;
  int si = shapeSlot(w, id);
  // The new geometry is checked before anything is written, so a false result leaves the shape
  // unchanged.
  if (si < 0 || !physics::checkGeometry(geometry, w.shapes[si].scale).empty()) return false;
  Shape& s = w.shapes[si];
  s.geometry = geometry;
  w.bodies[s.body].massDirty = true;
  physics::markShapeDirty(w, si);
  physics::wakeShapeTouching(w, si);
  return true;
}

Vector3 PhysicsWorld::shapeScale(ShapeId id) const {
  int si = shapeSlot(*world_, id);
  return si < 0 ? Vector3(1.0f) : world_->shapes[si].scale;
}

bool PhysicsWorld::setShapeScale(ShapeId id, Vector3 scale) {
  World& w = *world_;
  int si = shapeSlot(w, id);
  if (si < 0 || !physics::isFinite(scale)) return false;
  Shape& s = w.shapes[si];
  s.scale = scale;
  w.bodies[s.body].massDirty = true;
  physics::markShapeDirty(w, si);
  physics::wakeShapeTouching(w, si);
  return true;
}

bool PhysicsWorld::isShapeEnabled(ShapeId id) const {
  int si = shapeSlot(*world_, id);
  return si >= 0 && world_->shapes[si].enabled;
}

void PhysicsWorld::setShapeEnabled(ShapeId id, bool enabled) {
  World& w = *world_;
  int si = shapeSlot(w, id);
  // Returning when the state is unchanged also keeps addProxy from giving an enabled shape a
  // second proxy.
  if (si < 0 || w.shapes[si].enabled == enabled) return;
  physics::wakeShapeTouching(w, si);
  Shape& s = w.shapes[si];
  s.enabled = enabled;
  w.bodies[s.body].massDirty = true;
  if (enabled) {
    s.movedByUser = true;
    physics::addProxy(w, si);
  } else {
    physics::removeProxy(w, si);
  }
}

bool PhysicsWorld::isShapeTrigger(ShapeId id) const {
  int si = shapeSlot(*world_, id);
  return si >= 0 && world_->shapes[si].trigger;
}

// Setting the same value returns early and keeps the contacts. A real change wakes the neighbours
// first, because refilterShape then drops the contacts that lead to them.
void PhysicsWorld::setShapeTrigger(ShapeId id, bool trigger) {
  World& w = *world_;
  int si = shapeSlot(w, id);
  if (si < 0 || w.shapes[si].trigger == trigger) return;
  physics::wakeShapeTouching(w, si);
  w.shapes[si].trigger = trigger;
  w.shapes[si].movedByUser = true;
  w.bodies[w.shapes[si].body].massDirty = true;
  physics::refilterShape(w, si);
}

int PhysicsWorld::shapeLayer(ShapeId id) const {
  int si = shapeSlot(*world_, id);
  return si < 0 ? 0 : world_->shapes[si].layer;
}

bool PhysicsWorld::setShapeLayer(ShapeId id, int layer) {
  World& w = *world_;
  int si = shapeSlot(w, id);
  if (si < 0 || layer < 0 || layer >= kPhysicsLayerCount) return false;
  // Already on that layer counts as success and leaves the contacts alone. A real change does not
  // mark the mass dirty, unlike a trigger switch.
  if (w.shapes[si].layer == layer) return true;
  physics::wakeShapeTouching(w, si);
  w.shapes[si].layer = layer;
  w.shapes[si].movedByUser = true;
  physics::refilterShape(w, si);
  return true;
}

float PhysicsWorld::shapeFriction(ShapeId id) const {
  int si = shapeSlot(*world_, id);
  return si < 0 ? 0.0f : world_->shapes[si].friction;
}

float PhysicsWorld::shapeRestitution(ShapeId id) const {
  int si = shapeSlot(*world_, id);
  return si < 0 ? 0.0f : world_->shapes[si].restitution;
}

// Refuses negative, NaN and infinite values, leaving both old ones in place. Nothing is woken or
// marked dirty, since placement and mass don't depend on the material.
bool PhysicsWorld::setShapeMaterial(ShapeId id, float friction, float restitution) {
  int si = shapeSlot(*world_, id);
  if (si < 0 || !(friction >= 0.0f) || !(restitution >= 0.0f) || !std::isfinite(friction) ||
      !std::isfinite(restitution)) {
    return false;
  }
  world_->shapes[si].friction = friction;
  world_->shapes[si].restitution = restitution;
  return true;
}

// A stale handle also gives 0, so a caller that stores 0 can't tell the two apart.
uint64_t PhysicsWorld::shapeUserData(ShapeId id) const {
  int si = shapeSlot(*world_, id);
  return si < 0 ? 0 : world_->shapes[si].userData;
}

void PhysicsWorld::setShapeUserData(ShapeId id, uint64_t userData) {
  int si = shapeSlot(*world_, id);
  if (si >= 0) world_->shapes[si].userData = userData;
}

}  // namespace tall
