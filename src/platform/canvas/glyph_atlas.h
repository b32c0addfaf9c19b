// The UI's one texture: glyphs baked on demand (per glyph and pixel size) beside a block of white
// texels for solid shapes, packed in shelves and grown when full. Private to the canvas module.
#pragma once

#include "platform/canvas/font_face.h"
#include "platform/canvas/ui_draw_list.h"

#include <cstdint>
#include <vector>

namespace tall {

// A glyph in the atlas: its texel rectangle (top-left x, y; empty for a blank glyph) and where the
// bitmap sits against the pen, in pixels at the size it was baked at.
struct BakedGlyph {
  int x = 0, y = 0;
  GlyphBox box;
};

class GlyphAtlas {
 public:
  static constexpr int kInitialSize = 256;
  static constexpr int kMaxSize = 4096;

  GlyphAtlas();

  // Forgets every glyph (a new font): back to the white block alone.
  void reset();
  // The glyph baked at `pixelHeight`, baking it now when it is new. Null when the atlas is at its
  // largest and full (logged once); the text then misses that glyph. The pointer holds until the
  // next call. Baking allocates nothing while the atlas and the glyph table have room.
  const BakedGlyph* glyph(const FontFace& face, int glyph, int pixelHeight);

  const FontAtlas& texture() const { return atlas_; }

 private:
  struct Shelf {
    int y = 0, height = 0, x = 0;
  };
  bool place(int width, int height, int& x, int& y);
  bool grow();
  // Open addressing over one array, at most half full.
  struct Slot {
    bool used = false;
    uint64_t key = 0;
    BakedGlyph glyph;
  };
  size_t slotOf(uint64_t key) const;
  BakedGlyph& insert(uint64_t key, const BakedGlyph& glyph);

  FontAtlas atlas_;
  std::vector<Shelf> shelves_;
  int nextShelfY_ = 0;
  std::vector<Slot> glyphs_;
  size_t glyphCount_ = 0;
  bool reportedFull_ = false;
};

}  // namespace tall
