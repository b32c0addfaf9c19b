// A picture of the world seen straight from above, drawn in software: triangles filled with a
// height buffer (the highest surface shows), flat-shaded by a sun from above, written as a PNG.
#pragma once

#include "platform/core/math.h"
#include "platform/mesh/mesh.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tall {

// Levels run along world -x: the picture puts `startX` at its left edge and `endX` (below it) at
// its right, and the run's right-hand side (+z) at the bottom, from -halfWidth to +halfWidth.
struct TopDownFrame {
  float startX = 0.0f;
  float endX = -100.0f;
  float halfWidth = 10.0f;
  float pixelsPerMetre = 5.0f;
};

class TopDownImage {
 public:
  explicit TopDownImage(const TopDownFrame& frame);

  int width() const { return width_; }
  int height() const { return height_; }

  void fill(Color color);
  // Starts a new layer: what is drawn from now on covers what was drawn before, whatever its height.
  void newLayer();
  // Every triangle of the sub-mesh, carried by `model`, in `color` shaded by its slope; parts higher
  // than `ceiling` (clouds over the run) are left out.
  void drawMesh(const Mesh& mesh, const SubMesh& part, const Matrix4& model, Color color, float ceiling);
  // A rectangle on the ground plane, from (x0, z0) to (x1, z1), blended in at `color`'s alpha.
  void drawRect(float x0, float z0, float x1, float z1, Color color);
  // The pixel at column x, row y (row 0 at the top), RGBA.
  Color pixel(int x, int y) const;

  // False with `error` naming the file when it cannot be written.
  bool writePng(const std::string& path, std::string& error) const;

 private:
  Vector2 toPixel(Vector3 world) const;
  void put(int x, int y, Color color);

  TopDownFrame frame_;
  int width_ = 0, height_ = 0;
  std::vector<Color> colors_;
  std::vector<float> heights_;
};

}  // namespace tall
