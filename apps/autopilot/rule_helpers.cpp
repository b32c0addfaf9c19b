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

float distanceBetween(const PlaneRect& a, const PlaneRect& b) {
  const Vector2 d = glm::max(glm::max(a.min - b.max, Vector2(0.0f)), b.min - a.max);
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

namespace {

// The rectangle grown by more than the rounding of a point sampled between two of its points.
PlaneRect withSlack(const PlaneRect& r) {
  const Vector2 slack = 1e-5f * (Vector2(1.0f) + glm::max(glm::abs(r.min), glm::abs(r.max)));
  return {r.min - slack, r.max + slack};
}

PlaneRect joined(const PlaneRect& r, PlanePoint p) { return {glm::min(r.min, p), glm::max(r.max, p)}; }

// Whether the sampled segment from a to b comes nearer the rectangle than `clear`; the bounds of
// its samples rule most segments out before any sample is taken.
bool segmentTouches(const PlaneRect& rect, PlanePoint a, PlanePoint b, float clear) {
  if (distanceBetween(rect, withSlack({glm::min(a, b), glm::max(a, b)})) >= clear) return false;
  return segmentDistanceTo(rect, a, b) < clear;
}

}  // namespace

void boundCandidates(Plan& plan, size_t blockSize) {
  plan.blockSize = std::max<size_t>(blockSize, 1);
  plan.blocks.clear();
  if (plan.candidates.empty()) return;
  plan.reach = {plan.candidates.front().at, plan.candidates.front().at};
  for (size_t i = 0; i < plan.candidates.size(); ++i) {
    const PlanePoint at = plan.candidates[i].at;
    if (i % plan.blockSize == 0) plan.blocks.push_back({at, at});
    plan.blocks.back() = joined(plan.blocks.back(), at);
    plan.reach = joined(plan.reach, at);
  }
}

void avoidBox(const Sight& sight, Plan& plan, const SeenBox& box, float cost, float margin, bool checkPath) {
  const PlaneRect rect = crossSection(sight, box);
  const float headClear = sight.headRadius + margin;
  const float neckClear = sight.neckRadius + margin * 0.5f;
  const bool neck = box.neckCanTouch && sight.neckRadius > 0.0f;
  // The candidates go by blocks: a block that no candidate of it, no neck to one and no way to
  // one can bring near the box is passed over whole.
  for (size_t b = 0; b < plan.blocks.size(); ++b) {
    const PlaneRect& block = plan.blocks[b];
    const bool headNear = distanceBetween(rect, block) < headClear;
    const bool neckNear = neck && distanceBetween(rect, withSlack(joined(block, plan.neckBase))) < neckClear;
    const bool pathNear = checkPath && distanceBetween(rect, withSlack(joined(block, plan.head))) < sight.headRadius;
    if (!headNear && !neckNear && !pathNear) continue;
    const size_t end = std::min(plan.candidates.size(), (b + 1) * plan.blockSize);
    for (size_t i = b * plan.blockSize; i < end; ++i) {
      Candidate& c = plan.candidates[i];
      bool touches = headNear && distanceTo(rect, c.at) < headClear;
      if (!touches && neckNear) touches = segmentTouches(rect, plan.neckBase, c.at, neckClear);
      if (!touches && pathNear) touches = segmentTouches(rect, plan.head, c.at, sight.headRadius);
      if (touches) c.cost += cost;
    }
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
