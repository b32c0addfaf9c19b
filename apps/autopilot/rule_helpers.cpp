#include "rules.h"

#include <algorithm>
#include <cmath>

namespace tall {

namespace {

// The neck trails the head along the run by about this much; a box is done once it has passed
// the neck's base by this margin.
constexpr float kBehindMargin = 0.3f;
constexpr int kSegmentSamples = 12;

}  // namespace

float distanceAhead(const Sight& sight, const SeenBox& box) {
  const float a = sight.along(box.min), b = sight.along(box.max);
  return std::min(a, b) - sight.along(sight.head);
}

bool stillAhead(const Sight& sight, const SeenBox& box) {
  const float far = std::max(sight.along(box.min), sight.along(box.max));
  return far >= sight.along(sight.neckBase) - kBehindMargin;
}

PlaneRect crossSection(const Sight& sight, const SeenBox& box) {
  const PlanePoint a = sight.plane(box.min), b = sight.plane(box.max);
  return {glm::min(a, b), glm::max(a, b)};
}

float distanceTo(const PlaneRect& rect, PlanePoint p) {
  const Vector2 d = glm::max(glm::max(rect.min - p, Vector2(0.0f)), p - rect.max);
  return glm::length(d);
}

float segmentDistanceTo(const PlaneRect& rect, PlanePoint a, PlanePoint b) {
  float best = 1e30f;
  for (int i = 0; i <= kSegmentSamples; ++i) {
    const float t = static_cast<float>(i) / kSegmentSamples;
    best = std::min(best, distanceTo(rect, a + (b - a) * t));
  }
  return best;
}

void avoidBox(const Sight& sight, Plan& plan, const SeenBox& box, float cost, float margin, bool checkPath) {
  const PlaneRect rect = crossSection(sight, box);
  const float headClear = sight.headRadius + margin;
  const float neckClear = sight.neckRadius + margin * 0.5f;
  for (Candidate& c : plan.candidates) {
    bool touches = distanceTo(rect, c.at) < headClear;
    if (!touches && box.neckCanTouch && sight.neckRadius > 0.0f) touches = segmentDistanceTo(rect, plan.neckBase, c.at) < neckClear;
    if (!touches && checkPath) touches = segmentDistanceTo(rect, plan.head, c.at) < sight.headRadius;
    if (touches) c.cost += cost;
  }
}

void seekPoint(Plan& plan, PlanePoint target, float weight) {
  for (Candidate& c : plan.candidates) c.cost += weight * glm::distance(c.at, target);
}

void stayInside(Plan& plan, const PlaneRect& rect, float cost, float margin) {
  const PlaneRect inner{rect.min + Vector2(margin), rect.max - Vector2(margin)};
  for (Candidate& c : plan.candidates) {
    if (c.at.x < inner.min.x || c.at.x > inner.max.x || c.at.y < inner.min.y || c.at.y > inner.max.y) c.cost += cost;
  }
}

}  // namespace tall
