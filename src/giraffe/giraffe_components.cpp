/*
 * Adds the giraffe's four component types to the registry the caller passes in; it keeps no state
 * of its own.
 */
#include "giraffe/giraffe_components.h"

#include "giraffe/ik_foot_solver.h"
#include "giraffe/neck_collision_handler.h"
#include "giraffe/player.h"
#include "giraffe/player_controller.h"

namespace tall {

void registerGiraffeComponents(ComponentRegistry& registry) {
  registry.add<Player>();
  registry.add<NeckCollisionHandler>();
  registry.add<PlayerController>();
  registry.add<IKFootSolver>();
}

}  // namespace tall
