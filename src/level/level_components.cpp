/*
 * Hands the registry one add call for each of the level's component types, eleven in all. A new
 * level component needs both its include and its own add line here to be covered by this call.
 */
#include "level/level_components.h"

#include "level/approach_trigger.h"
#include "level/bee_hive.h"
#include "level/bird.h"
#include "level/bird_collision.h"
#include "level/fruit.h"
#include "level/ivy.h"
#include "level/restriction_area.h"
#include "level/rope.h"
#include "level/rope_cutter.h"
#include "level/snake_branch.h"
#include "level/tree_branch.h"

namespace tall {

void registerLevelComponents(ComponentRegistry& registry) {
  registry.add<TreeBranch>();
  registry.add<ApproachTrigger>();
  registry.add<Fruit>();
  registry.add<BeeHive>();
  registry.add<Rope>();
  registry.add<RopeCutter>();
  registry.add<Bird>();
  registry.add<BirdCollision>();
  registry.add<RestrictionArea>();
  registry.add<SnakeBranch>();
  registry.add<Ivy>();
}

}  // namespace tall
