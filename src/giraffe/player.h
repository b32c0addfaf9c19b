// The giraffe: its head window, health and dance tuning, as the level data sets them; the head's
// movement inside that window; hits, health, death, the ragdoll and the dance.
#pragma once

#include "platform/anim/anim.h"
#include "platform/physics/physics_system.h"
#include "platform/routines/routines.h"
#include "platform/scene/scene.h"
#include "platform/tween/tween.h"

#include <vector>

namespace tall {

class NeckCollisionHandler;

class Player : public Component {
 public:
  TALL_COMPONENT(Player)

  bool BIsAlive() const { return bIsAlive; }
  void BIsAlive(bool v) { bIsAlive = v; }
  bool BCanDance() const { return bCanDance; }
  void BCanDance(bool v) { bCanDance = v; }
  int Health() const { return health; }
  bool BIsPlayingEndLevel() const { return bIsPlayingEndLevel; }
  void BIsPlayingEndLevel(bool v) { bIsPlayingEndLevel = v; }
  const ObjectRef& Head() const { return head; }
  void Head(ObjectRef v) { head = std::move(v); }
  const ObjectRef& DummyGiraffeHead() const { return dummyGiraffeHead; }
  void DummyGiraffeHead(ObjectRef v) { dummyGiraffeHead = std::move(v); }

  // Moves the head by the world offset `newPos`, keeps the rotation pivot level with it in local
  // z, then clamps the head on the axes whose component of `mouseDim` is not zero.
  void SetHeadPositionXY(Vector3 newPos, Vector3 mouseDim);
  // Tweens the head windows to a corridor's bounds (offsets from the giraffe), each given bound
  // pulled in by one head diameter; a bound of exactly 0 keeps the default one.
  void RestrictHeadMovement(float hMin, float hMax, float vMin, float vMax);
  // Puts both windows back to their defaults at once, ending any window tween still running.
  void ResetHeadRestriction();
  // The first hit of a ray from the head's world position along `rayDirection`, up to
  // `rayDistance`, against the layers in `mask`.
  bool CastRayFromHead(float rayDistance, Vector3 rayDirection, LayerMask mask, RaycastHit& hit);

  // Takes `damage` hearts (never below 0), swings the head, fires OnHeadHit(damage) and kills the
  // giraffe at 0. A dead giraffe still swings and fires OnHeadHit.
  void DecreaseHealth(int damage);
  // Kills the giraffe once; `bIsAttacked` (a lion's attack) also spawns the death effect. Before
  // the finish line the giraffe falls as a ragdoll and the level is lost; after it, it dances and
  // the level is won danceToWinDelay seconds later.
  void OnDeath(bool bIsAttacked);
  // The head's back-and-forth swing of one hit, not started yet; the head and the neck detect no
  // collisions while it runs.
  Routine HeadHit();
  // True: the body falls as physics bodies; false: the animated pose.
  void RagdollActive(bool active);
  void ToggleStunParticle();
  // The dance begins after `delayAmount` seconds and lasts until the end-of-dance delay clears it.
  void StartDanceRoutine(float delayAmount);

  void onCreate() override;
  void onFirstFrame() override;
  void onTick() override;

  static void declareFields(FieldList<Player>& f);

 private:
  void ClampHeadLocalHeadPosition(Vector3 clampDim);
  // Turns the head about the pivot by one step of a swing that lasts `duration`, `t` into it.
  void swingHead(Vector3 axis, float t, float duration);
  // The head's rigid body and the neck detect collisions again (true) or not (false).
  void setHitCollisions(bool detect);
  void spawnDeathEffect();
  Routine DeactivateDeathEffect(ObjectRef effect);
  Routine DelayEnd();
  Routine DanceRoutine(float delay);
  void HeadDance();
  void BodyDance();

  ObjectRef head;
  ObjectRef body;
  Vector2 headClampXMinMax{0.0f};
  Vector2 headClampYMinMax{0.0f};
  float headHitAngleInDeg = 60.0f;
  float headRestrictionLerpValue = 0.25f;
  TemplateRef particlePrefab;
  Vector3 particlePosOffset{0.0f};
  float particleUniformScaleOffset = 0.0f;
  int maximumHealth = 3;
  int health = 0;
  float headRotationRadius = 0.25f;
  float headRotationSpeed = 8.0f;
  float bodySpeed = 2.0f;
  float bodyShake = 5.0f;
  float danceToWinDelay = 10.0f;
  Vector3 headLocalPosition{0.0f};
  Vector3 prevRotatedVector{0.0f};
  bool bDoOnce = true;
  bool bCanDance = false;
  ObjectRef headRotationPivot;
  std::vector<Handle<Collider>> childrenCollider;
  std::vector<Handle<Rigidbody>> childrenRigidbody;
  ObjectRef stunParticleParent;
  Handle<Animator> anim;
  Handle<NeckCollisionHandler> neckCollisionHandler;
  bool bIsAlive = true;
  bool bIsPlayingEndLevel = false;
  ObjectRef dummyGiraffeHead;
  float headDiameter = 0.0f;
  Vector2 defaultHorizontalClampMinMax{0.0f};
  Vector2 defaultVerticalClampMinMax{0.0f};
  Tween horizontalWindowTween_;
  Tween verticalWindowTween_;
};

}  // namespace tall
