/*
 * Turns pointer events into button clicks and works out the canvas's scale from the screen's size.
 * A press remembers the button under the pointer in pressed_, and the release clicks it only if
 * buttonAt finds that same button again. Disabling the canvas forgets the press.
 */
#include "platform/canvas/canvas.h"

#include "platform/engine/engine.h"
#include "platform/log/log.h"

#include <algorithm>
#include <cmath>

namespace tall {

namespace {
// Keeps zero, negative, infinite and NaN sizes out of the divisions and logarithms below; NaN
// fails the comparisons.
bool positive(Vector2 v) { return v.x > 0.0f && v.y > 0.0f && std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

// Mixes the two ratios as logarithms, so that double in one direction and half in the other cancel
// out. For a 1920x1080 screen without insets and a 960x1080 reference, the logs are 1 and 0: match
// 0.5 gives about 1.41, and Expand takes the smaller, giving 1.
float Canvas::scaleFactor(Vector2 screenSize, SafeInsets safe) const {
  if (!positive(screenSize) || !positive(referenceResolution)) return 1.0f;
  const SafeRect area = safeRectOf(screenSize, safe);
  // Insets that leave no area fall back to the whole screen.
  const Vector2 size = positive(area.max - area.min) ? area.max - area.min : screenSize;
  const float byWidth = std::log2(size.x / referenceResolution.x);
  const float byHeight = std::log2(size.y / referenceResolution.y);
  if (scaleMode == CanvasScaleMode::Expand) return std::exp2(std::min(byWidth, byHeight));
  const float m = std::isfinite(match) ? clamp01(match) : 0.0f;
  return std::exp2(lerp(byWidth, byHeight, m));
}

Button* Canvas::buttonAt(Vector2 screenPoint) const {
  const Vector2 screen = currentScreenSize();
  const SafeInsets safe = currentSafeInsets();
  Button* top = nullptr;
  // The last hit in the search order wins, so later buttons count as on top. Buttons whose nearest
  // canvas is another one are left to that canvas.
  for (Button* b : object().getComponentsInChildren<Button>(false)) {
    if (!b->isActiveAndEnabled() || b->object().getComponentInParent<Canvas>() != this) continue;
    const auto* rect = b->object().getComponent<RectTransform>();
    if (rect && rect->contains(screenPoint, screen, safe)) top = b;
  }
  return top;
}

void Canvas::onCreate() {
  if (!positive(referenceResolution)) {
    logError(object().transform().path() + " Canvas.referenceResolution: expected a positive size; using scale 1");
  }
}

void Canvas::onTick() {
  if (!hasEngine()) return;
  // The events in order, so that a tap (down and up inside one frame) is seen as a press then a release.
  for (const InputEvent& e : engine().input.frameEvents()) {
    // A click may switch this canvas off; the rest of the frame's events are not its business then.
    if (!isActiveAndEnabled()) break;
    if (e.button != 0) continue;
    if (e.kind == InputEventKind::PointerDown) {
      // A press on empty space stores null, so sliding onto a button and releasing there does not
      // click it.
      pressed_ = Handle<Button>(buttonAt(e.position));
    } else if (e.kind == InputEventKind::PointerUp) {
      Button* pressed = pressed_.get();
      // Cleared before click() runs any listeners, so each release ends the press whether or not
      // it clicks.
      pressed_.reset();
      if (pressed && buttonAt(e.position) == pressed) pressed->click();
    }
  }
}

void Canvas::onDisable() { pressed_.reset(); }

void Canvas::declareFields(FieldList<Canvas>& f) {
  f.field("referenceResolution", &Canvas::referenceResolution);
  f.field("scaleMode", &Canvas::scaleMode,
          {{"MatchWidthOrHeight", CanvasScaleMode::MatchWidthOrHeight}, {"Expand", CanvasScaleMode::Expand}});
  f.field("match", &Canvas::match);
}

void registerCanvasComponents(ComponentRegistry& registry) {
  registry.add<Canvas>();
  registry.add<RectTransform>();
  registry.add<Button>();
  registry.add<Text>();
  registry.add<Image>();
}

}  // namespace tall
