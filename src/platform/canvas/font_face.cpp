#include "platform/canvas/font_face.h"

#include "platform/json/json.h"

#include <cstdlib>
#include <string>

namespace tall::font_detail {

// The rasteriser's working memory for one glyph, kept by the face, so that baking a glyph takes
// nothing from the heap; a glyph that needs more than it holds gets the rest from malloc.
struct RasterArena {
  std::vector<unsigned char> bytes;
  size_t used = 0;
};

void* arenaAllocate(size_t n, void* user) {
  if (auto* a = static_cast<RasterArena*>(user)) {
    const size_t at = (a->used + 15) & ~size_t(15);
    if (at + n <= a->bytes.size()) {
      a->used = at + n;
      return a->bytes.data() + at;
    }
  }
  return std::malloc(n);
}

void arenaFree(void* p, void* user) {
  if (auto* a = static_cast<RasterArena*>(user)) {
    const auto* byte = static_cast<const unsigned char*>(p);
    if (byte >= a->bytes.data() && byte < a->bytes.data() + a->bytes.size()) return;
  }
  std::free(p);
}

}  // namespace tall::font_detail

#define STBTT_malloc(x, u) tall::font_detail::arenaAllocate(x, u)
#define STBTT_free(x, u) tall::font_detail::arenaFree(x, u)
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace tall {

namespace {

// Room for the outline and edges of any glyph of a UI font at the sizes the atlas bakes.
constexpr size_t kRasterArenaBytes = 256 * 1024;

uint32_t readU32(const std::vector<uint8_t>& d, size_t at) {
  return (uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16) | (uint32_t(d[at + 2]) << 8) | uint32_t(d[at + 3]);
}
uint16_t readU16(const std::vector<uint8_t>& d, size_t at) { return uint16_t((d[at] << 8) | d[at + 1]); }

// The rasteriser trusts the file's table directory and reads wherever it points, so a truncated or
// damaged file is refused here, before it gets that far. Empty when the directory is sound.
std::string checkTableDirectory(const std::vector<uint8_t>& d, size_t fontStart) {
  if (fontStart + 12 > d.size()) return "the table directory is cut short";
  const size_t tables = readU16(d, fontStart + 4);
  if (tables == 0) return "it has no tables";
  if (fontStart + 12 + 16 * tables > d.size()) return "the table directory is cut short";
  for (size_t i = 0; i < tables; ++i) {
    const size_t record = fontStart + 12 + 16 * i;
    const uint64_t offset = readU32(d, record + 8);
    const uint64_t length = readU32(d, record + 12);
    if (offset + length > d.size()) {
      const std::string tag(reinterpret_cast<const char*>(&d[record]), 4);
      return "table '" + tag + "' runs past the end of the file (the file is truncated?)";
    }
  }
  return {};
}

}  // namespace

FontFace::FontFace() : arena_(std::make_unique<font_detail::RasterArena>()) {}
FontFace::~FontFace() = default;

bool FontFace::load(const std::string& path, std::string& error) {
  info_.reset();
  data_.clear();
  std::string bytes;
  FileReadFailure failure;
  std::string readError;
  if (!readTextFile(path, bytes, readError, &failure)) {
    error = path + (failure.opened ? ": cannot read the font file: " : ": cannot open the font file: ") + failure.osReason;
    return false;
  }
  std::vector<uint8_t> data(bytes.begin(), bytes.end());
  const auto refuse = [&](const std::string& why) {
    error = path + ": not a usable TrueType font: " + why;
    return false;
  };
  // Long enough for the collection header that the offset lookup reads.
  if (data.size() < 16) return refuse("the file is too short");
  const int fontStart = stbtt_GetFontOffsetForIndex(data.data(), 0);
  if (fontStart < 0) return refuse("unknown file signature");
  if (const std::string fault = checkTableDirectory(data, size_t(fontStart)); !fault.empty()) return refuse(fault);

  data_ = std::move(data);
  auto info = std::make_unique<stbtt_fontinfo>();
  int ascent = 0, descent = 0, lineGap = 0;
  if (!stbtt_InitFont(info.get(), data_.data(), fontStart)) {
    data_.clear();
    return refuse("a required table is missing");
  }
  stbtt_GetFontVMetrics(info.get(), &ascent, &descent, &lineGap);
  if (ascent - descent <= 0) {
    data_.clear();
    return refuse("its ascent and descent leave no height");
  }
  arena_->bytes.assign(kRasterArenaBytes, 0);
  info->userdata = arena_.get();
  info_ = std::move(info);
  emScale_ = 1.0f / float(ascent - descent);
  ascent_ = float(ascent) * emScale_;
  descent_ = float(descent) * emScale_;
  lineGap_ = float(lineGap) * emScale_;
  return true;
}

int FontFace::glyphIndex(uint32_t codepoint) const {
  return info_ ? stbtt_FindGlyphIndex(info_.get(), int(codepoint)) : 0;
}

float FontFace::advance(int glyph) const {
  if (!info_) return 0.0f;
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(info_.get(), glyph, &advance, &bearing);
  return float(advance) * emScale_;
}

float FontFace::kerning(int left, int right) const {
  return info_ ? float(stbtt_GetGlyphKernAdvance(info_.get(), left, right)) * emScale_ : 0.0f;
}

GlyphBox FontFace::bitmapBox(int glyph, int pixelHeight) const {
  GlyphBox box;
  if (!info_ || stbtt_IsGlyphEmpty(info_.get(), glyph)) return box;
  const float scale = stbtt_ScaleForPixelHeight(info_.get(), float(pixelHeight));
  stbtt_GetGlyphBitmapBox(info_.get(), glyph, scale, scale, &box.x0, &box.y0, &box.x1, &box.y1);
  return box;
}

void FontFace::rasterise(int glyph, int pixelHeight, uint8_t* out, int width, int height, int stride) const {
  if (!info_ || width <= 0 || height <= 0) return;
  const float scale = stbtt_ScaleForPixelHeight(info_.get(), float(pixelHeight));
  arena_->used = 0;
  stbtt_MakeGlyphBitmap(info_.get(), out, width, height, stride, scale, scale, glyph);
}

}  // namespace tall
