#include "flow/game_controller.h"

#include "flow/event_manager.h"
#include "flow/instance_slot.h"
#include "giraffe/player.h"
#include "platform/core/scene_needs.h"

namespace tall {

void GameController::declareFields(FieldList<GameController>& f) {
  f.field("gameDirection", &GameController::gameDirection);
  f.field("endLevel", &GameController::endLevel);
}

void GameController::onCreate() {
  // The first live controller keeps the role; a later one in the same scene takes its whole
  // object away. A controller of an unloaded scene no longer exists, so a new level's takes over.
  if (!claimFirstDestroyLater(Instance, *this)) return;
  giraffe = world().findFirstActive<Player>();
}

void GameController::declareNeeds(SceneNeeds& needs) const {
  needs.component("Player", "no giraffe: nothing runs and nothing can be won");
  needs.component("EndLevelController", "no end level: a run past the finish line is never won");
}

bool GameController::ClaimWin() {
  if (bWinClaimed) return false;
  bWinClaimed = true;
  return true;
}

void GameController::IncreaseFruitCount() {
  ++fruitCount;
  EventManager::FruitEatenEvent();
}

}  // namespace tall
