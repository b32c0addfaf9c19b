// Sits beside the game canvas's Animator and hands the end of each heart-break clip (its
// "DisableHearts" event) back to the level's UIController.
#pragma once

#include "platform/anim/anim.h"
#include "platform/scene/scene.h"

#include <string_view>

namespace tall {

class UIController;

class GameCanvasAnimationController : public Component, public AnimationEventReceiver {
 public:
  TALL_COMPONENT(GameCanvasAnimationController)

  // The level's UIController, found in the scene on the first frame.
  Handle<tall::UIController> UIController;

  // Called by the heart-break clips at their end.
  void DisableHearts();

  bool onAnimationEvent(std::string_view name) override;
  void onFirstFrame() override;

  // Nothing for the level data to set: the one reference is looked up.
  static void declareFields(FieldList<GameCanvasAnimationController>&) {}
};

}  // namespace tall
