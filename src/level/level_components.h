// The level objects that the giraffe meets on its run, registered for scene files in one call.
#pragma once

namespace tall {

class ComponentRegistry;

void registerLevelComponents(ComponentRegistry& registry);

}  // namespace tall
