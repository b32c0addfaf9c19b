#include "platform/canvas/rect_transform.h"

#include "platform/canvas/canvas.h"
#include "platform/engine/engine.h"

#include <algorithm>
#include <cmath>

namespace tall {

namespace {

// The 2D part of an object's local rotation and scale: where its x and y axes land on the canvas.
glm::mat2 localAxes(const Transform& t) {
  const Quaternion q = t.localRotation();
  const Vector3 s = t.localScale();
  const Vector3 x = q * Vector3(s.x, 0.0f, 0.0f);
  const Vector3 y = q * Vector3(0.0f, s.y, 0.0f);
  return glm::mat2(Vector2(x.x, x.y), Vector2(y.x, y.y));
}

RectFrame rootFrame(const Canvas* canvas, Vector2 screenSize, SafeInsets safe) {
  const float scale = canvas ? canvas->scaleFactor(screenSize, safe) : 1.0f;
  RectFrame f;
  f.axes = glm::mat2(scale);
  f.rectSize = screenSize / scale;
  return f;
}

// The parent's rectangle (its local units) cut down to the safe area (screen pixels). For a turned
// parent it is the part inside the safe area's bounds in the parent's own axes.
void clipToSafeArea(const RectFrame& parent, const SafeRect& safe, Vector2& lo, Vector2& hi) {
  if (!(std::abs(glm::determinant(parent.axes)) > 1e-12f)) return;
  const glm::mat2 toLocal = glm::inverse(parent.axes);
  Vector2 safeLo(0.0f), safeHi(0.0f);
  for (int i = 0; i < 4; ++i) {
    const Vector2 corner(i & 1 ? safe.max.x : safe.min.x, i & 2 ? safe.max.y : safe.min.y);
    const Vector2 local = toLocal * (corner - parent.origin);
    safeLo = i ? glm::min(safeLo, local) : local;
    safeHi = i ? glm::max(safeHi, local) : local;
  }
  lo = glm::max(lo, safeLo);
  hi = glm::min(hi, safeHi);
  // A parent wholly outside the safe area: nothing of it left, at the nearest edge.
  for (int k = 0; k < 2; ++k) {
    if (lo[k] > hi[k]) lo[k] = hi[k] = std::clamp(lo[k], parent.rectMin[k], parent.rectMin[k] + parent.rectSize[k]);
  }
}

RectFrame childFrame(const RectFrame& parent, const RectTransform& r, const SafeRect& safe) {
  Vector2 spanLo = parent.rectMin, spanHi = parent.rectMin + parent.rectSize;
  if (r.safeArea) clipToSafeArea(parent, safe, spanLo, spanHi);
  const Vector2 span = spanHi - spanLo;
  const Vector2 anchorLo = spanLo + r.anchorMin * span;
  const Vector2 anchorHi = spanLo + r.anchorMax * span;
  const Vector2 size = (anchorHi - anchorLo) + r.sizeDelta;
  const Vector2 pivotAt = anchorLo + r.pivot * (anchorHi - anchorLo) + r.anchoredPosition;
  RectFrame f;
  f.origin = parent.origin + parent.axes * pivotAt;
  f.axes = parent.axes * localAxes(r.object().transform());
  f.rectMin = -r.pivot * size;
  f.rectSize = size;
  return f;
}

}  // namespace

Vector2 currentScreenSize() { return hasEngine() ? engine().input.screenSize() : kDefaultScreenSize; }
SafeInsets currentSafeInsets() { return hasEngine() ? engine().input.safeInsets() : SafeInsets{}; }

RectFrame RectTransform::frame() const { return frame(currentScreenSize(), currentSafeInsets()); }

namespace {

// The rectangle that `t` lays its children out in: its own RectTransform's, its Canvas's (the whole
// screen), or else its parent's passed through; the screen at scale 1 with no Canvas above.
RectFrame frameAt(const Transform* t, Vector2 screenSize, SafeInsets safe, const SafeRect& safeRect) {
  if (!t) return rootFrame(nullptr, screenSize, safe);
  const SceneObject& o = t->object();
  if (const auto* canvas = o.getComponent<Canvas>()) return rootFrame(canvas, screenSize, safe);
  const RectFrame parent = frameAt(t->parent(), screenSize, safe, safeRect);
  if (const auto* r = o.getComponent<RectTransform>()) return childFrame(parent, *r, safeRect);
  return parent;
}

}  // namespace

RectFrame RectTransform::frame(Vector2 screenSize, SafeInsets safe) const {
  return frameAt(&object().transform(), screenSize, safe, safeRectOf(screenSize, safe));
}

RectFrame canvasRectFrame(const Canvas& canvas, Vector2 screenSize, SafeInsets safe) {
  return rootFrame(&canvas, screenSize, safe);
}

RectFrame childRectFrame(const RectFrame& parent, const RectTransform& rect, Vector2 screenSize, SafeInsets safe) {
  return childFrame(parent, rect, safeRectOf(screenSize, safe));
}

ScreenRect RectTransform::screenRect() const { return screenRect(currentScreenSize(), currentSafeInsets()); }

ScreenRect RectTransform::screenRect(Vector2 screenSize, SafeInsets safe) const {
  const RectFrame f = frame(screenSize, safe);
  Vector2 lo(0.0f), hi(0.0f);
  for (int i = 0; i < 4; ++i) {
    const Vector2 corner = f.rectMin + Vector2(i & 1 ? f.rectSize.x : 0.0f, i & 2 ? f.rectSize.y : 0.0f);
    const Vector2 p = f.origin + f.axes * corner;
    lo = i ? glm::min(lo, p) : p;
    hi = i ? glm::max(hi, p) : p;
  }
  return ScreenRect{lo, hi - lo};
}

bool RectTransform::contains(Vector2 screenPoint) const {
  return contains(screenPoint, currentScreenSize(), currentSafeInsets());
}

bool RectTransform::contains(Vector2 screenPoint, Vector2 screenSize, SafeInsets safe) const {
  const RectFrame f = frame(screenSize, safe);
  // A scale of zero on either axis leaves nothing to touch.
  const float det = glm::determinant(f.axes);
  if (std::abs(det) < 1e-12f) return false;
  const Vector2 local = glm::inverse(f.axes) * (screenPoint - f.origin);
  const Vector2 rel = local - f.rectMin;
  const float tol = 1e-4f * std::max(1.0f, std::max(std::abs(f.rectSize.x), std::abs(f.rectSize.y)));
  return rel.x >= -tol && rel.y >= -tol && rel.x <= f.rectSize.x + tol && rel.y <= f.rectSize.y + tol;
}

void RectTransform::declareFields(FieldList<RectTransform>& f) {
  f.field("anchorMin", &RectTransform::anchorMin);
  f.field("anchorMax", &RectTransform::anchorMax);
  f.field("pivot", &RectTransform::pivot);
  f.field("sizeDelta", &RectTransform::sizeDelta);
  f.field("anchoredPosition", &RectTransform::anchoredPosition);
  f.field("safeArea", &RectTransform::safeArea);
}

}  // namespace tall
