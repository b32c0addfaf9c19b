#include "flow/game_components.h"

#include "flow/game_controller.h"
#include "flow/scene_system.h"
#include "giraffe/player.h"

namespace tall {

void registerGameComponents(ComponentRegistry& registry) {
  registry.add<SceneSystem>();
  registry.add<GameController>();
  registry.add<Player>();
}

}  // namespace tall
