// The game's screens and HUD components, registered for scene files in one call.
#pragma once

namespace tall {

class ComponentRegistry;

void registerUiComponents(ComponentRegistry& registry);

}  // namespace tall
