/*
 * Carries out a button's click: the shared observer runs first, then the button's own onClick
 * event.
 */
#include "platform/canvas/button.h"

#include "platform/core/scene_object.h"

namespace tall {

namespace {
std::function<void()>& clickObserver() {
  // Built on first use, so the observer can be set even during static initialisation.
  static std::function<void()> observer;
  return observer;
}
}  // namespace

void setButtonClickObserver(std::function<void()> observer) { clickObserver() = std::move(observer); }

bool Button::click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  if (clickObserver()) clickObserver()();
  onClick.invoke(object().transform().path());
  return true;
}

void Button::declareFields(FieldList<Button>& f) {
  f.field("interactable", &Button::interactable);
  f.field("onClick", &Button::onClick);
}

}  // namespace tall
