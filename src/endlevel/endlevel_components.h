// The end of a level: its controller, the walls' pieces and their gap points, registered for scene
// files in one call.
#pragma once

namespace tall {

class ComponentRegistry;

void registerEndlevelComponents(ComponentRegistry& registry);

}  // namespace tall
