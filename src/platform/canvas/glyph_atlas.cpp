#include "platform/canvas/glyph_atlas.h"

#include "platform/log/log.h"

#include <algorithm>
#include <cstring>

namespace tall {

namespace {
// A blank texel around every glyph, so that filtering at a quad's edge never picks up a neighbour.
constexpr int kPadding = 1;
// The white block: 3x3 texels, sampled at its middle texel so that filtering sees white all round.
constexpr int kWhiteBlock = 3;

uint64_t glyphKey(int glyph, int pixelHeight) { return (uint64_t(uint32_t(pixelHeight)) << 32) | uint32_t(glyph); }
// Room for the glyphs of a few sizes of a UI's labels before the table grows.
constexpr size_t kInitialGlyphSlots = 2048;
}  // namespace

GlyphAtlas::GlyphAtlas() { reset(); }

void GlyphAtlas::reset() {
  const uint64_t revision = atlas_.revision;
  atlas_ = FontAtlas{};
  atlas_.width = atlas_.height = kInitialSize;
  atlas_.pixels.assign(size_t(kInitialSize) * kInitialSize, 0);
  for (int y = 0; y < kWhiteBlock; ++y) std::fill_n(&atlas_.pixels[size_t(y) * kInitialSize], kWhiteBlock, uint8_t(255));
  atlas_.whiteUv = Vector2(1.5f / float(kInitialSize));
  atlas_.revision = revision + 1;
  shelves_.clear();
  shelves_.push_back(Shelf{0, kWhiteBlock + kPadding, kWhiteBlock + kPadding});
  nextShelfY_ = kWhiteBlock + kPadding;
  glyphs_.assign(kInitialGlyphSlots, Slot{});
  glyphCount_ = 0;
  reportedFull_ = false;
}

const BakedGlyph* GlyphAtlas::glyph(const FontFace& face, int glyph, int pixelHeight) {
  const uint64_t key = glyphKey(glyph, pixelHeight);
  for (size_t i = slotOf(key); glyphs_[i].used; i = (i + 1) & (glyphs_.size() - 1)) {
    if (glyphs_[i].key == key) return &glyphs_[i].glyph;
  }

  BakedGlyph baked;
  baked.box = face.bitmapBox(glyph, pixelHeight);
  const int w = baked.box.width(), h = baked.box.height();
  if (w > 0 && h > 0) {
    int x = 0, y = 0;
    if (!place(w + kPadding, h + kPadding, x, y)) {
      if (!reportedFull_) logError("UI font atlas: full at its largest size; some glyphs are not drawn");
      reportedFull_ = true;
      return nullptr;
    }
    baked.x = x;
    baked.y = y;
    face.rasterise(glyph, pixelHeight, &atlas_.pixels[size_t(y) * size_t(atlas_.width) + size_t(x)], w, h, atlas_.width);
    ++atlas_.revision;
  }
  return &insert(key, baked);
}

size_t GlyphAtlas::slotOf(uint64_t key) const { return size_t(key * 0x9e3779b97f4a7c15ull >> 20) & (glyphs_.size() - 1); }

BakedGlyph& GlyphAtlas::insert(uint64_t key, const BakedGlyph& glyph) {
  if (2 * (glyphCount_ + 1) > glyphs_.size()) {  // at most half full
    std::vector<Slot> old = std::move(glyphs_);
    glyphs_.assign(old.size() * 2, Slot{});
    glyphCount_ = 0;
    for (const Slot& s : old) {
      if (s.used) insert(s.key, s.glyph);
    }
  }
  size_t i = slotOf(key);
  while (glyphs_[i].used) i = (i + 1) & (glyphs_.size() - 1);
  glyphs_[i] = Slot{true, key, glyph};
  ++glyphCount_;
  return glyphs_[i].glyph;
}

// Shelves: rows of glyphs of about the same height, left to right; a new shelf opens below the
// last one. Each placement keeps its padding on the right and below.
bool GlyphAtlas::place(int width, int height, int& x, int& y) {
  for (;;) {
    for (Shelf& s : shelves_) {
      // A much taller shelf would waste its height on a short glyph.
      if (height <= s.height && height * 2 >= s.height && s.x + width <= atlas_.width) {
        x = s.x;
        y = s.y;
        s.x += width;
        return true;
      }
    }
    if (width <= atlas_.width && nextShelfY_ + height <= atlas_.height) {
      shelves_.push_back(Shelf{nextShelfY_, height, width});
      x = 0;
      y = nextShelfY_;
      nextShelfY_ += height;
      return true;
    }
    if (!grow()) return false;
  }
}

// Doubles the shorter side; the old texels keep their places, so a glyph's texel rectangle
// stays valid (its normalised uv does not: the painter rescales those).
bool GlyphAtlas::grow() {
  const int oldW = atlas_.width, oldH = atlas_.height;
  const int newW = oldW < oldH ? oldW * 2 : oldW;
  const int newH = oldW < oldH ? oldH : oldH * 2;
  if (newW > kMaxSize || newH > kMaxSize) return false;
  std::vector<uint8_t> pixels(size_t(newW) * size_t(newH), 0);
  for (int row = 0; row < oldH; ++row) {
    std::memcpy(&pixels[size_t(row) * size_t(newW)], &atlas_.pixels[size_t(row) * size_t(oldW)], size_t(oldW));
  }
  atlas_.pixels = std::move(pixels);
  atlas_.width = newW;
  atlas_.height = newH;
  atlas_.whiteUv = Vector2(1.5f / float(newW), 1.5f / float(newH));
  ++atlas_.revision;
  return true;
}

}  // namespace tall
