// The screen-space UI: a Canvas scaled from its reference resolution to the screen, rectangles laid
// out under it, buttons clicked by the pointer, text labels and images (drawn later by the renderer).
#pragma once

#include "platform/canvas/button.h"
#include "platform/canvas/image.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/text.h"
#include "platform/canvas/ui_event.h"
#include "platform/scene/registry.h"

namespace tall {

// How a canvas unit is turned into pixels. MatchWidthOrHeight follows the width (match 0), the
// height (match 1) or a log-space blend of the two. Expand takes the smaller of the width's and the
// height's factors, so the whole reference rectangle fits on any aspect: a taller or wider screen
// only adds room around it.
enum class CanvasScaleMode { MatchWidthOrHeight, Expand };

// The root of a UI tree: its rectangle is the whole screen. The layout below is written for
// `referenceResolution`; on another screen every canvas unit becomes scaleFactor() pixels, measured
// over the screen's safe area (the whole screen when that has no area). Each frame it turns this
// frame's pointer presses and releases into clicks on its own buttons (those whose nearest Canvas it is).
class Canvas : public Component {
 public:
  TALL_COMPONENT(Canvas)

  Vector2 referenceResolution{540.0f, 960.0f};
  CanvasScaleMode scaleMode = CanvasScaleMode::MatchWidthOrHeight;
  float match = 0.0f;

  // Pixels per canvas unit on a screen of `screenSize` pixels with that safe area; 1 for a size
  // that is not positive.
  float scaleFactor(Vector2 screenSize, SafeInsets safe = {}) const;
  float scaleFactor() const { return scaleFactor(currentScreenSize(), currentSafeInsets()); }
  // The topmost active, enabled button of this canvas under the point (screen pixels): the last in
  // hierarchy order, so later siblings and children lie over earlier ones. Null when none.
  Button* buttonAt(Vector2 screenPoint) const;

  void onCreate() override;
  void onTick() override;
  void onDisable() override;
  static void declareFields(FieldList<Canvas>& f);

 private:
  // The button under the pointer when it went down; the release clicks it only if it is the same.
  Handle<Button> pressed_;
};

// Adds Canvas, RectTransform, Button, Text and Image.
void registerCanvasComponents(ComponentRegistry& registry);

}  // namespace tall
