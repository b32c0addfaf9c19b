// Fruit and bee hives (on the layer "Interactible"): the head goes for the next fruit it can reach
// and keeps clear of every hive, each where it will be when the head gets there (birds carry some
// across the run).
#include "rules_list.h"

#include "platform/core/scene_object.h"

#include <algorithm>

namespace tall {

namespace {

constexpr float kLookahead = 14.0f;   // world units along the run
constexpr float kHiveCost = 800.0f;   // of touching the next hive now: a heart, as a branch costs
constexpr float kHiveMargin = 0.25f;  // room to spare around the head
constexpr float kPathCheckDistance = 2.0f;
constexpr float kFruitPull = 300.0f;  // per world unit of distance from the next fruit
// A fruit further than this outside the head's reach is left for a player with a longer neck.
constexpr float kReachSlack = 0.25f;

float etaOf(const Sight& sight, float ahead) { return std::max(ahead, 0.0f) / std::max(sight.speed, 1.0f); }

// The box moved on by its velocity for `seconds`.
SeenBox movedOn(const SeenBox& box, float seconds) {
  SeenBox b = box;
  b.min += box.velocity * seconds;
  b.max += box.velocity * seconds;
  return b;
}

}  // namespace

void avoidHives(const Sight& sight, Plan& plan) {
  const int layer = sight.layer("Interactible");
  if (layer < 0) return;
  for (const SeenBox* box : sight.onLayer(layer)) {
    if (!box->carries(kSeenBeeHive) || !stillAhead(sight, *box)) continue;
    const float ahead = distanceAhead(sight, *box);
    if (ahead > kLookahead) continue;
    const float eta = etaOf(sight, ahead);
    avoidBox(sight, plan, movedOn(*box, eta), kHiveCost / (1.0f + 2.0f * eta), kHiveMargin, ahead < kPathCheckDistance);
  }
}

void seekFruit(const Sight& sight, Plan& plan) {
  const int layer = sight.layer("Interactible");
  if (layer < 0 || plan.candidates.empty()) return;
  const PlaneRect& reach = plan.reach;
  const SeenBox* next = nullptr;
  float nextAhead = 0.0f;
  PlanePoint target{0.0f};
  for (const SeenBox* box : sight.onLayer(layer)) {
    // A fruit that is no trigger any more has been dropped: it counts for nothing.
    if (!box->trigger || !box->carries(kSeenFruit)) continue;
    const float ahead = distanceAhead(sight, *box);
    if (ahead < -0.3f || ahead > kLookahead) continue;
    const SeenBox then = movedOn(*box, etaOf(sight, ahead));
    const PlanePoint at = sight.plane((then.min + then.max) * 0.5f);
    if (distanceTo(reach, at) > kReachSlack) continue;
    if (!next || ahead < nextAhead) {
      next = box;
      nextAhead = ahead;
      target = at;
    }
  }
  if (next) seekPoint(plan, target, kFruitPull / (1.0f + etaOf(sight, nextAhead)));
}

}  // namespace tall
