// Every component class of the game, registered for scene files in one call.
#pragma once

namespace tall {

class ComponentRegistry;

void registerGameComponents(ComponentRegistry& registry);

}  // namespace tall
