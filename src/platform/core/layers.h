// The 32 named layers of a project (from assets/settings/layers.json) and masks built by name.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tall {

inline constexpr int kLayerCount = 32;
using LayerMask = uint32_t;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;

class LayerTable {
 public:
  // Starts with layer 0 named "Default" and the others unnamed.
  LayerTable();
  // The layer's index, or -1 when no layer has that name.
  int layerOf(std::string_view name) const;
  // The layer's name, empty for an unnamed layer or an index out of range.
  const std::string& nameOf(int layer) const;
  // Returns false when the index is out of range.
  bool setName(int layer, std::string name);
  // A mask of the named layers; names that no layer has add nothing.
  LayerMask mask(std::initializer_list<std::string_view> names) const;

 private:
  std::array<std::string, kLayerCount> names_;
};

inline constexpr LayerMask layerBit(int layer) { return layer >= 0 && layer < kLayerCount ? (1u << layer) : 0u; }

}  // namespace tall
