#include "giraffe/player.h"

#include "platform/engine/engine.h"
#include "platform/log/log.h"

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

void Player::logFault(const std::string& what) const {
  logLine("Player on " + transform().path() + ": " + what);
}

void Player::onCreate() {
  if (SceneObject* b = body.get()) {
    // Inactive parts too: the ragdoll switches every one of them, whatever their state now.
    for (Collider* c : b->getComponentsInChildren<Collider>(true)) childrenCollider.emplace_back(c);
    for (Rigidbody* r : b->getComponentsInChildren<Rigidbody>(true)) childrenRigidbody.emplace_back(r);
  } else {
    logFault("body is not set; the ragdoll has no colliders or bodies");
  }
  anim = object().getComponent<Animator>();

  SceneObject* h = head.get();
  if (!h) logFault("head is not set; the head cannot move");
  if (h && h->transform().childCount() > 0) {
    stunParticleParent = &h->transform().child(h->transform().childCount() - 1)->object();
  } else if (h) {
    logFault("head " + h->name() + " has no children; no stun effect parent");
  }

  health = maximumHealth;
  if (h) headLocalPosition = h->transform().localPosition();
  defaultHorizontalClampMinMax = headClampXMinMax;
  defaultVerticalClampMinMax = headClampYMinMax;

  if (SphereCollider* sphere = h ? h->getComponent<SphereCollider>() : nullptr) {
    headDiameter = 2.0f * sphere->radius();
  } else if (h) {
    logFault("head " + h->name() + " has no SphereCollider; corridors take a head diameter of 0");
  }
  if (!headRotationPivot) logFault("headRotationPivot is not set; no pivot follows the head");
}

void Player::onFirstFrame() {
  if (SceneObject* stun = stunParticleParent.get()) stun->setActive(false);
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
  // Earlier tweens are left running: started later, these write last each frame and so win.
  TweenEngine& tweens = engine().tweens;
  tweens.tweenVector2([this] { return headClampXMinMax; }, [this](Vector2 v) { headClampXMinMax = v; },
                      horizontal, headRestrictionLerpValue, this);
  tweens.tweenVector2([this] { return headClampYMinMax; }, [this](Vector2 v) { headClampYMinMax = v; },
                      vertical, headRestrictionLerpValue, this);
}

void Player::ResetHeadRestriction() {
  headClampXMinMax = defaultHorizontalClampMinMax;
  headClampYMinMax = defaultVerticalClampMinMax;
}

bool Player::CastRayFromHead(float rayDistance, Vector3 rayDirection, LayerMask mask, RaycastHit& hit) {
  SceneObject* h = head.get();
  if (!h) return false;
  // The ray is not drawn: the engine has no editor drawing.
  return engine().physics.raycast(h->transform().position(), rayDirection, rayDistance, hit, mask);
}

}  // namespace tall
