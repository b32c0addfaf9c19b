// The component that gives a scene object its mesh: one shared, immutable Mesh, set from code or
// built from a procedural primitive that the scene file names with its parameters.
#pragma once

#include "platform/core/component.h"
#include "platform/mesh/mesh.h"
#include "platform/scene/registry.h"

#include <memory>
#include <vector>

namespace tall {

enum class MeshPrimitive { None, Box, Sphere, Cylinder, Cone, Capsule, Plane, Hull };

// The parameters of a primitive, as the scene file writes them. Which ones a shape reads:
// box: size; plane: size.x (width) and size.z (depth); sphere: radius, segments, rings;
// cylinder, cone and capsule: radius, height, segments; hull: sections and bevel (see hull()).
struct PrimitiveParams {
  Vector3 size{1.0f};
  float radius = 0.5f;
  float height = 1.0f;
  int segments = 24;
  int rings = 16;
  std::vector<Vector4> sections;  // (z, width, height, y) from the back to the front
  float bevel = 0.25f;
};

// More segments or rings than this is a fault of the level data, not a wish for a finer mesh.
inline constexpr int kMaxPrimitiveSegments = 1024;

// The primitive's mesh, or an empty one for None.
Mesh buildPrimitive(MeshPrimitive shape, const PrimitiveParams& params);
// The primitive's mesh, shared by every caller asking for the same shape with the same parameters
// (those the shape reads) while any of them still holds it; null for None.
std::shared_ptr<const Mesh> sharedPrimitive(MeshPrimitive shape, const PrimitiveParams& params);
// "cylinder", ... as scene files name them; "none" for None.
const char* primitiveName(MeshPrimitive shape);

// {"type": "MeshFilter", "primitive": "cylinder", "radius": 0.05, "height": 2, "segments": 12}
// The primitive is built when the component is created, unless code has set a mesh by then; filters
// naming the same primitive share one mesh (setMesh on one leaves the others as they are). A
// parameter the shape cannot use (a size that is not positive, too many segments) logs one line
// naming the object and the field, and no mesh is built.
class MeshFilter : public Component {
 public:
  TALL_COMPONENT(MeshFilter)

  // Null when there is none (no primitive, or not built yet).
  const Mesh* mesh() const { return mesh_.get(); }
  const std::shared_ptr<const Mesh>& sharedMesh() const { return mesh_; }
  void setMesh(std::shared_ptr<const Mesh> mesh) { mesh_ = std::move(mesh); }
  void setMesh(Mesh mesh) { mesh_ = std::make_shared<const Mesh>(std::move(mesh)); }

  MeshPrimitive primitive() const { return primitive_; }
  PrimitiveParams primitiveParams() const { return {size_, radius_, height_, segments_, rings_, sections_, bevel_}; }
  // Replaces the mesh with the primitive's at once; an unusable parameter logs and clears it.
  void setPrimitive(MeshPrimitive shape, const PrimitiveParams& params);

  void onCreate() override;
  static void declareFields(FieldList<MeshFilter>& f);

 private:
  void rebuild();

  // One member per scene field (the registry reads members of the component itself).
  MeshPrimitive primitive_ = MeshPrimitive::None;
  Vector3 size_ = PrimitiveParams{}.size;
  float radius_ = PrimitiveParams{}.radius;
  float height_ = PrimitiveParams{}.height;
  int segments_ = PrimitiveParams{}.segments;
  int rings_ = PrimitiveParams{}.rings;
  std::vector<Vector4> sections_;
  float bevel_ = PrimitiveParams{}.bevel;
  std::shared_ptr<const Mesh> mesh_;
};

}  // namespace tall
