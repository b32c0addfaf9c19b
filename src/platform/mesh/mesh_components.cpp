/*
 * Adds both mesh component types to the registry it is given.
 */
#include "platform/mesh/mesh_components.h"

namespace tall {

void registerMeshComponents(ComponentRegistry& registry) {
  registry.add<MeshFilter>();
  registry.add<MeshRenderer>();
}

}  // namespace tall
