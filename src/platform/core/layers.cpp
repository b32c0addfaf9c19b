/*
 * Looks names up by linear search in a fixed array, so the lowest index wins when two layers share
 * a name.
 */
#include "platform/core/layers.h"

namespace tall {

LayerTable::LayerTable() { names_[0] = "Default"; }

int LayerTable::layerOf(std::string_view name) const {
  // Unnamed layers hold empty strings, so an empty name would otherwise match one.
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i) {
    if (names_[i] == name) return i;
  }
  return -1;
}

const std::string& LayerTable::nameOf(int layer) const {
  static const std::string kNone;
  return layer >= 0 && layer < kLayerCount ? names_[layer] : kNone;
}

bool LayerTable::setName(int layer, std::string name) {
  if (layer < 0 || layer >= kLayerCount) return false;
  names_[layer] = std::move(name);
  return true;
}

LayerMask LayerTable::mask(std::initializer_list<std::string_view> names) const {
  LayerMask m = 0;
  // An unknown name's -1 becomes 0 in layerBit.
  for (std::string_view n : names) m |= layerBit(layerOf(n));
  return m;
}

}  // namespace tall
