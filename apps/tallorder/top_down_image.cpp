/*
 * Rasterises triangles and ground rectangles into a colour buffer and encodes it as a PNG. Meshes
 * pass through toPixel, a height test at each pixel and then put; rectangles use toPixel and put
 * alone, neither reading nor changing the heights. Colours and heights share one row-major layout,
 * y * width_ + x, and must stay the same size. The order of calls shows in the picture: fill
 * resets both buffers, newLayer only the heights, and a later drawing blends over an earlier one.
 */
#include "top_down_image.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

// Static: the window module compiles its own copy of the writer.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace tall {

namespace {

// Below every finite height, so the first surface to reach a pixel passes the height test even
// when it lies under y = 0.
constexpr float kNothing = -std::numeric_limits<float>::infinity();
// Larger pictures are a mistake in the scale or the level, not a wish.
constexpr int kMaxSide = 16384;

// Rounding up gives a partial pixel at the edge a place, and the minimum of 1 keeps the buffers
// from being empty.
int clampSide(float pixels) { return std::clamp(static_cast<int>(std::ceil(pixels)), 1, kMaxSide); }

}  // namespace

// The initialisers rely on the order of the members: the sides come from the frame, the colours
// from the sides, the heights from the colours. The default frame, 100 m by 20 m at 5 pixels per
// metre, gives 500 by 100 pixels.
TopDownImage::TopDownImage(const TopDownFrame& frame)
    : frame_(frame),
      width_(clampSide((frame.startX - frame.endX) * frame.pixelsPerMetre)),
      height_(clampSide(2.0f * frame.halfWidth * frame.pixelsPerMetre)),
      colors_(static_cast<size_t>(width_) * static_cast<size_t>(height_), Color(0.0f, 0.0f, 0.0f, 1.0f)),
      heights_(colors_.size(), kNothing) {}

void TopDownImage::fill(Color color) {
  std::fill(colors_.begin(), colors_.end(), color);
  std::fill(heights_.begin(), heights_.end(), kNothing);
}

void TopDownImage::newLayer() { std::fill(heights_.begin(), heights_.end(), kNothing); }

// World y is dropped. With the default frame, x = -20 and z = 0 land on (100, 50): 20 m from the
// left edge and halfway down.
Vector2 TopDownImage::toPixel(Vector3 world) const {
  return {(frame_.startX - world.x) * frame_.pixelsPerMetre, (world.z + frame_.halfWidth) * frame_.pixelsPerMetre};
}

// Pixels outside the picture are ignored. The colour is mixed in by its alpha, but the stored
// alpha stays 1, so the picture remains opaque.
void TopDownImage::put(int x, int y, Color color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Color& c = colors_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  c = Color(glm::mix(Vector3(c), Vector3(color), color.w), 1.0f);
}

