// A lion's body: animated while it runs, a falling ragdoll when it is killed, a weightless ragdoll
// while it hangs on the giraffe; thrown by an impulse on its head and put back into its pose.
#pragma once

#include "platform/anim/anim.h"
#include "platform/physics/physics_system.h"
#include "platform/routines/routines.h"
#include "platform/scene/scene.h"

#include <string>
#include <vector>

namespace tall {

// Expected hierarchy: this component on the lion object (the first child of the enemy root) with a
// Rigidbody (the main body), a collider (the main collider) and an Animator; `body` is the root of
// the bones, each a collider with a Rigidbody, joined by ball joints; `head` is the head bone.
class Enemy : public Component {
 public:
  TALL_COMPONENT(Enemy)

  Rigidbody* Rb() const { return mainRB.get(); }
  SceneObject* Head() const { return head.get(); }
  Animator* Anim() const { return anim.get(); }
  bool BIsRagdoll() const { return bIsRagdoll; }
  Collider* MainCollider() const { return mainCollider.get(); }

  // active false: the animated body. active true: the ragdoll; with bIsAttacking its bones hang
  // without gravity and the main body stays kinematic with its collider on.
  void RagdollActive(bool active, bool bIsAttacking);
  // After `delay` seconds puts the lion object back at its first-frame place and heading and every
  // bone back into the pose it was made with; one end of frame later the body is animated again.
  // The caller starts it on its own component.
  Routine ResetRagdoll(float delay);
  // Frees every bone body (collisions and gravity on) and adds `velocity` as an impulse on the
  // head bone's body. The caller switches the ragdoll on first.
  void ApplyForce(Vector3 velocity);

  void onCreate() override;
  void onFirstFrame() override;

  static void declareFields(FieldList<Enemy>& f);

 private:
  struct BonePose {
    Handle<SceneObject> bone;
    Vector3 localPosition{0.0f};
    Quaternion localRotation = identityRotation();
  };

  ObjectRef body;
  ObjectRef head;
  std::vector<Handle<Collider>> childrenCollider;
  std::vector<Handle<Rigidbody>> childrenRigidbody;
  Handle<Rigidbody> mainRB;
  Handle<Collider> mainCollider;
  Handle<Animator> anim;
  // Every bone's pose as the lion was made, relative to its parent, so a reset lion stands whole
  // wherever it has run to since.
  std::vector<BonePose> bonePoses;
  Vector3 localPos{0.0f};
  Quaternion spawnRotation = identityRotation();
  bool bIsRagdoll = false;
};

}  // namespace tall
