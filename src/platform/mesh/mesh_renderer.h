// The component that says how a scene object's mesh is drawn: one Material per sub-mesh slot.
// Each renderer owns its materials, so recolouring one object never recolours another.
#pragma once

#include "platform/core/component.h"
#include "platform/mesh/mesh.h"
#include "platform/scene/registry.h"

#include <cstddef>
#include <vector>

namespace tall {

// {"type": "MeshRenderer", "materials": ["#8B5A2B", [1, 1, 1, 1]]}: each slot's main colour, turned
// into the renderer's materials when it is created, unless code has set materials by then.
// A slot past the last material is drawn with a default (white, untextured) Material.
class MeshRenderer : public Component {
 public:
  TALL_COMPONENT(MeshRenderer)

  const std::vector<Material>& materials() const { return materials_; }
  void setMaterials(std::vector<Material> materials) { materials_ = std::move(materials); }
  size_t materialCount() const { return materials_.size(); }
  // This renderer's own material in `slot`; null past the last one.
  Material* material(size_t slot) { return slot < materials_.size() ? &materials_[slot] : nullptr; }
  const Material* material(size_t slot) const { return slot < materials_.size() ? &materials_[slot] : nullptr; }
  // Slot 0's main colour (white when there is no material).
  Color mainColor() const;
  // Recolours slot 0; a renderer without materials gets one.
  void setMainColor(Color color);

  void onCreate() override;
  static void declareFields(FieldList<MeshRenderer>& f);

 private:
  std::vector<Color> colors_;
  std::vector<Material> materials_;
};

}  // namespace tall
