/*
 * Adds the UI component types to the registry passed in, so a new UI component needs its own line
 * here as well.
 */
#include "ui/ui_components.h"

#include "ui/game_canvas_animation_controller.h"
#include "ui/mute_button.h"
#include "ui/sound_cues.h"
#include "ui/tutorial_manager.h"
#include "ui/ui_controller.h"

namespace tall {

void registerUiComponents(ComponentRegistry& registry) {
  registry.add<UIController>();
  registry.add<GameCanvasAnimationController>();
  registry.add<SoundCues>();
  registry.add<MuteButton>();
  registry.add<TutorialManager>();
}

}  // namespace tall
