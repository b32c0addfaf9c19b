#include "flow/game_components.h"

#include "flow/game_controller.h"
#include "flow/scene_system.h"
#include "giraffe/player.h"
#include "platform/camera/camera.h"
#include "platform/canvas/canvas.h"
#include "platform/fx/fx.h"

namespace tall {

void registerGameComponents(ComponentRegistry& registry) {
  // Engine modules that sit above the engine aggregate register here, with the game's own.
  registerCameraComponents(registry);
  registerCanvasComponents(registry);
  registerFxComponents(registry);
  registry.add<SceneSystem>();
  registry.add<GameController>();
  registry.add<Player>();
}

}  // namespace tall
