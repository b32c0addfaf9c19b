/*
 * Gathers the component registrations of the engine's presentation modules and the game's folders
 * into one registry, and separately sets up sound on the running engine. A component class left
 * out here is not registered by this call, so a new folder needs its own line.
 */
#include "game/game_components.h"

#include "endlevel/endlevel_components.h"
#include "enemies/enemies_components.h"
#include "flow/flow_components.h"
#include "flow/sound_names.h"
#include "game/sample_components.h"
#include "game/sound_recipes.h"
#include "giraffe/giraffe_components.h"
#include "level/level_components.h"
#include "platform/canvas/button.h"
#include "platform/engine/engine.h"
#include "platform/render/render.h"
#include "ui/mute_button.h"
#include "ui/ui_components.h"

namespace tall {

void registerGameComponents(ComponentRegistry& registry) {
  registerPresentationComponents(registry);
  registerFlowComponents(registry);
  registerGiraffeComponents(registry);
  registerEnemiesComponents(registry);
  registerLevelComponents(registry);
  registerEndlevelComponents(registry);
  registerUiComponents(registry);
  // The sandbox samples' own components; no level names them (nor has the web page samples).
#if !TALL_WEB_PAGE
  registerSampleComponents(registry);
#endif
}

void installGameSounds() {
  addGameSounds(engine().audio.mixer());
  applyStoredMute();
  // The observer captures nothing, so it depends on no scene or object; it finds the tap by name
  // at each click, in the mixer filled above.
  setButtonClickObserver([] { playSound(sound::kTap); });
}

}  // namespace tall
