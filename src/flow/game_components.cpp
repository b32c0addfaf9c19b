/*
 * Fills one registry with the component classes that scenes of the game use: the camera, canvas,
 * effect and render modules each add their own through one call, then the game's classes are added
 * one by one.
 */
#include "flow/game_components.h"

#include "flow/camera_manager.h"
#include "flow/game_controller.h"
#include "flow/scene_system.h"
#include "giraffe/ik_foot_solver.h"
#include "giraffe/neck_collision_handler.h"
#include "giraffe/player.h"
#include "giraffe/player_controller.h"
#include "level/tree_branch.h"
#include "platform/camera/camera.h"
#include "platform/canvas/canvas.h"
#include "platform/fx/fx.h"
#include "platform/render/render.h"
#include "ui/game_canvas_animation_controller.h"
#include "ui/ui_controller.h"

namespace tall {

void registerGameComponents(ComponentRegistry& registry) {
  // Engine modules that sit above the engine aggregate register here, with the game's own.
  registerCameraComponents(registry);
  registerCanvasComponents(registry);
  registerFxComponents(registry);
  registerRenderComponents(registry);
  // SceneSystem, GameController and CameraManager are also added by registerFlowComponents, so a
  // registry passed to both functions is given these three twice.
  registry.add<SceneSystem>();
  registry.add<GameController>();
  registry.add<Player>();
  registry.add<NeckCollisionHandler>();
  registry.add<PlayerController>();
  registry.add<IKFootSolver>();
  registry.add<TreeBranch>();
  registry.add<CameraManager>();
  registry.add<UIController>();
  registry.add<GameCanvasAnimationController>();
}

}  // namespace tall
