// The flow folder's components (scene switching, the game's state, the camera triggers),
// registered for scene files in one call.
#pragma once

namespace tall {

class ComponentRegistry;

void registerFlowComponents(ComponentRegistry& registry);

}  // namespace tall
