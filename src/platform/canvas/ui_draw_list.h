// What the screen-space UI looks like this frame, as plain triangles: every active canvas's images
// and text labels in drawing order, ready for any backend (the GPU one, or a test reading pixels).
#pragma once

#include "platform/core/math.h"
#include "platform/core/world.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tall {

// Screen pixels, origin bottom-left, y up (the same frame as RectTransform::screenRect and the
// pointer). `uv` addresses the font atlas for glyphs; shapes use the atlas's white texel
// (FontAtlas::whiteUv), so one texture and one shader serve everything.
struct UiVertex {
  Vector2 position{0.0f};
  Vector2 uv{0.0f};
  Color color{1.0f};
};

// One alpha-coverage texture (a byte per texel, row 0 at the top) holding the glyphs that the
// labels use and one fully covered texel for solid shapes. `revision` changes whenever the
// pixels change, so a backend re-uploads only then.
struct FontAtlas {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  Vector2 whiteUv{0.0f};
  uint64_t revision = 0;
};

// A run of the index list drawn in one go; a new command starts where the clip rectangle changes.
struct UiDrawCommand {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

struct UiDrawList {
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;  // triangle list into vertices
  std::vector<UiDrawCommand> commands;
  const FontAtlas* atlas = nullptr;  // owned by the UI painter; lives as long as it does
  bool empty() const { return indices.empty(); }
};

}  // namespace tall
