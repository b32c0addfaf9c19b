#include "level/approach_trigger.h"

#include "flow/event_manager.h"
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

void ApproachTrigger::onEnable() { EventManager::StartGame.subscribe(this, &ApproachTrigger::GameStart); }

void ApproachTrigger::onDisable() { EventManager::StartGame.unsubscribe(this, &ApproachTrigger::GameStart); }

void ApproachTrigger::GameStart() {
  const std::string at = "ApproachTrigger on " + transform().path() + ": ";
  if (!animator.get()) animator = object().getComponent<Animator>();
  GameController* controller = GameController::Instance.get();
  giraffe = controller ? controller->giraffe : Handle<Player>{};
  if (!animator.get()) logLine(at + "animator: no Animator to set \"" + trigger + "\" on");
  if (!giraffe.get()) logLine(at + "no giraffe in the level's GameController; \"" + trigger + "\" is never set");
  bWatching = animator.get() && giraffe.get();
}

void ApproachTrigger::onLateTick() {
  if (!bWatching || bFired) return;
  Animator* anim = animator.get();
  const Player* g = giraffe.get();
  if (!anim || !g) return;
  if (std::fabs(g->transform().position().x) + distance < std::fabs(transform().position().x)) return;
  bFired = true;
  anim->setTrigger(trigger);
}

}  // namespace tall
