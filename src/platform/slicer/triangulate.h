// Triangulation of 2D regions bounded by loops, with holes, for the slicer's caps.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace tall::slicer_detail {

using Point2 = glm::dvec2;

// Triangulates the region inside `loops` (holes are the loops nested in an odd number of others).
// `tolerance` is the distance under which points count as coincident or on a line. Returns
// counter-clockwise index triples into the loops' points taken loop after loop.
std::vector<uint32_t> triangulate(const std::vector<std::vector<Point2>>& loops, double tolerance);

}  // namespace tall::slicer_detail
