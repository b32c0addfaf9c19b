#include "platform/canvas/ui_painter.h"

#include "platform/canvas/canvas.h"
#include "platform/canvas/font_face.h"
#include "platform/canvas/glyph_atlas.h"
#include "platform/canvas/text_layout.h"
#include "platform/canvas/ui_shapes.h"

#include <cmath>
#include <vector>

namespace tall {

namespace {

// (x, y) of the alignment point in the rectangle, 0..1 from its bottom-left corner.
Vector2 alignmentPoint(TextAlignment a) {
  switch (a) {
    case TextAlignment::TopLeft: return {0.0f, 1.0f};
    case TextAlignment::Top: return {0.5f, 1.0f};
    case TextAlignment::TopRight: return {1.0f, 1.0f};
    case TextAlignment::Left: return {0.0f, 0.5f};
    case TextAlignment::Center: return {0.5f, 0.5f};
    case TextAlignment::Right: return {1.0f, 0.5f};
    case TextAlignment::BottomLeft: return {0.0f, 0.0f};
    case TextAlignment::Bottom: return {0.5f, 0.0f};
    case TextAlignment::BottomRight: return {1.0f, 0.0f};
  }
  return {0.5f, 0.5f};
}

// Scaled to nothing on some axis (a title at the start of its grow tween): nothing to see.
bool flat(const glm::mat2& axes) { return !(std::abs(glm::determinant(axes)) > 1e-12f); }

Color faded(Color c, float alpha) { return Color(c.x, c.y, c.z, c.w * alpha); }

// One clip rectangle for the whole UI: the last run of indices grows to the end of the list.
void coverAllIndices(UiDrawList& out) {
  const auto total = uint32_t(out.indices.size());
  if (out.commands.empty()) {
    if (total > 0) out.commands.push_back(UiDrawCommand{0, total});
    return;
  }
  UiDrawCommand& last = out.commands.back();
  last.indexCount = total - last.firstIndex;
}

}  // namespace

struct UiPainter::State {
  FontFace face;
  GlyphAtlas atlas;
  TextBlock block;
  ShapeMesh scratch;
  // The outermost canvases' objects in hierarchy order, as the world's hierarchy revision left them:
  // only what lies under a canvas is walked each frame.
  std::vector<const SceneObject*> canvasRoots;
  uint64_t revision = 0;
  bool listed = false;

