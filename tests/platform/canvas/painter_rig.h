// A world with one canvas (no engine: the painter reads the world as it stands), helpers that lay
// images and labels out in it, and a small CPU rasteriser over the painted triangles, so that a
// test can ask what a player would see at a point of the screen.
#pragma once

#include "platform/canvas/canvas.h"
#include "platform/canvas/ui_painter.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tall::testing {

inline const std::string kBoldFont = TALL_SOURCE_DIR "/assets/fonts/DejaVuSans-Bold.ttf";
// The canvas's reference resolution doubled: two pixels per canvas unit.
inline constexpr Vector2 kPhone{1080.0f, 1920.0f};
// DejaVu Sans Bold: the capital H stands 1493 of the 2384 font units from descent to ascent.
inline constexpr float kCapHeight = 1493.0f / 2384.0f;

struct Bounds {
  Vector2 min{1e30f}, max{-1e30f};
  void add(Vector2 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  bool empty() const { return min.x > max.x; }
  Vector2 size() const { return max - min; }
  Vector2 center() const { return (min + max) * 0.5f; }
};

using Triangle = std::array<UiVertex, 3>;

inline float signedArea(const Triangle& t) {
  const Vector2 a = t[1].position - t[0].position, b = t[2].position - t[0].position;
  return 0.5f * (a.x * b.y - a.y * b.x);
}

inline bool sameColour(Color a, Color b) { return glm::all(glm::lessThan(glm::abs(a - b), Color(1e-5f))); }

// Whether a vertex samples the atlas's white texel (a shape) rather than a glyph.
inline bool isShapeVertex(const UiDrawList& list, const UiVertex& v) {
  return list.atlas && glm::all(glm::lessThan(glm::abs(v.uv - list.atlas->whiteUv), Vector2(1e-7f)));
}

// The painted triangles in drawing order; with `colour`, only those whose corners all have it.
inline std::vector<Triangle> trianglesOf(const UiDrawList& list, std::optional<Color> colour = std::nullopt) {
  std::vector<Triangle> out;
  for (size_t i = 0; i + 2 < list.indices.size(); i += 3) {
    Triangle t{list.vertices[list.indices[i]], list.vertices[list.indices[i + 1]], list.vertices[list.indices[i + 2]]};
    if (colour && !(sameColour(t[0].color, *colour) && sameColour(t[1].color, *colour) && sameColour(t[2].color, *colour))) {
      continue;
    }
    out.push_back(t);
  }
  return out;
}

inline std::vector<Triangle> glyphTriangles(const UiDrawList& list) {
  std::vector<Triangle> out;
  for (const Triangle& t : trianglesOf(list)) {
    if (!isShapeVertex(list, t[0])) out.push_back(t);
  }
  return out;
}

inline bool insideTriangle(const Triangle& t, Vector2 p) {
  const auto side = [](Vector2 a, Vector2 b, Vector2 q) { return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x); };
  const float d0 = side(t[0].position, t[1].position, p), d1 = side(t[1].position, t[2].position, p),
              d2 = side(t[2].position, t[0].position, p);
  return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}

inline bool covers(const std::vector<Triangle>& tris, Vector2 p) {
  for (const Triangle& t : tris) {
    if (insideTriangle(t, p)) return true;
  }
  return false;
}

// The colour a player sees at `p`: that of the last triangle drawn over it.
inline std::optional<Color> colourAt(const std::vector<Triangle>& tris, Vector2 p) {
  std::optional<Color> seen;
  for (const Triangle& t : tris) {
    if (insideTriangle(t, p)) seen = t[0].color;
  }
  return seen;
}

inline Bounds boundsOf(const std::vector<Triangle>& tris) {
  Bounds b;
  for (const Triangle& t : tris) {
    for (const UiVertex& v : t) b.add(v.position);
  }
  return b;
}

// The glyph quads of a list (four vertices each, in the order laid out), as screen rectangles.
inline std::vector<Bounds> glyphBoxes(const UiDrawList& list, std::optional<Color> colour = std::nullopt) {
  std::vector<Bounds> out;
  for (size_t i = 0; i + 3 < list.vertices.size();) {
    if (isShapeVertex(list, list.vertices[i]) || (colour && !sameColour(list.vertices[i].color, *colour))) {
      ++i;
      continue;
    }
    Bounds b;
    for (size_t k = 0; k < 4; ++k) b.add(list.vertices[i + k].position);
    out.push_back(b);
    i += 4;
  }
  return out;
}

// Index of the first triangle with this colour, or -1.
inline int firstTriangleWith(const UiDrawList& list, Color colour) {
  const auto tris = trianglesOf(list);
  for (size_t i = 0; i < tris.size(); ++i) {
    if (sameColour(tris[i][0].color, colour)) return int(i);
  }
  return -1;
}

// Indices in range and the commands covering the index list once, in order.
inline void expectWellFormed(const UiDrawList& list) {
  ASSERT_NE(list.atlas, nullptr);
  EXPECT_EQ(list.indices.size() % 3, 0u);
  for (uint32_t i : list.indices) ASSERT_LT(i, list.vertices.size());
  uint32_t next = 0;
  for (const UiDrawCommand& c : list.commands) {
    EXPECT_EQ(c.firstIndex, next);
    next += c.indexCount;
  }
  EXPECT_EQ(next, list.indices.size());
}

class PainterRig : public ::testing::Test {
 protected:
  PainterRig() {
    canvasObject_ = &world_.spawnObject("Canvas");
    canvas_ = &canvasObject_->addComponent<Canvas>();
  }

  // A rectangle pinned by its bottom-left corner to its parent's bottom-left, in canvas units.
  SceneObject& addRect(const std::string& name, Vector2 min, Vector2 size, SceneObject* parent = nullptr) {
    SceneObject& o = world_.spawnObject(name, &(parent ? parent : canvasObject_)->transform());
    auto& r = o.addComponent<RectTransform>();
    r.anchorMin = r.anchorMax = Vector2(0.0f);
    r.pivot = Vector2(0.0f);
    r.sizeDelta = size;
    r.anchoredPosition = min;
    return o;
  }
  Image& addImage(const std::string& name, Vector2 min, Vector2 size, Color colour,
                  ImageShape shape = ImageShape::Rect, SceneObject* parent = nullptr) {
    auto& image = addRect(name, min, size, parent).addComponent<Image>();
    image.color = colour;
    image.shape = shape;
    return image;
  }
  Text& addLabel(const std::string& name, Vector2 min, Vector2 size, const std::string& text, float fontSize,
                 TextAlignment alignment = TextAlignment::Center, Color colour = Color(1.0f),
                 SceneObject* parent = nullptr) {
    auto& label = addRect(name, min, size, parent).addComponent<Text>();
    label.setText(text);
    label.fontSize = fontSize;
    label.alignment = alignment;
    label.color = colour;
    return label;
  }
  static RectTransform& rectOf(Component& c) { return *c.object().getComponent<RectTransform>(); }

  void loadFont() {
    std::string error;
    ASSERT_TRUE(painter_.loadFont(kBoldFont, error)) << error;
  }
  void paint(Vector2 screen = kPhone, float alpha = 1.0f) {
    painter_.paint(world_, screen, list_, alpha);
    expectWellFormed(list_);
  }

  World world_;
  UiPainter painter_;
  UiDrawList list_;
  SceneObject* canvasObject_ = nullptr;
  Canvas* canvas_ = nullptr;
};

}  // namespace tall::testing
