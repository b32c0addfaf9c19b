/*
 * Arms at game start and then waits, tick by tick, for the giraffe to come near. GameStart
 * resolves the animator and the giraffe, and onLateTick compares their places along the run until
 * it sets the trigger, after which bFired keeps it idle.
 */
#include "level/approach_trigger.h"

#include "flow/game_controller.h"
#include "flow/level_fault.h"
#include "flow/run_distance.h"
#include "giraffe/player.h"
#include "platform/core/scene_needs.h"

namespace tall {

void ApproachTrigger::declareFields(FieldList<ApproachTrigger>& f) {
  f.field("distance", &ApproachTrigger::distance);
  f.field("trigger", &ApproachTrigger::trigger);
  f.field("animator", &ApproachTrigger::animator);
}

void ApproachTrigger::declareNeeds(SceneNeeds& needs) const {
  needs.component("GameController", "no giraffe to watch, so \"" + trigger + "\" is never set");
}

void ApproachTrigger::GameStart() {
  if (!animator.get()) animator = object().getComponent<Animator>();
  GameController* controller = GameController::Instance.get();
  giraffe = controller ? controller->giraffe : Handle<Player>{};
  faultIf(!animator.get(), *this, "animator", "no Animator to set \"" + trigger + "\" on");
  faultIf(!giraffe.get(), *this, "", "no giraffe in the level's GameController; \"" + trigger + "\" is never set");
  bWatching = animator.get() && giraffe.get();
}

void ApproachTrigger::onLateTick() {
  if (!bWatching || bFired) return;
  Animator* anim = animator.get();
  const Player* g = giraffe.get();
  if (!anim || !g) return;
  // With distance 14 and this object at 50 along the run, a giraffe at 35 still waits (49 < 50)
  // and one at 36 fires; one already past it fires too.
  if (runDistance(g->transform().position()) + distance < runDistance(transform().position())) return;
  bFired = true;
  anim->setTrigger(trigger);
}

}  // namespace tall
