// Triangle meshes in a model's own space, split into sub-meshes by material slot, and the procedural
// shapes that rendering and physics both build from (box, sphere, cylinder, cone, capsule, plane, tube,
// hull).
#pragma once

#include "platform/core/math.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tall {

// Winding: the corners of a front face run so that cross(p1 - p0, p2 - p0) points out of the surface.
// In our left-handed world that reads clockwise seen from outside. The renderer's mirror into GL's
// right-handed eye space leaves the picture on screen as it is, so front faces stay clockwise on
// screen and the GPU backend culls with a clockwise front face.
// Texture space follows the same rule: seen from outside, u grows to the right and v grows upwards.

// A range of the index list drawn with one material slot.
struct SubMesh {
  uint32_t indexStart = 0;
  uint32_t indexCount = 0;
  uint32_t materialSlot = 0;
};

// Positions, normals and uvs are parallel arrays, one entry per vertex; indices form a triangle list.
// A mesh with indices but no sub-meshes draws its whole index list with material slot 0.
struct Mesh {
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<uint32_t> indices;
  std::vector<SubMesh> subMeshes;
};

// A rectangle of texture space, (u0, v0) to (u1, v1).
struct UvRect {
  float u0 = 0.0f;
  float v0 = 0.0f;
  float u1 = 1.0f;
  float v1 = 1.0f;
};

// What a material slot is drawn with.
struct Material {
  std::string name;
  Color mainColor{1.0f, 1.0f, 1.0f, 1.0f};
  std::string texture;  // empty: untextured, drawn in mainColor alone
  UvRect uvRect;        // the part of the texture that the mesh's 0..1 uvs map onto
};

struct Bounds {
  Vector3 min{0.0f};
  Vector3 max{0.0f};
  Vector3 center() const { return (min + max) * 0.5f; }
  Vector3 size() const { return max - min; }
};

// The box around every vertex; a zero box at the origin for a mesh without vertices.
Bounds bounds(const Mesh& mesh);
// An empty string for a sound mesh, else one sentence naming the first fault found.
std::string validate(const Mesh& mesh);
// The sub-meshes as drawn: the mesh's own, or one on slot 0 spanning every index when it has none.
std::vector<SubMesh> effectiveSubMeshes(const Mesh& mesh);
// Adds `from`'s vertices and faces to `into`, keeping `from`'s sub-meshes and their slots.
void append(Mesh& into, const Mesh& from);

// Gives every face its own three vertices, each with the face's normal (a faceted look).
// Returns false, leaving the mesh untouched, when the mesh does not validate.
bool recalculateFlatNormals(Mesh& mesh);
// Gives each vertex the angle-weighted average of the face normals around its position, so vertices
// that share a position across a uv seam get the same normal. False, mesh untouched, when invalid.
bool recalculateSmoothNormals(Mesh& mesh);

// Groups positions that lie within `tolerance` of each other: one id per position, ids numbered in
// order of first appearance; a position joins the first earlier group whose first member is near it.
std::vector<uint32_t> weldByPosition(const std::vector<Vector3>& positions, float tolerance);

// Closed primitives, centred on the origin, y up, one sub-mesh on slot 0, uvs spanning 0..1 on each
// surface. A size that is not positive and finite gives an empty mesh; too few segments or rings
// are raised to the fewest that make a solid (3 segments, 2 rings).
Mesh box(Vector3 size);
Mesh sphere(float radius, int segments = 24, int rings = 16);
Mesh cylinder(float radius, float height, int segments = 24);
// Base at y = -height/2, apex at y = +height/2.
Mesh cone(float radius, float height, int segments = 24);
// `height` is end to end, hemispheres included; a height below 2 * radius is raised to it (a sphere).
Mesh capsule(float radius, float height, int segments = 24, int ringsPerCap = 8);
// One-sided, in the xz plane, facing +y; the only open primitive.
Mesh plane(float width, float depth);
// A round tube of `radius` through `points` (repeated points are skipped), rings turned by parallel
// transport so the surface does not twist; u runs around, v along the length (0 first, 1 last).
// With `closedEnds` both ends get a flat disc and the tube is closed. Fewer than two distinct points
// give an empty mesh.
Mesh tube(const std::vector<Vector3>& points, float radius, int segments = 12, bool closedEnds = true);
// The lists tubeInto works in, kept by a caller that rebuilds a tube every frame.
struct TubeScratch {
  std::vector<Vector3> path, tangents, ring;
  std::vector<float> along;
};
// The same tube written over `mesh`, whose storage (and the scratch's) is reused: once grown to a
// tube's size, rebuilding it allocates nothing.
void tubeInto(std::span<const Vector3> points, float radius, int segments, bool closedEnds, Mesh& mesh,
              TubeScratch& scratch);
// A low-poly body along z (an animal's torso: rump, waist, chest): a loft through cross-sections,
// each (z, width, height, y of its centre), z rising from the back to the front, every section a
// rectangle with its corners cut by `bevel` (0 to 0.5) of its smaller side; flat caps close both
// ends and every face is flat-shaded. Fewer than two sections, z not rising, or a width or height
// that is not positive and finite gives an empty mesh.
Mesh hull(const std::vector<Vector4>& sections, float bevel);

}  // namespace tall

// The components that put meshes on scene objects: MeshFilter, MeshRenderer, registerMeshComponents.
#include "platform/mesh/mesh_components.h"
