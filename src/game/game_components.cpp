#include "game/game_components.h"

#include "flow/flow_components.h"
#include "giraffe/giraffe_components.h"
#include "level/level_components.h"
#include "platform/render/render.h"
#include "ui/ui_components.h"

namespace tall {

void registerGameComponents(ComponentRegistry& registry) {
  registerPresentationComponents(registry);
  registerFlowComponents(registry);
  registerGiraffeComponents(registry);
  registerLevelComponents(registry);
  registerUiComponents(registry);
}

}  // namespace tall
