// Mesh checks shared inside the mesh module.
#pragma once

#include "platform/mesh/mesh.h"

#include <string>

namespace tall::mesh_detail {

// Every check of validate() except the normals', for the functions that rebuild the normals.
std::string validateExceptNormals(const Mesh& mesh);

}  // namespace tall::mesh_detail
