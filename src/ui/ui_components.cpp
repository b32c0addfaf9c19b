#include "ui/ui_components.h"

#include "ui/game_canvas_animation_controller.h"
#include "ui/ui_controller.h"

namespace tall {

void registerUiComponents(ComponentRegistry& registry) {
  registry.add<UIController>();
  registry.add<GameCanvasAnimationController>();
}

}  // namespace tall
