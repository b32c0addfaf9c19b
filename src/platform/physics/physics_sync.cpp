// Keeping the world in step with the scene. Every sync compares what the components and transforms
// ask for with what the world was last given, and changes only what differs: a world setter wakes
// what the shape or body touches, so calling one needlessly would keep resting piles awake.
//
// Poses of shapes on a body are taken from the local values along the hierarchy between the
// collider and the body, never from world matrices: a body that the solver turned leaves its
// shapes' local poses bit for bit as they were.
#include "platform/log/log.h"
#include "platform/physics/physics_system.h"

#include <algorithm>
#include <cmath>

namespace tall {

namespace {

bool sameGeometry(const ShapeGeometry& a, const ShapeGeometry& b) {
  return a.type == b.type && a.center == b.center && a.radius == b.radius && a.size == b.size && a.height == b.height &&
         a.axis == b.axis;
}

std::string where(const Component& c) { return c.transform().path() + " " + c.typeName(); }

// The collider's frame in the body's frame: up the hierarchy from the collider to the body's object,
// then the body's own scale (the body's frame has none).
void poseInBody(const Transform& collider, const Transform& body, Vector3& position, Quaternion& rotation) {
  Vector3 p(0.0f);
  Quaternion q = identityRotation();
  for (const Transform* t = &collider; t && t != &body; t = t->parent()) {
    p = t->localPosition() + t->localRotation() * (t->localScale() * p);
    q = t->localRotation() * q;
  }
  position = p * body.lossyScale();
  rotation = q;
}

int depthOf(const Transform& t) {
  int depth = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++depth;
  return depth;
}

}  // namespace

void PhysicsSystem::reportOnce(std::string& last, const std::string& message) {
  if (last == message) return;
  last = message;
  logError(message);
}

void PhysicsSystem::sync(SyncMode mode) {
  syncBodies();
  syncColliders();
  syncJoints();
  pushPoses(mode);
}

bool PhysicsSystem::wantsBody(const Rigidbody* rb) { return rb && rb->isActiveAndEnabled() && !rb->pendingDestroy(); }

void PhysicsSystem::syncBodies() {
  // Everything leaves before anything comes: a new object may live where a freed one did, and the
  // freed one's entry in bodyByObject_ must be gone by then.
  for (size_t i = 0; i < bodies_.size(); ++i) {
    BodyRecord& r = bodies_[i];
    if (r.free) continue;
    Rigidbody* rb = r.component.get();
    if (r.object && (!wantsBody(rb) || !physics_.isValid(r.body))) unbindBody(static_cast<int>(i));
    if (!rb) {
      r = BodyRecord{};
      r.free = true;
      freeBodies_.push_back(static_cast<int>(i));
    }
  }
  for (size_t i = 0; i < bodies_.size(); ++i) {
    BodyRecord& r = bodies_[i];
    Rigidbody* rb = r.free || r.object ? nullptr : r.component.get();
    if (wantsBody(rb)) bindBody(static_cast<int>(i), *rb);
  }
}

void PhysicsSystem::bindBody(int index, Rigidbody& rb) {
  BodyRecord& r = bodies_[static_cast<size_t>(index)];
  const SceneObject* object = &rb.object();
  if (bodyByObject_.contains(object)) {
    reportOnce(r.error, where(rb) + ": the object has a Rigidbody already; this one stays out of the world");
    return;
  }
  const Transform& t = rb.transform();
  BodyDef def;
  def.position = t.position();
  def.rotation = t.rotation();
  def.mass = rb.mass_;
  if (!(def.mass > 0.0f) || !std::isfinite(def.mass)) {
    reportOnce(r.error, where(rb) + ".mass: expected a positive, finite number of kilograms, found " +
                            std::to_string(def.mass) + "; the body weighs 1");
    def.mass = rb.mass_ = 1.0f;
  }
  def.linearDamping = rb.drag_;
  def.angularDamping = rb.angularDrag_;
  if (!(def.linearDamping >= 0.0f) || !(def.angularDamping >= 0.0f) || !std::isfinite(def.linearDamping) ||
      !std::isfinite(def.angularDamping)) {
    reportOnce(r.error, where(rb) + ".drag, angularDrag: expected finite numbers >= 0; the defaults apply");
    def.linearDamping = rb.drag_ = 0.0f;
    def.angularDamping = rb.angularDrag_ = 0.05f;
  }
  def.kinematic = rb.isKinematic_;
  def.useGravity = rb.useGravity_;
  def.detectCollisions = rb.detectCollisions_;
  def.linearVelocity = rb.pendingVelocity_;
  def.angularVelocity = rb.pendingAngularVelocity_;
  def.userData = static_cast<uint64_t>(index) + 1;
  std::string why = checkBodyDef(def);
  if (!why.empty()) {
    reportOnce(r.error, where(rb) + ": " + why);
    return;
  }
  r.body = physics_.createBody(def);
  r.object = object;
  ++bindings_;
  bodyByObject_.set(object, index);
  r.seenPosition = def.position;
  r.seenRotation = def.rotation;
  r.writtenPosition = r.restPosition = physics_.bodyPosition(r.body);
  r.writtenRotation = r.restRotation = physics_.bodyRotation(r.body);
  r.queryMoved = r.moveTarget = false;
  rb.pendingVelocity_ = rb.pendingAngularVelocity_ = Vector3(0.0f);
  // Forces wait for the shapes: the centre of mass and the inertia come from them.
}

void PhysicsSystem::unbindBody(int index) {
  BodyRecord& r = bodies_[static_cast<size_t>(index)];
  physics_.destroyBody(r.body);  // its shapes and joints go with it; their records notice
  const int* mapped = bodyByObject_.find(r.object);
  if (mapped && *mapped == index) bodyByObject_.erase(r.object);
  r.object = nullptr;
  r.body = {};
  r.queryMoved = r.moveTarget = false;
  ++bindings_;
}

int PhysicsSystem::attachedBodyRecord(const Collider& c) const {
  if (bodyByObject_.empty()) return -1;
  for (const Transform* t = &c.transform(); t; t = t->parent()) {
    if (const int* index = bodyByObject_.find(&t->object())) return *index;
  }
  return -1;
}

void PhysicsSystem::syncColliders() {
  for (size_t i = 0; i < colliders_.size(); ++i) {
    ColliderRecord& r = colliders_[i];
    if (r.free) continue;
    Collider* c = r.component.get();
    bool want = c && c->isActiveAndEnabled() && !c->pendingDestroy();
    if (!want) {
      if (!r.shape.isNull()) physics_.destroyShape(r.shape);
      r.shape = {};
      if (!c) {
        r = ColliderRecord{};
        r.free = true;
        freeColliders_.push_back(static_cast<int>(i));
      }
      continue;
    }
    syncCollider(static_cast<int>(i), *c);
  }
  // Forces given before a body existed act on it now that it has its shapes.
  for (BodyRecord& r : bodies_) {
    Rigidbody* rb = r.object ? r.component.get() : nullptr;
    if (!rb || rb->pendingForces_.empty()) continue;
    for (const Rigidbody::PendingForce& f : rb->pendingForces_) {
      switch (f.kind) {
        case Rigidbody::PendingKind::kForce:
          physics_.addForce(r.body, f.value, f.mode);
          break;
        case Rigidbody::PendingKind::kForceAtPosition:
          physics_.addForceAtPosition(r.body, f.value, f.point, f.mode);
          break;
        case Rigidbody::PendingKind::kTorque:
          physics_.addTorque(r.body, f.value, f.mode);
          break;
      }
    }
    rb->pendingForces_.clear();
  }
}

void PhysicsSystem::syncCollider(int index, Collider& c) {
  ColliderRecord& r = colliders_[static_cast<size_t>(index)];
  const Transform& t = c.transform();
  // Most colliders sit on their body's own object, or at the root with no body at all: the answer
  // can only have changed with the set of bodies. Anything deeper is looked up the hierarchy.
  int body;
  if (r.body >= 0 && bodies_[static_cast<size_t>(r.body)].object == &c.object()) {
    body = r.body;
  } else if (r.body < 0 && !t.parent() && r.bindings == bindings_ && !r.shape.isNull()) {
    body = -1;
  } else {
    body = attachedBodyRecord(c);
  }
  r.bindings = bindings_;
  ShapeDef def;
  def.geometry = c.geometry();
  def.scale = t.lossyScale();
  if (body >= 0) {
    poseInBody(t, bodies_[static_cast<size_t>(body)].object->transform(), def.localPosition, def.localRotation);
  } else {
    def.localPosition = t.position();
    def.localRotation = t.rotation();
  }
  def.isTrigger = c.isTrigger_;
  def.layer = c.object().layer();
  def.friction = c.friction_;
  def.restitution = c.restitution_;
  def.userData = static_cast<uint64_t>(index) + 1;

  bool live = physics_.isValid(r.shape);
  if (!live || r.body != body) {
    if (live) physics_.destroyShape(r.shape);
    r.shape = {};
    r.body = body;
    std::string why = checkShapeDef(def);
    if (!why.empty()) {
      reportOnce(r.error, where(c) + ": " + why + "; the collider stays out of the world");
      return;
    }
    r.shape = physics_.createShape(body >= 0 ? bodies_[static_cast<size_t>(body)].body : BodyId{}, def);
    r.geometry = def.geometry;
    r.scale = def.scale;
    r.position = def.localPosition;
    r.rotation = def.localRotation;
    r.trigger = def.isTrigger;
    r.layer = def.layer;
    r.friction = def.friction;
    r.restitution = def.restitution;
    return;
  }

  bool shapeChanged = !sameGeometry(def.geometry, r.geometry) || def.scale != r.scale;
  bool poseChanged = def.localPosition != r.position || def.localRotation != r.rotation;
  bool materialChanged = def.friction != r.friction || def.restitution != r.restitution;
  if (!shapeChanged && !poseChanged && !materialChanged && def.isTrigger == r.trigger && def.layer == r.layer) return;
  std::string why = checkShapeDef(def);
  if (!why.empty()) {
    // The shape keeps its last sound values; asking again with the same values stays quiet.
    reportOnce(r.error, where(c) + ": " + why + "; the collider keeps its last sound values");
    return;
  }
  if (shapeChanged) {
    physics_.setShapeScale(r.shape, def.scale);
    physics_.setShapeGeometry(r.shape, def.geometry);
    r.geometry = def.geometry;
    r.scale = def.scale;
  }
  if (poseChanged) {
    physics_.setShapeLocalPose(r.shape, def.localPosition, def.localRotation);
    r.position = def.localPosition;
    r.rotation = def.localRotation;
  }
  if (def.isTrigger != r.trigger) {
    physics_.setShapeTrigger(r.shape, def.isTrigger);
    r.trigger = def.isTrigger;
  }
  if (def.layer != r.layer) {
    physics_.setShapeLayer(r.shape, def.layer);
    r.layer = def.layer;
  }
  if (materialChanged) {
    physics_.setShapeMaterial(r.shape, def.friction, def.restitution);
    r.friction = def.friction;
    r.restitution = def.restitution;
  }
  r.error.clear();
}

void PhysicsSystem::syncJoints() {
  for (size_t i = 0; i < joints_.size(); ++i) {
    JointRecord& r = joints_[i];
    if (r.free) continue;
    JointComponent* j = r.component.get();
    bool want = j && j->isActiveAndEnabled() && !j->pendingDestroy();
    if (want) {
      syncJoint(static_cast<int>(i), *j);
      continue;
    }
    physics_.destroyJoint(r.joint);  // frees and wakes the two bodies
    r.joint = {};
    if (!j) {
      r = JointRecord{};
      r.free = true;
      freeJoints_.push_back(static_cast<int>(i));
    }
  }
}

void PhysicsSystem::syncJoint(int index, JointComponent& j) {
  JointRecord& r = joints_[static_cast<size_t>(index)];
  auto drop = [&] {
    physics_.destroyJoint(r.joint);
    r.joint = {};
  };
  const int* own = bodyByObject_.find(&j.object());
  if (!own) {
    if (!j.object().getComponent<Rigidbody>()) {
      reportOnce(r.error, where(j) + ": expected a Rigidbody on the same object, found none; the joint does nothing");
    }
    drop();
    return;
  }
  const BodyRecord& a = bodies_[static_cast<size_t>(*own)];
  const BodyRecord* b = nullptr;
  if (Rigidbody* connected = j.connectedBody()) {
    BodyId id = bodyOf(*connected);
    if (id.isNull()) {  // out of the world for now: the joint waits for it
      drop();
      return;
    }
    b = &bodies_[static_cast<size_t>(connected->record_)];
    if (b == &a) {
      reportOnce(r.error, where(j) + ".connectedBody: expected another object's Rigidbody, found its own");
      drop();
      return;
    }
  }
  JointParams p;
  p.type = j.jointType();
  p.collide = j.enableCollision_;
  if (const auto* ball = dynamic_cast<const BallJoint*>(&j)) {
    p.anchor = ball->anchor();
    p.axis = ball->axis();
    p.swingLimit = ball->swingLimit();
    p.twistMin = ball->twistMin();
    p.twistMax = ball->twistMax();
  }
  BodyId idB = b ? b->body : BodyId{};
  if (physics_.isValid(r.joint) && r.bodyA == a.body && r.bodyB == idB && r.params == p) return;
  drop();

  // Frames from the transforms, which is where code last put the bodies (the world may lag behind).
  const Transform& ta = a.object->transform();
  Vector3 anchor = p.type == JointType::kBall ? ta.transformPoint(p.anchor) : ta.position();
  Vector3 axisDir = normalizedOrZero(ta.rotation() * p.axis);
  Quaternion frame = p.type == JointType::kBall && axisDir != Vector3(0.0f) ? fromToRotation(axis::kUp, axisDir)
                                                                              : ta.rotation();
  JointDef def = defaultJointDef(p.type);
  def.bodyA = a.body;
  def.bodyB = idB;
  Quaternion qa = glm::conjugate(ta.rotation());
  def.localAnchorA = qa * (anchor - ta.position());
  def.localFrameA = qa * frame;
  if (b) {
    const Transform& tb = b->object->transform();
    Quaternion qb = glm::conjugate(tb.rotation());
    def.localAnchorB = qb * (anchor - tb.position());
    def.localFrameB = qb * frame;
  } else {
    def.localAnchorB = anchor;
    def.localFrameB = frame;
  }
  def.swingLimit = p.type == JointType::kBall ? p.swingLimit : 180.0f;
  def.twistLower = p.type == JointType::kBall ? p.twistMin : -180.0f;
  def.twistUpper = p.type == JointType::kBall ? p.twistMax : 180.0f;
  def.collideConnected = p.collide;
  r.bodyA = a.body;
  r.bodyB = idB;
  r.params = p;
  r.joint = physics_.createJoint(def);
  if (r.joint.isNull()) {
    reportOnce(r.error, where(j) + ": expected finite values and twistMin <= twistMax; the joint does nothing");
  }
}

void PhysicsSystem::pushPoses(SyncMode mode) {
  for (BodyRecord& r : bodies_) {
    Rigidbody* rb = r.object ? r.component.get() : nullptr;
    if (!rb) continue;
    const Transform& t = rb->transform();
    Vector3 p = t.position();
    Quaternion q = t.rotation();
    bool moved = p != r.seenPosition || q != r.seenRotation;
    if (!rb->isKinematic_) {
      r.queryMoved = false;
      if (moved) {
        physics_.setBodyPose(r.body, p, q);  // code set the transform: a teleport, velocity kept
        r.seenPosition = p;
        r.seenRotation = q;
      }
      if (mode == SyncMode::kStep && (rb->movePosition_ || rb->moveRotation_)) {
        physics_.setKinematicTarget(r.body, rb->movePosition_.value_or(p), rb->moveRotation_.value_or(q));
        rb->movePosition_.reset();
        rb->moveRotation_.reset();
      }
      continue;
    }
    if (mode == SyncMode::kQuery) {
      // Seen where the transform is, but without touching what the next step's push starts from.
      if (p != physics_.bodyPosition(r.body) || q != physics_.bodyRotation(r.body)) {
        physics_.setBodyPose(r.body, p, q);
        r.queryMoved = true;
      }
      continue;
    }
    if (r.queryMoved) {
      physics_.setBodyPose(r.body, r.restPosition, r.restRotation);
      r.queryMoved = false;
    }
    if (rb->movePosition_ || rb->moveRotation_) {
      physics_.setKinematicTarget(r.body, rb->movePosition_.value_or(p), rb->moveRotation_.value_or(q));
      rb->movePosition_.reset();
      rb->moveRotation_.reset();
      r.moveTarget = true;
    } else if (moved) {
      physics_.setKinematicTarget(r.body, p, q);
      r.seenPosition = p;
      r.seenRotation = q;
    }
  }
}

void PhysicsSystem::writeBackPoses() {
  // Parents first: a child body's transform is set after its parent's has moved it.
  std::vector<std::pair<int, int>>& order = writeBackOrder_;
  order.clear();
  for (size_t i = 0; i < bodies_.size(); ++i) {
    const BodyRecord& r = bodies_[i];
    if (!r.object) continue;
    if (const Rigidbody* rb = r.component.get()) order.emplace_back(depthOf(rb->transform()), static_cast<int>(i));
  }
  std::sort(order.begin(), order.end());
  for (const auto& [depth, index] : order) {
    BodyRecord& r = bodies_[static_cast<size_t>(index)];
    Rigidbody* rb = r.component.get();
    Transform& t = rb->transform();
    Vector3 p = physics_.bodyPosition(r.body);
    Quaternion q = physics_.bodyRotation(r.body);
    r.restPosition = p;
    r.restRotation = q;
    bool write;
    if (physics_.isKinematic(r.body)) {
      write = r.moveTarget;
      r.moveTarget = false;
    } else {
      write = p != r.writtenPosition || q != r.writtenRotation || t.position() != r.seenPosition ||
              t.rotation() != r.seenRotation;
    }
    if (!write) continue;
    t.setPositionAndRotation(p, q);
    r.writtenPosition = p;
    r.writtenRotation = q;
    r.seenPosition = t.position();
    r.seenRotation = t.rotation();
  }
}

}  // namespace tall
