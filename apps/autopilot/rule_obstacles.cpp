// Branches, wall pieces and whatever else is on the layer the neck can touch ("Obstacle"): keep
// the head and the neck clear of each one coming up, the nearest one most urgently.
#include "rules_list.h"

#include <algorithm>

namespace tall {

namespace {

constexpr float kLookahead = 14.0f;    // world units along the run
constexpr float kClearCost = 1000.0f;  // of touching the next obstacle now
constexpr float kMargin = 0.2f;        // room to spare around the head
// Nearer than this, the head's way to a new place must be clear too: it cannot go through.
constexpr float kPathCheckDistance = 2.0f;

}  // namespace

void avoidObstacles(const Sight& sight, Plan& plan) {
  const int layer = sight.layer("Obstacle");
  if (layer < 0) return;
  for (const SeenBox* box : sight.onLayer(layer)) {
    if (!stillAhead(sight, *box)) continue;
    const float ahead = distanceAhead(sight, *box);
    if (ahead > kLookahead) continue;
    // Seconds until the head gets there: what comes sooner matters more.
    const float eta = std::max(ahead, 0.0f) / std::max(sight.speed, 1.0f);
    avoidBox(sight, plan, *box, kClearCost / (1.0f + 2.0f * eta), kMargin, ahead < kPathCheckDistance);
  }
}

}  // namespace tall
