// Building blocks of the procedural shapes: surfaces of revolution, quads and flat discs.
#pragma once

#include "platform/mesh/mesh.h"

#include <vector>

namespace tall::mesh_detail {

// One point of a profile revolved about the y axis: distance from the axis, height, the outward
// normal in (radial, y) and the v coordinate there.
struct ProfilePoint {
  float radius = 0.0f;
  float y = 0.0f;
  Vector2 normal{1.0f, 0.0f};
  float v = 0.0f;
};

// Sine and cosine of 2*pi*i/segments; i = segments repeats i = 0 exactly, so seams weld bit for bit.
Vector2 circlePoint(int i, int segments);
// The points of a horizontal circle as the lathe places them: starting at -z, turning towards +x.
std::vector<Vector3> horizontalRing(float radius, float y, int segments);
// Revolves a bottom-to-top profile about the y axis; a profile end on the axis closes to a pole.
void appendLathe(Mesh& mesh, const std::vector<ProfilePoint>& profile, int segments);
// A flat quad from its corners as seen from outside: bottom-left, bottom-right, top-right, top-left.
void appendQuad(Mesh& mesh, Vector3 bottomLeft, Vector3 bottomRight, Vector3 topRight, Vector3 topLeft,
                Vector3 normal);
// A flat fan from `center` to the closed `ring` (no repeated first point), facing `normal`; its uvs
// are planar, a distance of `radius` from the centre reaching the edge of the 0..1 square.
void appendDisc(Mesh& mesh, Vector3 center, Vector3 normal, const std::vector<Vector3>& ring, float radius);
// Covers the whole index list with one sub-mesh on slot 0.
void coverWithOneSubMesh(Mesh& mesh);
// Positive and finite: a usable size.
bool isUsableSize(float value);

}  // namespace tall::mesh_detail
