/*
 * Hands each end-of-level component type to the caller's registry, which is the only thing it
 * changes.
 */
#include "endlevel/endlevel_components.h"

#include "endlevel/end_level_controller.h"
#include "endlevel/end_level_obstacle.h"
#include "endlevel/end_level_point.h"

namespace tall {

void registerEndlevelComponents(ComponentRegistry& registry) {
  registry.add<EndLevelController>();
  registry.add<EndLevelObstacle>();
  registry.add<EndLevelPoint>();
}

}  // namespace tall
