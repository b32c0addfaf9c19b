#include "platform/slicer/slicer.h"

#include "platform/core/world.h"

#include <cmath>
#include <memory>
#include <utility>

namespace tall {
namespace {

// The part's materials: the target's for the slots the mesh draws with (a default one where the
// target has none), then the cross-section in the cap slot.
std::vector<Material> partMaterials(const MeshRenderer* renderer, uint32_t capSlot, const Material& crossSection) {
  std::vector<Material> materials(size_t(capSlot) + 1);
  if (renderer) {
    const std::vector<Material>& own = renderer->materials();
    for (size_t i = 0; i < capSlot && i < own.size(); ++i) materials[i] = own[i];
  }
  materials[capSlot] = crossSection;
  return materials;
}

SceneObject& spawnPart(SceneObject& target, std::string suffix, Mesh mesh, std::vector<Material> materials) {
  const Transform& from = target.transform();
  SceneObject& part = target.world().createObject(target.name() + suffix, from.parent());
  part.setLayer(target.layer());
  part.setTag(target.tag());
  part.transform().setLocalPosition(from.localPosition());
  part.transform().setLocalRotation(from.localRotation());
  part.transform().setLocalScale(from.localScale());
  part.addComponent<MeshFilter>().setMesh(std::move(mesh));
  part.addComponent<MeshRenderer>().setMaterials(std::move(materials));
  target.world().bringToLife(part);
  return part;
}

}  // namespace

SlicedObjects sliceObject(SceneObject& target, Vector3 worldPoint, Vector3 worldNormal, const Material& crossSection,
                          UvRect region) {
  SlicedObjects result;
  const MeshFilter* filter = target.getComponent<MeshFilter>();
  const std::shared_ptr<const Mesh> mesh = filter ? filter->sharedMesh() : nullptr;
  if (!mesh) {
    result.reason = filter ? "the MeshFilter has no mesh" : "the object has no MeshFilter";
    return result;
  }
  const Transform& transform = target.transform();
  const glm::mat3 linear(transform.localToWorldMatrix());
  const float determinant = glm::determinant(linear);
  if (!std::isfinite(determinant) || determinant == 0.0f) {
    result.reason = "the object's transform flattens it (a scale of zero), so its mesh has no plane to cut";
    return result;
  }
  // Points come back through the inverse; a normal goes through the transpose of the forward matrix
  // (the inverse's inverse-transpose), which keeps it perpendicular to the plane under any scale.
  const Vector3 localPoint = transform.inverseTransformPoint(worldPoint);
  const Vector3 localNormal = glm::transpose(linear) * worldNormal;
  SliceResult slice = sliceMesh(*mesh, localPoint, localNormal, CrossSection{region});
  if (!slice.cut) {
    result.reason = std::move(slice.reason);
    return result;
  }
  const uint32_t capSlot = capMaterialSlot(*mesh);
  std::vector<Material> materials = partMaterials(target.getComponent<MeshRenderer>(), capSlot, crossSection);
  result.upper = &spawnPart(target, "_upper", std::move(slice.upper), materials);
  result.lower = &spawnPart(target, "_lower", std::move(slice.lower), std::move(materials));
  return result;
}

}  // namespace tall
