// A UI element's rectangle: anchors in its parent's rectangle, a pivot, a size and an offset, in
// canvas units; the object's local rotation (about z) and scale turn and grow it about the pivot.
#pragma once

#include "platform/core/math.h"
#include "platform/input/input.h"
#include "platform/scene/registry.h"

namespace tall {

class Canvas;

// An axis-aligned rectangle in screen pixels, origin bottom-left, y up.
struct ScreenRect {
  Vector2 min{0.0f};
  Vector2 size{0.0f};
  Vector2 max() const { return min + size; }
  Vector2 center() const { return min + size * 0.5f; }
};

// Where a rectangle sits: screen = origin + axes * local, local measured from the rectangle's pivot
// in canvas units; `rectMin` and `rectSize` bound the rectangle in those local units.
struct RectFrame {
  Vector2 origin{0.0f};
  glm::mat2 axes{1.0f};
  Vector2 rectMin{0.0f};
  Vector2 rectSize{0.0f};
};

class RectTransform : public Component {
 public:
  TALL_COMPONENT(RectTransform)

  // Fractions of the parent's rectangle; min == max pins a point, different values stretch.
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  // The rectangle's own point that sits at the anchors plus anchoredPosition (0..1 each way).
  Vector2 pivot{0.5f, 0.5f};
  // The size beyond the anchors' span, in canvas units (the whole size for pinned anchors).
  Vector2 sizeDelta{100.0f, 100.0f};
  Vector2 anchoredPosition{0.0f};
  // The anchors take the part of the parent's rectangle inside the screen's safe area instead of
  // the whole of it: a screen's panel set so keeps its buttons off a notch and a home bar, while a
  // backdrop beside it still fills the screen.
  bool safeArea = false;

  // Through the parent chain up to the nearest Canvas (objects without a RectTransform on the way
  // pass their parent's rectangle through); with no Canvas above, the screen at scale 1.
  // The screen size and safe area are engine().input's, or the default portrait screen with no
  // safe insets when no engine runs.
  RectFrame frame() const;
  RectFrame frame(Vector2 screenSize, SafeInsets safe = {}) const;
  // The bounds of the (possibly turned) rectangle in screen pixels.
  ScreenRect screenRect() const;
  ScreenRect screenRect(Vector2 screenSize, SafeInsets safe = {}) const;
  // Whether the point (screen pixels) falls inside the turned rectangle, edges included.
  bool contains(Vector2 screenPoint) const;
  bool contains(Vector2 screenPoint, Vector2 screenSize, SafeInsets safe = {}) const;

  static void declareFields(FieldList<RectTransform>& f);
};

// The frame a Canvas gives the objects under it: the whole screen in canvas units.
RectFrame canvasRectFrame(const Canvas& canvas, Vector2 screenSize, SafeInsets safe = {});
// The frame of `rect` inside its parent's frame `parent`: what RectTransform::frame works out one
// level at a time, for a walk down the hierarchy that carries the frames along.
RectFrame childRectFrame(const RectFrame& parent, const RectTransform& rect, Vector2 screenSize, SafeInsets safe = {});

// The current screen size (engine().input.screenSize(), or the default with no engine running).
Vector2 currentScreenSize();
// The current safe insets (engine().input.safeInsets(), or none with no engine running).
SafeInsets currentSafeInsets();

}  // namespace tall
