// Chaining the slicer's cut edges into closed loops.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tall::slicer_detail {

// Follows directed edges between vertex ids (each below `idCount`) into closed loops, each listed
// in edge direction without repeating its first id. A walk that comes back to a vertex it already
// passed splits off a loop there, so loops touching at a vertex come out as separate simple loops.
// Edges that do not close (the cut of an open mesh) are dropped.
std::vector<std::vector<uint32_t>> chainLoops(const std::vector<std::pair<uint32_t, uint32_t>>& edges,
                                              uint32_t idCount);

}  // namespace tall::slicer_detail