// Unlike put, this does not check its arguments: x and y must lie inside the picture.
Color TopDownImage::pixel(int x, int y) const {
  return colors_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

// Algorithm: for each triangle carried into the world, take its corners' pixels; shade it once by
// how squarely its face looks up towards a sun a little off the vertical; fill every pixel whose
// centre lies inside (edge functions over the bounding box) where the height interpolated there is
// at least the height already drawn.
void TopDownImage::drawMesh(const Mesh& mesh, const SubMesh& part, const Matrix4& model, Color color, float ceiling) {
  const Vector3 sun = glm::normalize(Vector3(0.35f, 1.0f, 0.45f));
  // The range is cut to the indices the mesh really has, and the loop's i + 2 < end drops an
  // incomplete triangle at the tail.
  const size_t end = std::min<size_t>(mesh.indices.size(), size_t{part.indexStart} + part.indexCount);
  for (size_t i = part.indexStart; i + 2 < end; i += 3) {
    Vector3 w[3];
    bool bad = false;
    for (int k = 0; k < 3; ++k) {
      const uint32_t index = mesh.indices[i + static_cast<size_t>(k)];
      if (index >= mesh.positions.size()) {
        bad = true;
        break;
      }
      w[k] = Vector3(model * Vector4(mesh.positions[index], 1.0f));
    }
    // A triangle goes only when all three corners are above the ceiling; one that crosses it is
    // drawn whole.
    if (bad || (w[0].y > ceiling && w[1].y > ceiling && w[2].y > ceiling)) continue;
    const Vector3 normal = glm::cross(w[1] - w[0], w[2] - w[0]);
    const float length = glm::length(normal);
    if (length < 1e-9f) continue;
    // The absolute value makes the winding irrelevant, so a face is lit alike from either side.
    // Light runs from 0.55 to 1; a level face gets about 0.94.
    const float light = 0.55f + 0.45f * std::fabs(glm::dot(normal / length, sun));
    const Color shaded(Vector3(color) * light, color.w);
    Vector2 p[3];
    for (int k = 0; k < 3; ++k) p[k] = toPixel(w[k]);
    // Twice the signed area in pixels. A vertical wall projects to a line and is skipped here,
    // which also keeps the divisions below away from zero.
    const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
    if (std::fabs(area) < 1e-6f) continue;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const Vector2 c(x + 0.5f, y + 0.5f);
        // The weights of the three corners at the pixel's centre. Dividing by the signed area
        // makes them positive inside for both windings; one negative weight puts the centre
        // outside.
        const float b0 = ((p[1].x - c.x) * (p[2].y - c.y) - (p[1].y - c.y) * (p[2].x - c.x)) / area;
        const float b1 = ((p[2].x - c.x) * (p[0].y - c.y) - (p[2].y - c.y) * (p[0].x - c.x)) / area;
        const float b2 = 1.0f - b0 - b1;
        if (b0 < 0.0f || b1 < 0.0f || b2 < 0.0f) continue;
        const float h = b0 * w[0].y + b1 * w[1].y + b2 * w[2].y;
        float& top = heights_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
        // Equal heights pass, so of two surfaces in the same plane the later one is drawn over the
        // earlier.
        if (h < top) continue;
        top = h;
        put(x, y, shaded);
      }
    }
  }
}

void TopDownImage::drawRect(float x0, float z0, float x1, float z1, Color color) {
  const Vector2 a = toPixel({x0, 0.0f, z0}), b = toPixel({x1, 0.0f, z1});
  const int px0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x))));
  // The end is exclusive: a rectangle from pixel 2.5 to 10.0 fills columns 2 to 9, and a neighbour
  // starting at 10.0 begins at column 10, so a translucent colour is not blended twice along a
  // shared whole-pixel edge.
  const int px1 = std::min(width_ - 1, static_cast<int>(std::ceil(std::max(a.x, b.x))) - 1);
  const int py0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y))));
  const int py1 = std::min(height_ - 1, static_cast<int>(std::ceil(std::max(a.y, b.y))) - 1);
  for (int y = py0; y <= py1; ++y) {
    for (int x = px0; x <= px1; ++x) put(x, y, color);
  }
}

bool TopDownImage::writePng(const std::string& path, std::string& error) const {
  std::vector<uint8_t> rgba(colors_.size() * 4);
  for (size_t i = 0; i < colors_.size(); ++i) {
    for (int k = 0; k < 4; ++k) {
      // Clamping comes before scaling so that an overbright colour stops at 255 instead of
      // wrapping in the byte.
      rgba[i * 4 + static_cast<size_t>(k)] = static_cast<uint8_t>(std::lround(std::clamp(colors_[i][k], 0.0f, 1.0f) * 255.0f));
    }
  }
  // Cleared so that an older failure is not given as the reason; if errno is still 0 after a
  // failed write, the message names only the path.
  errno = 0;
  if (!stbi_write_png(path.c_str(), width_, height_, 4, rgba.data(), width_ * 4)) {
    const int e = errno;
    error = "cannot write '" + path + "'" + (e ? std::string(": ") + std::strerror(e) : std::string());
    return false;
  }
  return true;
}

}  // namespace tall
