#include "flow/flow_components.h"

#include "flow/camera_manager.h"
#include "flow/game_controller.h"
#include "flow/scene_system.h"

namespace tall {

void registerFlowComponents(ComponentRegistry& registry) {
  registry.add<SceneSystem>();
  registry.add<GameController>();
  registry.add<CameraManager>();
}

}  // namespace tall
