/*
 * Switches a lion between an animated body and a physics ragdoll. Creation collects the bones'
 * colliders and bodies and records their poses; the first frame records the lion's own place and
 * turns the ragdoll off. Switching, throwing and resetting then all work on those lists.
 */
#include "enemies/enemy.h"

#include "platform/engine/engine.h"
#include "flow/level_fault.h"

namespace tall {

void Enemy::declareFields(FieldList<Enemy>& f) {
  f.field("body", &Enemy::body);
  f.field("head", &Enemy::head);
}

void Enemy::onCreate() {
  if (SceneObject* b = body.get()) {
    // Inactive bones too: the switch reaches every one of them, whatever their state now.
    for (Collider* c : b->getComponentsInChildren<Collider>(true)) childrenCollider.emplace_back(c);
    for (Rigidbody* r : b->getComponentsInChildren<Rigidbody>(true)) childrenRigidbody.emplace_back(r);
  } else {
    reportFault(*this, "body", "not set; the lion has no bones to fall with");
  }
  mainRB = object().getComponent<Rigidbody>();
  mainCollider = object().getComponent<Collider>();
  anim = object().getComponent<Animator>();
  faultIf(!mainRB, *this, "mainRB", "no Rigidbody on the lion object; the body cannot switch");
  faultIf(!head, *this, "head", "not set; no joint can hold the lion and no impulse can throw it");

  // Each bone once. Local poses, so the pose comes back wherever the lion has gone since.
  auto remember = [this](SceneObject& bone) {
    // A bone with both a collider and a Rigidbody comes up in both loops below; its first entry is
    // kept.
    for (const BonePose& p : bonePoses) {
      if (p.bone.get() == &bone) return;
    }
    bonePoses.push_back({Handle<SceneObject>(&bone), bone.transform().localPosition(), bone.transform().localRotation()});
  };
  for (const Handle<Collider>& c : childrenCollider) remember(c->object());
  for (const Handle<Rigidbody>& r : childrenRigidbody) remember(r->object());
}

void Enemy::onFirstFrame() {
  // Relative to the moving enemy root, while the heading is in world space: a reset keeps the
  // root's progress but undoes its turn towards the giraffe.
  localPos = transform().localPosition();
  spawnRotation = transform().rotation();
  RagdollActive(false, false);
}

void Enemy::RagdollActive(bool active, bool bIsAttacking) {
  Rigidbody* main = mainRB.get();
  if (main) main->setIsKinematic(!active);
  for (const Handle<Collider>& h : childrenCollider) {
    if (Collider* c = h.get()) c->setEnabled(active);
  }
  for (const Handle<Rigidbody>& h : childrenRigidbody) {
    if (Rigidbody* r = h.get()) {
      r->setDetectCollisions(active);
      r->setIsKinematic(!active);
      r->setUseGravity(!bIsAttacking);
    }
  }
  // Overrides the switch above: (true, false) leaves the main body dynamic, (true, true) leaves it
  // kinematic.
  if (bIsAttacking) {
    if (main) main->setIsKinematic(true);
    if (Collider* c = mainCollider.get()) c->setEnabled(true);
  }
  if (Animator* a = anim.get()) a->setEnabled(!active);
  bIsRagdoll = active;
}

// EnemyController starts this on itself after StopAttack, which would otherwise stop it with its
// other routines.
Routine Enemy::ResetRagdoll(float delay) {
  co_await WaitSeconds{delay};
  transform().setLocalPosition(localPos);
  transform().setRotation(spawnRotation);
  for (const BonePose& p : bonePoses) {
    if (SceneObject* bone = p.bone.get()) {
      bone->transform().setLocalPosition(p.localPosition);
      bone->transform().setLocalRotation(p.localRotation);
    }
  }
  co_await WaitEndOfFrame{};
  RagdollActive(false, false);
}

void Enemy::ApplyForce(Vector3 velocity) {
  // A lion exploded while hanging is already a ragdoll, so Explode skips RagdollActive; this loop
  // gives its weightless bones gravity again.
  for (const Handle<Rigidbody>& h : childrenRigidbody) {
    if (Rigidbody* r = h.get()) {
      r->setDetectCollisions(true);
      r->setIsKinematic(false);
      r->setUseGravity(true);
    }
  }
  SceneObject* h = head.get();
  Rigidbody* headBody = h ? h->getComponent<Rigidbody>() : nullptr;
  // The bones are already free here, so without a head body only the throw is lost.
  if (!headBody) {
    reportFault(*this, "head", h ? h->name() + " has no Rigidbody; the impulse is lost" : "not set; the impulse is lost");
    return;
  }
  headBody->addForce(velocity, ForceMode::kImpulse);
}

}  // namespace tall
