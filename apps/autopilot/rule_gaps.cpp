// The walls past the finish line: each wall's gap is marked by a collider tagged "WallGap" at its
// centre; the head is drawn to the centre of the next one ahead, harder as it comes nearer, so that
// it is lined up well before the wall (the wall's pieces are kept clear by the obstacle rule).
#include "rules_list.h"

#include "platform/core/scene_object.h"

#include <algorithm>

namespace tall {

namespace {

constexpr const char* kGapTag = "WallGap";
constexpr float kLookahead = 25.0f;  // world units along the run
constexpr float kPull = 60.0f;       // cost per world unit off the centre, at the wall

}  // namespace

void threadGaps(const Sight& sight, Plan& plan) {
  const SeenBox* next = nullptr;
  float nextAhead = 0.0f;
  for (const SeenBox& box : sight.colliders) {
    if (!box.object || box.object->tag() != kGapTag) continue;
    const float ahead = distanceAhead(sight, box);
    // Still before the gap's plane or in it: the centre, not the near face, is the plane.
    const float toCentre = sight.along((box.min + box.max) * 0.5f) - sight.along(sight.head);
    if (toCentre < -0.2f || ahead > kLookahead) continue;
    if (!next || ahead < nextAhead) {
      next = &box;
      nextAhead = ahead;
    }
  }
  if (!next) return;
  const PlanePoint centre = sight.plane((next->min + next->max) * 0.5f);
  const float eta = std::max(nextAhead, 0.0f) / std::max(sight.speed, 1.0f);
  seekPoint(plan, centre, kPull / (1.0f + eta));
}

}  // namespace tall
