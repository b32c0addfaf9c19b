#include "platform/canvas/rect_transform.h"

#include "platform/canvas/canvas.h"
#include "platform/engine/engine.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

RectFrame rootFrame(const Canvas* canvas, Vector2 screenSize) {
  const float scale = canvas ? canvas->scaleFactor(screenSize) : 1.0f;
  RectFrame f;
  f.axes = glm::mat2(scale);
  f.rectSize = screenSize / scale;
  return f;
}

RectFrame childFrame(const RectFrame& parent, const RectTransform& r) {
  const Vector2 anchorLo = parent.rectMin + r.anchorMin * parent.rectSize;
  const Vector2 anchorHi = parent.rectMin + r.anchorMax * parent.rectSize;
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

RectFrame RectTransform::frame() const { return frame(currentScreenSize()); }

RectFrame RectTransform::frame(Vector2 screenSize) const {
  // The chain from the nearest canvas down to this one.
  std::vector<const RectTransform*> chain;
  const Canvas* canvas = nullptr;
  for (const Transform* t = &object().transform(); t; t = t->parent()) {
    if ((canvas = t->object().getComponent<Canvas>())) break;
    if (const auto* r = t->object().getComponent<RectTransform>()) chain.push_back(r);
  }
  RectFrame f = rootFrame(canvas, screenSize);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) f = childFrame(f, **it);
  return f;
}

ScreenRect RectTransform::screenRect() const { return screenRect(currentScreenSize()); }

ScreenRect RectTransform::screenRect(Vector2 screenSize) const {
  const RectFrame f = frame(screenSize);
  Vector2 lo(0.0f), hi(0.0f);
  for (int i = 0; i < 4; ++i) {
    const Vector2 corner = f.rectMin + Vector2(i & 1 ? f.rectSize.x : 0.0f, i & 2 ? f.rectSize.y : 0.0f);
    const Vector2 p = f.origin + f.axes * corner;
    lo = i ? glm::min(lo, p) : p;
    hi = i ? glm::max(hi, p) : p;
  }
  return ScreenRect{lo, hi - lo};
}

bool RectTransform::contains(Vector2 screenPoint) const { return contains(screenPoint, currentScreenSize()); }

bool RectTransform::contains(Vector2 screenPoint, Vector2 screenSize) const {
  const RectFrame f = frame(screenSize);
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
}

}  // namespace tall
