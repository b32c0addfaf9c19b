// The pictures an Image shows, as triangles in its rectangle's own space: (0, 0) its bottom-left
// corner, (1, 1) its top-right. Private to the canvas module.
#pragma once

#include "platform/canvas/image.h"
#include "platform/core/math.h"

#include <cstdint>
#include <vector>

namespace tall {

struct ShapeMesh {
  std::vector<Vector2> points;
  std::vector<Color> tints;  // per point, multiplied by the image's colour
  std::vector<uint32_t> indices;
  std::vector<Vector2> outline;  // working space of the shapes built for a size, kept for its storage
  void clear() {
    points.clear();
    tints.clear();
    indices.clear();
  }
};

// The triangles of `shape` in a rectangle `size` canvas units big (which keeps a rounded
// rectangle's corners round on a long panel). Single-colour shapes have white tints, so they show
// the image's colour; the giraffe and the bush carry their own colours. The fixed pictures are
// built once; `scratch` holds the shapes that depend on the size.
const ShapeMesh& shapeMesh(ImageShape shape, Vector2 size, float cornerRadius, ShapeMesh& scratch);

}  // namespace tall
