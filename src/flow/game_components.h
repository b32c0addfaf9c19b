// Every component class of the game (and of the UI and effect modules), registered for scene
// files in one call.
#pragma once

namespace tall {

class ComponentRegistry;

void registerGameComponents(ComponentRegistry& registry);

}  // namespace tall
