#include "giraffe/player.h"

#include "flow/event_manager.h"
#include "flow/game_controller.h"
#include "giraffe/ik_foot_solver.h"
#include "giraffe/neck_collision_handler.h"
#include "platform/engine/engine.h"
#include "flow/level_fault.h"

#include <cmath>

namespace tall {

namespace {

// Below the lower bound gives the lower bound, otherwise above the upper gives the upper. A
// corridor narrower than two head diameters inverts the window; the head then rests on the upper
// bound unless it lies below the lower one (std::clamp has no defined answer there).
float clampToWindow(float v, Vector2 window) {
  if (v < window.x) return window.x;
  if (v > window.y) return window.y;
  return v;
}

constexpr float kFirstSwingDuration = 0.1f;
constexpr float kSecondSwingDuration = 0.15f;
// Where the head looks once a hit's swing is over, whatever the swings left.
const Vector3 kHeadRestEuler(0.0f, 180.0f, 0.0f);
constexpr float kDeathEffectLifetime = 2.5f;
// World units per second, straight down: the head's fall when the ragdoll takes over.
constexpr float kHeadFallSpeed = 15.0f;
const Vector3 kDanceHeading(0.0f, -45.0f, 0.0f);
constexpr float kDanceTurnDuration = 0.5f;
// Below this squared length the dance circle has not started yet.
constexpr float kCircleStartedSq = 1e-10f;

}  // namespace

void Player::declareFields(FieldList<Player>& f) {
  f.field("head", &Player::head);
  f.field("body", &Player::body);
  f.field("headClampXMinMax", &Player::headClampXMinMax);
  f.field("headClampYMinMax", &Player::headClampYMinMax);
  f.field("headHitAngleInDeg", &Player::headHitAngleInDeg);
  f.field("headRestrictionLerpValue", &Player::headRestrictionLerpValue);
  f.field("particlePrefab", &Player::particlePrefab);
  f.field("particlePosOffset", &Player::particlePosOffset);
  f.field("particleUniformScaleOffset", &Player::particleUniformScaleOffset);
  f.field("maximumHealth", &Player::maximumHealth);
  f.field("headRotationRadius", &Player::headRotationRadius);
  f.field("headRotationSpeed", &Player::headRotationSpeed);
  f.field("bodySpeed", &Player::bodySpeed);
  f.field("bodyShake", &Player::bodyShake);
  f.field("danceToWinDelay", &Player::danceToWinDelay);
  f.field("headRotationPivot", &Player::headRotationPivot);
}

void Player::onCreate() {
  if (SceneObject* b = body.get()) {
    // Inactive parts too: the ragdoll switches every one of them, whatever their state now.
    for (Collider* c : b->getComponentsInChildren<Collider>(true)) childrenCollider.emplace_back(c);
    for (Rigidbody* r : b->getComponentsInChildren<Rigidbody>(true)) childrenRigidbody.emplace_back(r);
  } else {
    reportFault(*this, "body", "not set; the ragdoll has no colliders or bodies");
  }
  anim = object().getComponent<Animator>();
  // Inactive ones too: the neck may be switched off when the giraffe is made.
  neckCollisionHandler = object().getComponentInChildren<NeckCollisionHandler>(true);

  SceneObject* h = head.get();
  faultIf(!h, *this, "head", "not set; the head cannot move");
  if (h && h->transform().childCount() > 0) {
    stunParticleParent = &h->transform().child(h->transform().childCount() - 1)->object();
  } else if (h) {
    reportFault(*this, "head", h->name() + " has no children; no stun effect parent");
  }

  health = maximumHealth;
  if (h) headLocalPosition = h->transform().localPosition();
  defaultHorizontalClampMinMax = headClampXMinMax;
  defaultVerticalClampMinMax = headClampYMinMax;

  if (SphereCollider* sphere = h ? h->getComponent<SphereCollider>() : nullptr) {
    headDiameter = 2.0f * sphere->radius();
  } else if (h) {
    reportFault(*this, "head", h->name() + " has no SphereCollider; corridors take a head diameter of 0");
  }
  faultIf(!headRotationPivot, *this, "headRotationPivot", "not set; no pivot follows the head");
}

void Player::onFirstFrame() {
  if (SceneObject* stun = stunParticleParent.get()) stun->setActive(false);
  RagdollActive(false);
}

void Player::onTick() {
  if (engine().input.getKeyDown(Key::X)) engine().routines.start(*this, DanceRoutine(0.0f));
}

void Player::SetHeadPositionXY(Vector3 newPos, Vector3 mouseDim) {
  SceneObject* h = head.get();
  if (!h) return;
  Transform& headTransform = h->transform();
  headTransform.setPosition(headTransform.position() + newPos);
  if (SceneObject* pivot = headRotationPivot.get()) {
    // The pivot shares the head's parent, so their local z values compare.
    const Vector3 local = pivot->transform().localPosition();
    pivot->transform().setLocalPosition(Vector3(local.x, local.y, headTransform.localPosition().z));
  }
  ClampHeadLocalHeadPosition(mouseDim);
}

void Player::ClampHeadLocalHeadPosition(Vector3 clampDim) {
  SceneObject* h = head.get();
  if (!h) return;
  Vector3 p = h->transform().position();
  const Vector3 g = transform().position();
  if (clampDim.x != 0.0f) p.x = clampToWindow(p.x, Vector2(g.x) + headClampXMinMax);
  if (clampDim.y != 0.0f) p.y = clampToWindow(p.y, Vector2(g.y) + headClampYMinMax);
  // Across the run (world z) the head keeps to the horizontal window, like world x.
  if (clampDim.z != 0.0f) p.z = clampToWindow(p.z, Vector2(g.z) + headClampXMinMax);
  h->transform().setPosition(p);

  if (SceneObject* dummy = dummyGiraffeHead.get()) {
    // The end level's dummy head keeps its place along the run and follows height and side.
    const Vector3 d = dummy->transform().position();
    dummy->transform().setPosition(Vector3(d.x, p.y, p.z));
  }
}

void Player::RestrictHeadMovement(float hMin, float hMax, float vMin, float vMax) {
  // Each given bound comes in by a whole head diameter, so the head stays clear of the walls.
  const Vector2 horizontal(hMin != 0.0f ? hMin + headDiameter : defaultHorizontalClampMinMax.x,
                           hMax != 0.0f ? hMax - headDiameter : defaultHorizontalClampMinMax.y);
  const Vector2 vertical(vMin != 0.0f ? vMin + headDiameter : defaultVerticalClampMinMax.x,
                         vMax != 0.0f ? vMax - headDiameter : defaultVerticalClampMinMax.y);
  // A newer corridor's window replaces an older one's still on its way.
  horizontalWindowTween_.kill();
  verticalWindowTween_.kill();
  TweenEngine& tweens = engine().tweens;
  horizontalWindowTween_ = tweens.tweenVector2([this] { return headClampXMinMax; },
                                               [this](Vector2 v) { headClampXMinMax = v; }, horizontal,
                                               headRestrictionLerpValue, this);
  verticalWindowTween_ = tweens.tweenVector2([this] { return headClampYMinMax; },
                                             [this](Vector2 v) { headClampYMinMax = v; }, vertical,
                                             headRestrictionLerpValue, this);
}

void Player::ResetHeadRestriction() {
  // A corridor left before its window tween ended would otherwise be narrowed again by it.
  horizontalWindowTween_.kill();
  verticalWindowTween_.kill();
  headClampXMinMax = defaultHorizontalClampMinMax;
  headClampYMinMax = defaultVerticalClampMinMax;
}

bool Player::CastRayFromHead(float rayDistance, Vector3 rayDirection, LayerMask mask, RaycastHit& hit) {
  SceneObject* h = head.get();
  if (!h) return false;
  // The ray is not drawn: the engine has no editor drawing.
  return engine().physics.raycast(h->transform().position(), rayDirection, rayDistance, hit, mask);
}

void Player::DecreaseHealth(int damage) {
  health -= damage;
  engine().routines.start(*this, HeadHit());
  EventManager::HeadHitEvent(damage);
  if (health <= 0) {
    health = 0;
    OnDeath(false);
  }
}

void Player::setHitCollisions(bool detect) {
  if (SceneObject* h = head.get()) {
    if (Rigidbody* rb = h->getComponent<Rigidbody>()) rb->setDetectCollisions(detect);
  }
  if (NeckCollisionHandler* neck = neckCollisionHandler.get()) neck->setEnabled(detect);
}

void Player::swingHead(Vector3 axis, float t, float duration) {
  SceneObject* h = head.get();
  SceneObject* pivot = headRotationPivot.get();
  if (!h || !pivot) return;  // reported at creation
  // The elapsed fraction is added to the step's share of the swing, so each step turns a little
  // further than its share and a swing overshoots by design.
  const float degrees = (headHitAngleInDeg / duration) * engine().clock.deltaTime() + t / duration;
  h->transform().rotateAround(pivot->transform().position(), axis, degrees);
}

Routine Player::HeadHit() {
  float t = 0.0f;
  float duration = kFirstSwingDuration;
  // Taken once: a giraffe that turns during the swing (the dance) keeps the hit's own axis.
  const Vector3 axis = transform().right();
  setHitCollisions(false);

  while (t < duration) {
    t += engine().clock.deltaTime();
    swingHead(-axis, t, duration);
    co_await WaitEndOfFrame{};
  }
  // A giraffe killed during the run falls as a ragdoll; its head is not swung back.
  if (!bIsAlive && !bIsPlayingEndLevel) {
    setHitCollisions(true);
    co_return;
  }

  t = 0.0f;
  duration = kSecondSwingDuration;
  do {
    t += engine().clock.deltaTime();
    swingHead(axis, t, duration);
    co_await WaitEndOfFrame{};
  } while (t < duration);

  if (SceneObject* h = head.get()) h->transform().setLocalEulerAngles(kHeadRestEuler);
  setHitCollisions(true);
}

void Player::OnDeath(bool bIsAttacked) {
  if (!bIsAlive) return;
  bIsAlive = false;

  if (SceneObject* h = head.get()) {
    // Solid, so that the fallen head lies on the ground instead of sinking through it.
    if (Collider* c = h->getComponent<Collider>()) c->setIsTrigger(false);
    Transform& ht = h->transform();
    if (ht.childCount() >= 2) {
      ht.child(ht.childCount() - 2)->object().setActive(false);
    } else {
      reportFault(*this, "head", h->name() + " has fewer than two children; nothing to hide at death");
    }
  }
  if (bIsAttacked) spawnDeathEffect();

  if (bIsPlayingEndLevel) {
    // Past the finish line a death still wins the level: the giraffe dances instead of falling.
    // One win per level: after the last wall the end level's own win is already on its way.
    if (GameController* level = GameController::Instance.get(); level && !level->ClaimWin()) return;
    engine().routines.start(*this, DanceRoutine(0.0f));
    engine().routines.start(*this, DelayEnd());
    return;
  }
  RagdollActive(true);
  EventManager::OnLoseEvent();
}

void Player::spawnDeathEffect() {
  const SceneObject* prefab = particlePrefab.get();
  if (!prefab) {
    reportFault(*this, "particlePrefab", "not set; no death effect");
    return;
  }
  // Not under the giraffe: the effect stays where the giraffe died.
  SceneObject& effect = instantiate(world(), *prefab, transform().position() + particlePosOffset, identityRotation());
  Transform& et = effect.transform();
  et.setLocalScale(et.localScale() * particleUniformScaleOffset);
  engine().routines.start(*this, DeactivateDeathEffect(ObjectRef(&effect)));
}

Routine Player::DeactivateDeathEffect(ObjectRef effect) {
  co_await WaitSeconds{kDeathEffectLifetime};
  if (SceneObject* e = effect.get()) e->setActive(false);
}

Routine Player::DelayEnd() {
  co_await WaitSeconds{danceToWinDelay};
  bCanDance = false;
  EventManager::OnWinEvent();
}

void Player::RagdollActive(bool active) {
  for (const Handle<Collider>& c : childrenCollider) {
    if (Collider* collider = c.get()) collider->setEnabled(active);
  }
  for (const Handle<Rigidbody>& r : childrenRigidbody) {
    if (Rigidbody* rb = r.get()) {
      rb->setDetectCollisions(active);
      rb->setIsKinematic(!active);
    }
  }
  if (SceneObject* h = head.get()) {
    if (Rigidbody* rb = h->getComponent<Rigidbody>()) {
      rb->setIsKinematic(!active);
      // Set either way: the kinematic head ignores it, and the ragdoll's head starts its fall with it.
      rb->setVelocity(Vector3(0.0f, -kHeadFallSpeed, 0.0f));
    }
  }
  if (Animator* a = anim.get()) a->setEnabled(!active);
}

void Player::ToggleStunParticle() {
  if (SceneObject* stun = stunParticleParent.get()) stun->setActive(!stun->activeSelf());
}

void Player::StartDanceRoutine(float delayAmount) { engine().routines.start(*this, DanceRoutine(delayAmount)); }

Routine Player::DanceRoutine(float delay) {
  co_await WaitSeconds{delay};
  bCanDance = true;
  engine().tweens.tweenRotation(transform(), kDanceHeading, kDanceTurnDuration);
  EventManager::DanceEvent();
  IKFootSolver::StartDance();
  faultIf(!GameController::Instance, *this, "", "no GameController in the level; the head and body do not dance");
  while (bCanDance) {
    HeadDance();
    BodyDance();
    co_await WaitEndOfFrame{};
  }
}

void Player::HeadDance() {
  SceneObject* h = head.get();
  GameController* level = GameController::Instance.get();
  if (!h || !level) return;  // both reported already
  Transform& ht = h->transform();
  if (bDoOnce) {
    bDoOnce = false;
    ht.setLocalPosition(headLocalPosition);
  }
  Vector3 v = glm::dot(prevRotatedVector, prevRotatedVector) >= kCircleStartedSq ? prevRotatedVector
                                                                                  : ht.forward() * headRotationRadius;
  // A fixed angle per step, so the circle turns faster at higher frame rates.
  v = angleAxis(headRotationSpeed, level->gameDirection) * v;
  prevRotatedVector = v;
  ht.setLocalPosition(headLocalPosition + v);
}

void Player::BodyDance() {
  SceneObject* b = body.get();
  GameController* level = GameController::Instance.get();
  if (!b || !level) return;  // both reported already
  const float degrees = std::sin(engine().clock.time() * bodySpeed) * bodyShake;
  b->transform().setLocalRotation(angleAxis(degrees, level->gameDirection));
}

}  // namespace tall
