// The composition root: every component the game's scene files can name, the engine's
// presentation modules and each game folder's own, registered in one call.
#pragma once

namespace tall {

class ComponentRegistry;

void registerGameComponents(ComponentRegistry& registry);

}  // namespace tall
