// Cuts a mesh (or a scene object, into two new objects) by a plane into an upper and a lower part
// and closes each part with a flat cap, kept in one extra sub-mesh after the mesh's own sub-meshes.
#pragma once

#include "platform/core/scene_object.h"
#include "platform/mesh/mesh.h"

#include <string>
#include <vector>

namespace tall {

// How the cut face is textured: the caps' 2D extent is stretched over `uvRect`.
struct CrossSection {
  UvRect uvRect;
};

struct SliceResult {
  bool cut = false;    // false: the mesh was not cut and both parts are empty
  Mesh upper;          // the side the plane normal points to
  Mesh lower;          // the other side
  std::string reason;  // why there was no cut; empty after a cut
};

// The slot of the cap sub-mesh: one past the highest slot the mesh draws with (slots 0..n-1 give n).
// The caller puts the cross-section material in this slot of each part.
uint32_t capMaterialSlot(const Mesh& mesh);

// Cuts `mesh` by the plane through `planePoint` with normal `planeNormal`, both in the mesh's own
// space (the normal need not be unit length). Triangles across the plane are split, their normals
// and uvs interpolated. Each part then holds, in order, one sub-mesh per sub-mesh of the mesh (on
// its slot, possibly empty) and one cap sub-mesh on capMaterialSlot(mesh), whose faces close every
// loop of the cut (holes left open where the section has them) and face away from the part: -normal
// on the upper part, +normal on the lower. A cut of an open mesh whose edges do not close into a
// loop gets no cap there. A plane that misses the mesh or only touches it, a normal with no
// direction, and an empty or invalid mesh give no cut, with `reason` saying which.
SliceResult sliceMesh(const Mesh& mesh, Vector3 planePoint, Vector3 planeNormal, const CrossSection& cap = {});

// The two scene objects a cut makes; both null when there was no cut.
struct SlicedObjects {
  SceneObject* upper = nullptr;  // the side the plane normal points to
  SceneObject* lower = nullptr;
  std::string reason;            // why there was no cut, for the caller to log if it wants; empty after a cut
  bool cut() const { return upper && lower; }
};

// Cuts `target`'s MeshFilter mesh by the world plane through `worldPoint` with normal `worldNormal`
// (the plane follows the target's transform into its mesh, scale and shear included). A cut spawns
// two live objects, target.name + "_upper" and "_lower", as siblings of the target with its local
// pose, layer and tag, each with a MeshFilter holding its part and a MeshRenderer holding copies of
// the target's materials for the part's slots, then `crossSection` in the cap slot (the last one).
// `region` is the part of the cross-section texture the cut face spans. The target is left as it
// was. No cut (the plane misses or only touches the mesh, no MeshFilter or mesh, a transform that
// cannot be inverted) spawns nothing and logs nothing.
SlicedObjects sliceObject(SceneObject& target, Vector3 worldPoint, Vector3 worldNormal, const Material& crossSection,
                          UvRect region = {});

// Triangulates the region bounded by closed 2D loops (first point not repeated at the end). Loops
// nested inside an odd number of others are holes; winding does not matter. Returns index triples,
// counter-clockwise, into the loops' points taken in order, loop after loop.
std::vector<uint32_t> triangulateLoops(const std::vector<std::vector<Vector2>>& loops);

}  // namespace tall
