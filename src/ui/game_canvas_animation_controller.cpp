/*
 * Forwards the "DisableHearts" animation event to the UIController looked up on the first frame.
 */
#include "ui/game_canvas_animation_controller.h"

#include "flow/level_fault.h"
#include "ui/ui_controller.h"

namespace tall {

void GameCanvasAnimationController::onFirstFrame() {
  // The member hides the class of the same name, hence `tall::`.
  UIController = world().findFirstActive<tall::UIController>();
  faultIf(!UIController, *this, "UIController", "the scene has no active UIController; heart breaks will not end");
}

void GameCanvasAnimationController::DisableHearts() {
  // Without a UIController the event is reported as a fault and goes no further.
  if (tall::UIController* ui = UIController.get()) {
    ui->DisableHearts();
  } else {
    reportFault(*this, "UIController", "DisableHearts with no UIController to tell");
  }
}

bool GameCanvasAnimationController::onAnimationEvent(std::string_view name) {
  if (name != "DisableHearts") return false;
  DisableHearts();
  return true;
}

}  // namespace tall