  void listCanvases(const World& world);
  // `parentFrame` is the rectangle the object sits in (its parent's, or the canvas's).
  void visit(const SceneObject& object, const Canvas* canvas, const RectFrame& parentFrame, Vector2 screen,
             SafeInsets safe, float alpha, UiDrawList& out);
  void drawImage(const Image& image, const RectFrame& f, float alpha, UiDrawList& out);
  void drawText(const Text& text, const RectFrame& f, float canvasScale, float alpha, UiDrawList& out);
  void layout(std::string_view text, float size, float alignX, int pixelHeight, UiDrawList& out);
  void emitGlyphs(Vector2 offset, const RectFrame& f, Color color, UiDrawList& out) const;
};

namespace {

// The outermost canvases under `object`, in hierarchy order, as findAllActive would find them.
void collectCanvases(const SceneObject& object, std::vector<const SceneObject*>& out) {
  if (!object.activeInHierarchy()) return;
  if (object.getComponent<Canvas>()) {
    out.push_back(&object);
    return;
  }
  for (const Transform* child : object.transform().children()) collectCanvases(child->object(), out);
}

}  // namespace

void UiPainter::State::listCanvases(const World& world) {
  canvasRoots.clear();
  for (const Transform* root : world.roots()) collectCanvases(root->object(), canvasRoots);
  revision = world.hierarchyRevision();
  listed = true;
}

void UiPainter::State::visit(const SceneObject& object, const Canvas* canvas, const RectFrame& parentFrame,
                             Vector2 screen, SafeInsets safe, float alpha, UiDrawList& out) {
  if (!object.activeInHierarchy() || object.pendingDestroy()) return;
  // The rectangle this object fills and lays its children out in.
  RectFrame frame = parentFrame;
  if (const auto* own = object.getComponent<Canvas>()) {
    canvas = own;
    frame = canvasRectFrame(*own, screen, safe);
  } else if (const auto* rect = object.getComponent<RectTransform>()) {
    frame = childRectFrame(parentFrame, *rect, screen, safe);
  }
  if (canvas && canvas->enabled()) {
    for (const auto& c : object.components()) {
      if (c->pendingDestroy() || !c->enabled()) continue;
      if (const auto* image = dynamic_cast<const Image*>(c.get())) {
        drawImage(*image, frame, alpha, out);
      } else if (const auto* text = dynamic_cast<const Text*>(c.get())) {
        drawText(*text, frame, canvas->scaleFactor(screen, safe), alpha, out);
      }
    }
  }
  for (const Transform* child : object.transform().children()) {
    visit(child->object(), canvas, frame, screen, safe, alpha, out);
  }
}

void UiPainter::State::drawImage(const Image& image, const RectFrame& f, float alpha, UiDrawList& out) {
  if (flat(f.axes)) return;
  const ShapeMesh& mesh = shapeMesh(image.shape, f.rectSize, image.cornerRadius, scratch);
  const Color colour = faded(image.color, alpha);
  const Vector2 white = atlas.texture().whiteUv;
  const auto base = uint32_t(out.vertices.size());
  for (size_t i = 0; i < mesh.points.size(); ++i) {
    const Vector2 local = f.rectMin + mesh.points[i] * f.rectSize;
    out.vertices.push_back(UiVertex{f.origin + f.axes * local, white, colour * mesh.tints[i]});
  }
  for (uint32_t index : mesh.indices) out.indices.push_back(base + index);
}

void UiPainter::State::drawText(const Text& text, const RectFrame& f, float canvasScale, float alpha,
                                UiDrawList& out) {
  if (!face.loaded() || text.text().empty() || flat(f.axes)) return;
  if (!(text.fontSize > 0.0f) || !std::isfinite(text.fontSize)) return;
  const int pixelHeight = bakePixelHeight(text.fontSize * canvasScale);
  if (pixelHeight <= 0) return;
  const Vector2 align = alignmentPoint(text.alignment);
  layout(text.text(), text.fontSize, align.x, pixelHeight, out);
  // The first baseline, so that the block from its top to its bottom sits at the alignment point.
  const float baseline = f.rectMin.y + align.y * f.rectSize.y + (1.0f - align.y) * block.height() - block.ascent;
  emitGlyphs(Vector2(f.rectMin.x + align.x * f.rectSize.x, baseline), f, faded(text.color, alpha), out);
}

void UiPainter::State::layout(std::string_view text, float size, float alignX, int pixelHeight, UiDrawList& out) {
  const int oldW = atlas.texture().width, oldH = atlas.texture().height;
  layoutText(text, size, alignX, face, atlas, pixelHeight, block);
  const FontAtlas& now = atlas.texture();
  if (now.width != oldW || now.height != oldH) {
    // The atlas grew: the old texels stayed where they were, so the uvs already written shrink.
    const Vector2 k(float(oldW) / float(now.width), float(oldH) / float(now.height));
    for (UiVertex& v : out.vertices) v.uv *= k;
  }
}

void UiPainter::State::emitGlyphs(Vector2 offset, const RectFrame& f, Color color, UiDrawList& out) const {
  const FontAtlas& t = atlas.texture();
  const Vector2 perTexel(1.0f / float(t.width), 1.0f / float(t.height));
  for (const GlyphQuad& q : block.quads) {
    const auto base = uint32_t(out.vertices.size());
    const Vector2 lo = q.texelMin * perTexel, hi = q.texelMax * perTexel;
    // Atlas rows run from the top, so the quad's top edge takes the glyph's first row.
    const Vector2 corners[4] = {q.min, {q.max.x, q.min.y}, q.max, {q.min.x, q.max.y}};
    const Vector2 uvs[4] = {{lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}, {lo.x, lo.y}};
    for (int i = 0; i < 4; ++i) out.vertices.push_back(UiVertex{f.origin + f.axes * (corners[i] + offset), uvs[i], color});
    out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

UiPainter::UiPainter() : state_(std::make_unique<State>()) {}
UiPainter::~UiPainter() = default;

bool UiPainter::loadFont(const std::string& ttfPath, std::string& error) {
  state_->atlas.reset();
  return state_->face.load(ttfPath, error);
}

bool UiPainter::hasFont() const { return state_->face.loaded(); }

void UiPainter::paint(const World& world, Vector2 screenSize, SafeInsets safe, UiDrawList& out, float alpha) {
  out.vertices.clear();
  out.indices.clear();
  out.commands.clear();
  out.atlas = &state_->atlas.texture();
  if (!state_->listed || state_->revision != world.hierarchyRevision()) state_->listCanvases(world);
  for (const SceneObject* root : state_->canvasRoots) {
    state_->visit(*root, nullptr, RectFrame{}, screenSize, safe, clamp01(alpha), out);
  }
  coverAllIndices(out);
}

void UiPainter::addText(UiDrawList& out, const std::string& text, Vector2 position, float pixelSize, Color color) {
  out.atlas = &state_->atlas.texture();
  const int pixelHeight = bakePixelHeight(pixelSize);
  if (!state_->face.loaded() || text.empty() || pixelHeight <= 0) return;
  state_->layout(text, pixelSize, 0.0f, pixelHeight, out);
  RectFrame screen;  // pixels as they are
  state_->emitGlyphs(position, screen, color, out);
  coverAllIndices(out);
}

void UiPainter::addRect(UiDrawList& out, Vector2 min, Vector2 max, Color color) {
  out.atlas = &state_->atlas.texture();
  const Vector2 uv = state_->atlas.texture().whiteUv;
  const auto first = uint32_t(out.vertices.size());
  for (Vector2 corner : {min, Vector2(max.x, min.y), max, Vector2(min.x, max.y)}) out.vertices.push_back({corner, uv, color});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) out.indices.push_back(first + i);
  coverAllIndices(out);
}

const FontAtlas& UiPainter::atlas() const { return state_->atlas.texture(); }

}  // namespace tall
