// One TrueType font read into memory, answering the metrics and glyph bitmaps that the text
// layout and the glyph atlas need. Private to the canvas module.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct stbtt_fontinfo;

namespace tall::font_detail {
struct RasterArena;
}

namespace tall {

// Where a glyph's coverage bitmap sits, in pixels from the pen on the baseline, y down (the
// font rasteriser's own frame); an empty box for blank glyphs such as the space.
struct GlyphBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
};

// Lengths below are "em heights": multiply by the pixel height (ascent to descent) to get pixels.
class FontFace {
 public:
  FontFace();
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // False with `error` naming the file when it cannot be read or is not a usable font; the face
  // is then empty.
  bool load(const std::string& path, std::string& error);
  bool loaded() const { return info_ != nullptr; }

  // Glyph 0 (the font's "missing" box) for a codepoint the font lacks.
  int glyphIndex(uint32_t codepoint) const;
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }  // negative: below the baseline
  float lineGap() const { return lineGap_; }
  float advance(int glyph) const;
  float kerning(int left, int right) const;

  GlyphBox bitmapBox(int glyph, int pixelHeight) const;
  // Renders the glyph's coverage into `out` (the box's size, rows `stride` bytes apart).
  void rasterise(int glyph, int pixelHeight, uint8_t* out, int width, int height, int stride) const;

 private:
  std::vector<uint8_t> data_;
  std::unique_ptr<stbtt_fontinfo> info_;
  std::unique_ptr<font_detail::RasterArena> arena_;
  float emScale_ = 0.0f;  // em heights per font unit
  float ascent_ = 0.0f, descent_ = 0.0f, lineGap_ = 0.0f;
};

}  // namespace tall
