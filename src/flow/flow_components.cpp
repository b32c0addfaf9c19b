/*
 * Registers the four flow components, the SDK manager among them, in the one registry the caller
 * passes in.
 */
#include "flow/flow_components.h"

#include "flow/camera_manager.h"
#include "flow/game_controller.h"
#include "flow/scene_system.h"
#include "flow/sdk_manager.h"

namespace tall {

void registerFlowComponents(ComponentRegistry& registry) {
  registry.add<SceneSystem>();
  registry.add<GameController>();
  registry.add<CameraManager>();
  registry.add<SDKManager>();
}

}  // namespace tall
