/*
 * Takes the ivy through two one-way steps in onTick and leaves the visible change to scale tweens.
 * SceneStart stores the designed scale and collapses the ivy with its collider off. The first tick
 * within reach starts the growth, whose completion calls Arm. Arm opens the second step, which
 * waits until the giraffe is further along the run than the ivy.
 */
#include "level/ivy.h"

#include "flow/game_controller.h"
#include "flow/run_distance.h"
#include "flow/scale_growth.h"
#include "giraffe/player.h"
#include "level/interactible.h"
#include "level/tree_branch.h"
#include "platform/engine/engine.h"

namespace tall {

namespace {

constexpr float kGrowSeconds = 0.5f;
constexpr float kShrinkDelay = 0.5f;
constexpr float kShrinkSeconds = 0.5f;

}  // namespace

void Ivy::declareFields(FieldList<Ivy>& f) { f.field("scaleUpDistance", &Ivy::scaleUpDistance); }

void Ivy::SceneStart() {
  GameController* controller = GameController::Instance.get();
  giraffe = controller ? controller->giraffe : Handle<Player>();
  // Must be read before the scale is zeroed below, as it is the size the growth returns to.
  initialScale = transform().localScale();
  transform().setLocalScale(Vector3(0.0f));
  bCanCheckXDistance = false;
  xPos = runDistance(transform().position());
  col = object().getComponentInChildren<Collider>();
  if (Collider* c = col.get()) c->setEnabled(false);
}

void Ivy::onTick() {
  Player* g = giraffe.get();
  if (!g) return;
  const Vector3 at = transform().position();
  const Vector3 them = g->transform().position();
  if (bDoOnce) {
    if (glm::length(Vector2(at.x - them.x, at.z - them.z)) > scaleUpDistance) return;
    bDoOnce = false;
    // The ivy may be gone when the tween ends, so the callback goes through a handle.
    Handle<Ivy> self(this);
    tweenScaleUnmirrored(transform(), initialScale, kGrowSeconds, Ease::InOutBack).onComplete([self] {
      if (Ivy* ivy = self.get()) ivy->Arm();
    });
  } else if (bCanCheckXDistance && xPos < runDistance(them)) {
    if (Collider* c = col.get()) c->setEnabled(false);
    tweenScaleUnmirrored(transform(), Vector3(0.0f), kShrinkSeconds, Ease::InOutBack).setDelay(kShrinkDelay);
    // Disabled so that the shrink is started once; it ends 0.5 + 0.5 = 1 second from here.
    setEnabled(false);
  }
}

void Ivy::Arm() {
  if (Collider* c = col.get()) c->setEnabled(true);
  // Only the first tree branch is armed; interactibles only when the ivy holds no branch.
  if (TreeBranch* branch = object().getComponentInChildren<TreeBranch>()) {
    branch->StartPositionCheckRoutine();
  } else {
    for (Interactible* item : object().getComponentsInChildren<Interactible>()) {
      if (item->bShouldAffected) item->InitiatePositionCheck();
    }
  }
  bCanCheckXDistance = true;
}

}  // namespace tall
