/*
 * Changes and reads the properties of one rigid body, whether or not that body exists in the
 * physics world yet. Nearly every call asks `bound` for the live body and forwards to the world
 * when there is one. Settings such as mass and drag are also stored in the component, while
 * velocities and forces go to one place: the world, or the pending fields when no body is live.
 * Move targets skip the world and wait in the component. Enabling the component hands it to the
 * scene's PhysicsSystem, which supplies the body handle used here.
 */
#include "platform/physics/rigidbody.h"

#include "platform/core/scene_object.h"
#include "platform/log/log.h"
#include "platform/physics/physics_system.h"

#include <cmath>

namespace tall {

namespace {

void refuse(const Rigidbody& rb, const char* field, const char* expected, float value) {
  logError(rb.transform().path() + " Rigidbody." + field + ": expected " + expected + ", found " +
           std::to_string(value) + "; the old value stays");
}

}  // namespace

PhysicsWorld* Rigidbody::bound(BodyId& id) const {
  // An object switched off keeps its body until the next sync, but values set meanwhile belong to the
  // body it will get when it comes back.
  if (!system_ || !isActiveAndEnabled() || pendingDestroy()) return nullptr;
  // A tracked component may still have no body, since bodies are created at a sync. `id` is
  // written just on success, so callers must test the returned pointer before using it.
  BodyId body = system_->bodyOf(*this);
  if (body.isNull()) return nullptr;
  id = body;
  return &system_->physicsWorld();
}

void Rigidbody::setMass(float mass) {
  // Written as a negation so that NaN, which fails every comparison, is refused; infinity needs
  // the second test.
  if (!(mass > 0.0f) || !std::isfinite(mass)) {
    refuse(*this, "mass", "a positive, finite number of kilograms", mass);
    return;
  }
  mass_ = mass;
  BodyId id;
  if (PhysicsWorld* w = bound(id)) w->setMass(id, mass);
}

void Rigidbody::setIsKinematic(bool kinematic) {
  isKinematic_ = kinematic;
  BodyId id;
  if (PhysicsWorld* w = bound(id)) w->setKinematic(id, kinematic);
}

void Rigidbody::setUseGravity(bool useGravity) {
  useGravity_ = useGravity;
  BodyId id;
  if (PhysicsWorld* w = bound(id)) w->setUseGravity(id, useGravity);
}

void Rigidbody::setDetectCollisions(bool detect) {
  detectCollisions_ = detect;
  BodyId id;
  if (PhysicsWorld* w = bound(id)) w->setDetectCollisions(id, detect);
}

void Rigidbody::setDrag(float drag) {
  if (!(drag >= 0.0f) || !std::isfinite(drag)) {
    refuse(*this, "drag", "a finite number >= 0", drag);
    return;
  }
  drag_ = drag;
  BodyId id;
  // The world takes both dampings in one call, so the unchanged one is sent along.
  if (PhysicsWorld* w = bound(id)) w->setDamping(id, drag_, angularDrag_);
}

void Rigidbody::setAngularDrag(float angularDrag) {
  if (!(angularDrag >= 0.0f) || !std::isfinite(angularDrag)) {
    refuse(*this, "angularDrag", "a finite number >= 0", angularDrag);
    return;
  }
  angularDrag_ = angularDrag;
  BodyId id;
  if (PhysicsWorld* w = bound(id)) w->setDamping(id, drag_, angularDrag_);
}

Vector3 Rigidbody::velocity() const {
  BodyId id;
  // Makes the same choice as setVelocity. Once the object is switched off this reads the pending
  // value, not the old body's speed.
  if (PhysicsWorld* w = bound(id)) return w->linearVelocity(id);
  return pendingVelocity_;
}

void Rigidbody::setVelocity(Vector3 velocity) {
  BodyId id;
  if (PhysicsWorld* w = bound(id)) {
    w->setLinearVelocity(id, velocity);
  } else {
    pendingVelocity_ = velocity;
  }
}

Vector3 Rigidbody::angularVelocity() const {
  BodyId id;
  if (PhysicsWorld* w = bound(id)) return w->angularVelocity(id);
  return pendingAngularVelocity_;
}

void Rigidbody::setAngularVelocity(Vector3 degreesPerSecond) {
  BodyId id;
  if (PhysicsWorld* w = bound(id)) {
    w->setAngularVelocity(id, degreesPerSecond);
  } else {
    pendingAngularVelocity_ = degreesPerSecond;
  }
}

void Rigidbody::addForce(Vector3 force, ForceMode mode) {
  BodyId id;
  if (PhysicsWorld* w = bound(id)) {
    w->addForce(id, force, mode);
  } else {
    pendingForces_.push_back({PendingKind::kForce, force, Vector3(0.0f), mode});
  }
}

void Rigidbody::addForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode) {
  BodyId id;
  if (PhysicsWorld* w = bound(id)) {
    w->addForceAtPosition(id, force, worldPoint, mode);
  } else {
    // The point is kept in world space as given; it does not follow the transform if that moves
    // before the body exists.
    pendingForces_.push_back({PendingKind::kForceAtPosition, force, worldPoint, mode});
  }
}

void Rigidbody::addTorque(Vector3 torque, ForceMode mode) {
  BodyId id;
  if (PhysicsWorld* w = bound(id)) {
    w->addTorque(id, torque, mode);
  } else {
    pendingForces_.push_back({PendingKind::kTorque, torque, Vector3(0.0f), mode});
  }
}

Vector3 Rigidbody::worldCenterOfMass() const {
  BodyId id;
  if (PhysicsWorld* w = bound(id)) return w->centerOfMass(id);
  // Without a body there is no computed centre of mass, so the object's own position stands in.
  return transform().position();
}

bool Rigidbody::isSleeping() const {
  BodyId id;
  PhysicsWorld* w = bound(id);
  return w && !w->isAwake(id);
}

// Unlike forces, a sleep or wake request without a live body is dropped, not queued.
void Rigidbody::sleep() {
  BodyId id;
  if (PhysicsWorld* w = bound(id)) w->sleepBody(id);
}

void Rigidbody::wakeUp() {
  BodyId id;
  if (PhysicsWorld* w = bound(id)) w->wakeBody(id);
}

// A later call before the target is taken replaces the earlier one. Position and rotation are held
// separately, so either can be set alone.
void Rigidbody::movePosition(Vector3 position) { movePosition_ = position; }

void Rigidbody::moveRotation(Quaternion rotation) { moveRotation_ = rotation; }

// Doesn't ask whether the component is enabled, as `bound` does, so a body just switched off still
// counts until a sync removes it.
bool Rigidbody::inWorld() const { return system_ && !system_->bodyOf(*this).isNull(); }

void Rigidbody::onEnable() {
  if (PhysicsSystem* system = PhysicsSystem::find(world())) system->track(*this);
}

// Just the settings are declared; velocities, queued forces and move targets are run-time state.
void Rigidbody::declareFields(FieldList<Rigidbody>& f) {
  f.field("mass", &Rigidbody::mass_);
  f.field("drag", &Rigidbody::drag_);
  f.field("angularDrag", &Rigidbody::angularDrag_);
  f.field("useGravity", &Rigidbody::useGravity_);
  f.field("isKinematic", &Rigidbody::isKinematic_);
  f.field("detectCollisions", &Rigidbody::detectCollisions_);
}

}  // namespace tall
