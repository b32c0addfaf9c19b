/*
 * Turns UTF-8 text into glyph quads and picks the pixel height to bake glyphs at. layoutText
 * decodes codepoints, takes metrics from the face and bitmaps from the atlas, and advances a pen;
 * each finished line is then shifted by its width. It divides by pixelHeight, so that must be
 * above zero.
 */
#include "platform/canvas/text_layout.h"

#include <algorithm>
#include <cmath>

namespace tall {

namespace {

constexpr int kMinBakePixels = 6;
constexpr int kMaxBakePixels = 256;
constexpr uint32_t kReplacement = 0xFFFD;

// The next codepoint of `s` from `i` (advanced past it); malformed bytes give U+FFFD one byte at a
// time, so that a broken string still shows where it broke.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i++);
  if (lead < 0x80) return lead;
  int extra = 0;
  uint32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return kReplacement;
  }
  if (i + size_t(extra) > s.size()) return kReplacement;
  for (int k = 0; k < extra; ++k) {
    if ((byte(i + size_t(k)) & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (byte(i + size_t(k)) & 0x3F);
  }
  // Only a complete sequence moves past its continuation bytes: E2 82 AC gives 0x20AC and advances
  // three in all.
  i += size_t(extra);
  return cp > 0x10FFFF ? kReplacement : cp;
}

}  // namespace

void layoutText(std::string_view text, float size, float alignX, const FontFace& face, GlyphAtlas& atlas,
                int pixelHeight, TextBlock& out) {
  out.quads.clear();
  out.lines = 0;
  out.ascent = face.ascent() * size;
  out.descent = face.descent() * size;
  out.lineHeight = (face.ascent() - face.descent() + face.lineGap()) * size;
  const float unitsPerTexel = size / float(pixelHeight);

  size_t lineStart = 0;
  float penX = 0.0f;
  float baseline = 0.0f;
  int previous = -1;
  const auto endLine = [&] {
    for (size_t q = lineStart; q < out.quads.size(); ++q) {
      out.quads[q].min.x -= alignX * penX;
      out.quads[q].max.x -= alignX * penX;
    }
    lineStart = out.quads.size();
    penX = 0.0f;
    previous = -1;
    baseline -= out.lineHeight;
    ++out.lines;
  };

  for (size_t i = 0; i < text.size();) {
    const uint32_t cp = nextCodepoint(text, i);
    if (cp == '\n') {
      endLine();
      continue;
    }
    if (cp < 32 || cp == 127) continue;  // control characters take no room
    const int glyph = face.glyphIndex(cp);
    if (previous >= 0) penX += face.kerning(previous, glyph) * size;
    previous = glyph;
    // A blank or unbaked glyph adds no quad, but the pen still advances below.
    if (const BakedGlyph* baked = atlas.glyph(face, glyph, pixelHeight); baked && baked->box.width() > 0) {
      const GlyphBox& b = baked->box;
      GlyphQuad q;
      // Box y runs down and layout y up, so y1 gives the bottom edge.
      q.min = Vector2(penX + float(b.x0) * unitsPerTexel, baseline - float(b.y1) * unitsPerTexel);
      q.max = Vector2(penX + float(b.x1) * unitsPerTexel, baseline - float(b.y0) * unitsPerTexel);
      // Kept in texels because a later glyph may grow the atlas, which changes uvs but not texel
      // positions.
      q.texelMin = Vector2(float(baked->x), float(baked->y));
      q.texelMax = q.texelMin + Vector2(float(b.width()), float(b.height()));
      out.quads.push_back(q);
    }
    penX += face.advance(glyph) * size;
  }
  // Closes the last line, so empty text counts as one line.
  endLine();
}

int bakePixelHeight(float pixels) {
  if (!(pixels > 0.0f) || !std::isfinite(pixels)) return 0;
  const int p = std::clamp(int(std::lround(std::min(pixels, 1e6f))), kMinBakePixels, kMaxBakePixels);
  int step = 1;
  while (p >= 32 * step) step *= 2;
  // Coarser steps at larger sizes limit how many sizes fill the atlas: 45 has step 2 and gives 46,
  // 101 has step 4 and gives 100.
  return (p + step / 2) / step * step;
}

}  // namespace tall
