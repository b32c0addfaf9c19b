// Head corridors: each one marks the space between its walls with a trigger volume tagged
// "Corridor"; from a little before its entrance until its end, keep the head inside that space.
#include "rules_list.h"

#include "platform/core/scene_object.h"

#include <algorithm>
#include <string>

namespace tall {

namespace {

constexpr float kLookahead = 6.0f;      // world units along the run: time to line up before it
constexpr float kOutsideCost = 600.0f;  // below a branch's, which the walls never hide
constexpr const char* kCorridorTag = "Corridor";

}  // namespace

void stayInCorridors(const Sight& sight, Plan& plan) {
  for (const SeenBox& box : sight.colliders) {
    if (!box.trigger || !box.object || box.object->tag() != kCorridorTag) continue;
    if (!stillAhead(sight, box)) continue;
    const float ahead = distanceAhead(sight, box);
    if (ahead > kLookahead) continue;
    const float eta = std::max(ahead, 0.0f) / std::max(sight.speed, 1.0f);
    stayInside(plan, crossSection(sight, box), kOutsideCost / (1.0f + 2.0f * eta), sight.headRadius);
  }
}

}  // namespace tall
