// Lines of text turned into glyph quads with the font and the glyph atlas: kerning, line breaks
// on '\n', each line placed by the horizontal alignment. Private to the canvas module.
#pragma once

#include "platform/canvas/font_face.h"
#include "platform/canvas/glyph_atlas.h"
#include "platform/core/math.h"

#include <string_view>
#include <vector>

namespace tall {

// One glyph: its rectangle in layout units (y up) and its texels in the atlas (top-left,
// bottom-right; rows from the top).
struct GlyphQuad {
  Vector2 min{0.0f}, max{0.0f};
  Vector2 texelMin{0.0f}, texelMax{0.0f};
};

struct TextBlock {
  std::vector<GlyphQuad> quads;
  int lines = 0;
  float ascent = 0.0f;   // above the first baseline
  float descent = 0.0f;  // below the last baseline (negative)
  float lineHeight = 0.0f;
  // From the top of the first line to the bottom of the last.
  float height() const { return ascent - descent + float(lines - 1) * lineHeight; }
};

// Lays `text` (UTF-8) out `size` units high from ascent to descent. The pen starts on the first
// baseline at x = 0, each further line one line height lower, and each line is shifted left by
// `alignX` (0 left, 0.5 centred, 1 right) times its own width. The glyphs come from `atlas`, baked
// at `pixelHeight` pixels and stretched to `size`.
void layoutText(std::string_view text, float size, float alignX, const FontFace& face, GlyphAtlas& atlas,
                int pixelHeight, TextBlock& out);

// The pixel height to bake glyphs at for text `pixels` high: close sizes share one bake (steps
// of at most 1/16 of the size), within a range that keeps the atlas small. 0 for no size.
int bakePixelHeight(float pixels);

}  // namespace tall
