// A clickable rectangle: a pointer press and release both inside it click it, and its onClick
// event runs the scene file's bindings, then the listeners added by code.
#pragma once

#include "platform/canvas/ui_event.h"
#include "platform/scene/registry.h"

#include <functional>

namespace tall {

// Needs a RectTransform on its object. The Canvas above it decides which button the pointer is on.
// A non-interactable button still covers the buttons beneath it, but clicks nothing.
class Button : public Component {
 public:
  TALL_COMPONENT(Button)

  bool interactable = true;
  // "onClick": [{"target": "Hud/Panel", "call": "Retry"}, ...] in a scene file.
  UiEvent onClick;

  // Fires onClick as a completed press would: only while interactable, active and enabled.
  // Returns whether it fired.
  bool click();

  static void declareFields(FieldList<Button>& f);
};

// Called on every click of any button, before its listeners (the game's tap sound). One at a
// time; an empty function removes it.
void setButtonClickObserver(std::function<void()> observer);

}  // namespace tall
