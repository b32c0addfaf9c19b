// The giraffe's components (the player, its run, its neck's hits, its legs), registered for
// scene files in one call.
#pragma once

namespace tall {

class ComponentRegistry;

void registerGiraffeComponents(ComponentRegistry& registry);

}  // namespace tall
