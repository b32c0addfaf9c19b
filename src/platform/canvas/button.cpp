#include "platform/canvas/button.h"

#include "platform/core/scene_object.h"

namespace tall {

bool Button::click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  onClick.invoke(object().transform().path());
  return true;
}

void Button::declareFields(FieldList<Button>& f) {
  f.field("interactable", &Button::interactable);
  f.field("onClick", &Button::onClick);
}

}  // namespace tall
