#include "level/approach_trigger.h"

#include "flow/game_controller.h"
#include "giraffe/player.h"
#include "platform/log/log.h"

#include <cmath>

namespace tall {

void ApproachTrigger::declareFields(FieldList<ApproachTrigger>& f) {
  f.field("distance", &ApproachTrigger::distance);
  f.field("trigger", &ApproachTrigger::trigger);
  f.field("animator", &ApproachTrigger::animator);
}

void ApproachTrigger::onFirstFrame() {
  if (!animator.get()) animator = object().getComponent<Animator>();
  if (!animator.get()) logLine("ApproachTrigger on " + transform().path() + ": animator: no Animator to set \"" + trigger + "\" on");
}

void ApproachTrigger::onLateTick() {
  if (bFired) return;
  Animator* anim = animator.get();
  GameController* controller = GameController::Instance.get();
  const Player* giraffe = controller ? controller->giraffe.get() : nullptr;
  if (!anim || !giraffe) {
    if (!giraffe && !bReported) {
      bReported = true;
      logLine("ApproachTrigger on " + transform().path() + ": no giraffe in the level's GameController; \"" + trigger +
              "\" is never set");
    }
    return;
  }
  if (std::fabs(giraffe->transform().position().x) + distance < std::fabs(transform().position().x)) return;
  bFired = true;
  anim->setTrigger(trigger);
}

}  // namespace tall
