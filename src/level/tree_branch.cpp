/*
 * Lets a branch end in one of two ways, by a hit or by being passed, and both shrink the parent
 * object rather than the one holding the collider. A hit runs ObstacleHit, where bDoOnce lets only
 * the first touch count. The passing watch is a routine that runs only after
 * StartPositionCheckRoutine has been called.
 */
#include "level/tree_branch.h"

#include "flow/game_controller.h"
#include "flow/sound_names.h"
#include "giraffe/player.h"
#include "platform/engine/engine.h"
#include "flow/level_fault.h"
#include "flow/run_distance.h"

namespace tall {

namespace {

constexpr int kShakeVibrato = 10;
constexpr float kShakeRandomness = 90.0f;
constexpr float kHitShrinkSeconds = 0.5f;
constexpr float kPassShrinkDelay = 0.25f;
constexpr float kPassShrinkSeconds = 1.0f;

}  // namespace

void TreeBranch::declareFields(FieldList<TreeBranch>& f) { declareObstacleFields(f); }

// The action only completes the fault message, so the log tells which step had to be skipped.
SceneObject* TreeBranch::visibleBranch(const char* action) const {
  Transform* parent = transform().parent();
  if (!parent) {
    reportFault(*this, "", std::string("no parent to ") + action + "; the visible branch is the parent of the collider");
    return nullptr;
  }
  return &parent->object();
}

void TreeBranch::SceneStart() {
  col = object().getComponent<Collider>();
  if (Collider* c = col.get()) {
    c->setIsTrigger(true);
  } else {
    reportFault(*this, "col", "no Collider on the branch; neither head nor neck can touch it");
  }
}

void TreeBranch::onTriggerEnter(Collider& other) {
  // Ends the watch before the hit is handled, so that a passing shrink does not start while the
  // branch is shaking.
  engine().routines.stopAll(*this);
  ObstacleHit(&other);
}

void TreeBranch::ObstacleHit(Collider* other) {
  if (!bDoOnce) return;
  bDoOnce = false;
  playSound(sound::kBranchHit);

  // Neither the neck (through the rope collider) nor the head (through the trigger) can touch a
  // spent branch again.
  if (RopeCollider* rope = object().getComponent<RopeCollider>()) world().destroy(*rope);
  if (Collider* c = col.get()) world().destroy(*c);

  // Without a collider, or with one that has no Player above it, the branch is still spent and
  // shakes, but no heart is lost.
  if (other) {
    if (Player* player = other->object().getComponentInParent<Player>()) player->DecreaseHealth(1);
  }

  // Looked up only after the hit has counted, so a missing parent costs just the animation.
  SceneObject* branch = visibleBranch("shake and shrink");
  if (!branch) return;
  // The shake takes time, and the branch may be destroyed before it ends; the handle then yields
  // null and no shrink starts.
  Handle<SceneObject> target(branch);
  engine()
      .tweens.shakeRotation(branch->transform(), hitShakeDuration, hitShakeStrength, kShakeVibrato, kShakeRandomness,
                            true)
      .onComplete([target] {
        if (SceneObject* b = target.get()) engine().tweens.tweenLocalScale(b->transform(), 0.0f, kHitShrinkSeconds);
      });
}

void TreeBranch::StartPositionCheckRoutine() {
  SceneObject* branch = visibleBranch("watch for the giraffe");
  if (!branch) return;
  GameController* controller = GameController::Instance.get();
  Player* giraffe = controller ? controller->giraffe.get() : nullptr;
  if (faultIf(!giraffe, *this, "", "no giraffe in the level's GameController; the branch cannot tell when it is passed")) {
    return;
  }
  engine().routines.start(*this, PositionCheck(branch, &giraffe->object()));
}

Routine TreeBranch::PositionCheck(Handle<SceneObject> branch, Handle<SceneObject> giraffe) {
  // Both positions are read fresh at every check, so the branch reacts in the frame the giraffe
  // passes it, not one frame later.
  bool passed = false;
  // The wait reports its result through this local, which lives in the routine's frame. If it ends
  // with the flag still false, nothing shrinks.
  co_await WaitUntilPassed(branch, giraffe, passed);
  if (!passed) co_return;
  if (SceneObject* b = branch.get()) {
    // The scale reaches 0 at 0.25 + 1 = 1.25 seconds after the pass.
    engine().tweens.tweenLocalScale(b->transform(), 0.0f, kPassShrinkSeconds).setDelay(kPassShrinkDelay);
  }
}

}  // namespace tall
