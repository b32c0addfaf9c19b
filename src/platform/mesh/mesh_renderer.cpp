/*
 * Turns the scene's colour list into this renderer's own materials on creation, and reads or
 * recolours slot 0 on request.
 */
#include "platform/mesh/mesh_renderer.h"

namespace tall {

Color MeshRenderer::mainColor() const { return materials_.empty() ? Material{}.mainColor : materials_[0].mainColor; }

void MeshRenderer::setMainColor(Color color) {
  if (materials_.empty()) materials_.emplace_back();
  materials_[0].mainColor = color;
}

void MeshRenderer::onCreate() {
  if (!materials_.empty()) return;
  // Every slot starts as a default Material, so only the colour needs copying.
  materials_.resize(colors_.size());
  for (size_t i = 0; i < colors_.size(); ++i) materials_[i].mainColor = colors_[i];
}

void MeshRenderer::declareFields(FieldList<MeshRenderer>& f) { f.field("materials", &MeshRenderer::colors_); }

}  // namespace tall
