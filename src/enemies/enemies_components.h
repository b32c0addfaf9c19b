// The lions: their bodies, their behaviour and their spawners, registered for scene files in one
// call.
#pragma once

namespace tall {

class ComponentRegistry;

void registerEnemiesComponents(ComponentRegistry& registry);

}  // namespace tall
