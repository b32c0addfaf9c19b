// The mesh components of scene objects (MeshFilter, MeshRenderer) and their registration;
// included by mesh.h.
#pragma once

#include "platform/mesh/mesh_filter.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/scene/registry.h"

namespace tall {

// Registers MeshFilter and MeshRenderer.
void registerMeshComponents(ComponentRegistry& registry);

}  // namespace tall
