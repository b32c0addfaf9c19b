// Lions (on the layer "Enemy"): nothing the head does keeps them off, but a fruit or hive that lands
// beside them blows them away. So while lions hang on the giraffe or run close to it, the head
// touches the body of a bird crossing within reach, from above its load: the load drops where the
// head is, just ahead of the giraffe, among them. Without lions about a bird is left alone.
#include "rules_list.h"

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"

#include <algorithm>

namespace tall {

namespace {

constexpr float kLookahead = 12.0f;    // world units along the run
constexpr float kBlastReach = 4.0f;    // a landing this near a lion throws it (a little short of the game's)
constexpr float kKnockPull = 500.0f;   // per world unit of distance from the bird, more than a fruit's
constexpr float kLoadCost = 900.0f;    // of touching the load itself (eaten or stung, it drops nothing)
constexpr float kLoadMargin = 0.1f;
constexpr float kReachSlack = 0.2f;    // a bird further than this outside the head's reach is let go

const SceneObject& topmost(const SceneObject& o) {
  const Transform* t = &o.transform();
  while (t->parent()) t = t->parent();
  return t->object();
}

Vector3 centre(const SeenBox& b) { return (b.min + b.max) * 0.5f; }

SeenBox movedOn(const SeenBox& box, Vector3 by) {
  SeenBox b = box;
  b.min += by;
  b.max += by;
  return b;
}

}  // namespace

void knockLoadsOntoLions(const Sight& sight, Plan& plan) {
  const int interactible = sight.layer("Interactible"), enemy = sight.layer("Enemy");
  if (interactible < 0 || enemy < 0 || plan.candidates.empty()) return;
  // The lions, each where it will be some seconds on: riders go with the giraffe, runners run.
  std::vector<const SeenBox*> runners;
  for (const SeenBox* b : sight.onLayer(enemy)) {
    if (b->carries(kSeenEnemyController)) runners.push_back(b);
  }
  std::vector<const SeenBox*> riders;
  for (const SeenBox& b : sight.riders) {
    if (b.carries(kSeenEnemyController)) riders.push_back(&b);
  }
  if (runners.empty() && riders.empty()) return;

  const PlaneRect& reach = plan.reach;
  const Sight::LayerView loose = sight.onLayer(interactible);
  // The nearest bird ahead within reach whose load would come down among lions.
  const SeenBox* target = nullptr;
  SeenBox targetLoad;
  float targetAhead = 0.0f, targetEta = 0.0f;
  for (const SeenBox* bird : loose) {
    if (!bird->trigger || !bird->carries(kSeenBirdCollision)) continue;
    const float ahead = distanceAhead(sight, *bird);
    if (ahead < -0.3f || ahead > kLookahead || (target && ahead >= targetAhead)) continue;
    const float eta = std::max(ahead, 0.0f) / std::max(sight.speed, 1.0f);
    // Its load: a fruit or hive of the same bird.
    const SceneObject& flock = topmost(*bird->object);
    const SeenBox* load = nullptr;
    for (const SeenBox* b : loose) {
      if (b != bird && b->object && &topmost(*b->object) == &flock &&
          b->carries(kSeenFruit | kSeenBeeHive)) {
        load = b;
      }
    }
    if (!load) continue;
    const SeenBox then = movedOn(*bird, bird->velocity * eta);
    if (distanceTo(reach, sight.plane(centre(then))) > kReachSlack) continue;
    // Where the load comes down: the ground under the bird when the head gets there.
    Vector3 landing = centre(then);
    landing.y = 0.0f;
    const Vector3 giraffeMoves = sight.runDirection * (sight.speed * eta);
    int caught = 0;
    for (const SeenBox* lion : riders) caught += glm::distance(centre(*lion) + giraffeMoves, landing) <= kBlastReach;
    for (const SeenBox* lion : runners) {
      caught += glm::distance(centre(*lion) + lion->velocity * eta, landing) <= kBlastReach;
    }
    if (caught == 0) continue;
    target = bird;
    targetLoad = *load;
    targetAhead = ahead;
    targetEta = eta;
  }
  if (!target) return;
  seekPoint(plan, sight.plane(centre(movedOn(*target, target->velocity * targetEta))), kKnockPull / (1.0f + targetEta));
  avoidBox(sight, plan, movedOn(targetLoad, targetLoad.velocity * targetEta), kLoadCost / (1.0f + targetEta), kLoadMargin,
           false);
}

}  // namespace tall
