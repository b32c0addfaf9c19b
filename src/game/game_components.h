// The composition root: every component the game's scene files can name, the engine's
// presentation modules and each game folder's own, registered in one call.
#pragma once

namespace tall {

class ComponentRegistry;

void registerGameComponents(ComponentRegistry& registry);

// After the engine has started (its settings store open): renders the game's sounds into the
// engine's mixer, applies the stored mute choice and gives every button its tap.
void installGameSounds();

}  // namespace tall
