// Turns the UI of a world into a UiDrawList: images as solid, rounded or vector shapes and text
// labels laid out with a TrueType font baked into one atlas. Knows nothing of the GPU.
#pragma once

#include "platform/canvas/ui_draw_list.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

#include <memory>
#include <string>

namespace tall {

// Glyphs are baked on demand, per glyph and pixel size, the first time a label shows them; the
// atlas grows when full. Growing moves every uv: the list being filled is corrected on the spot,
// so paint again (as every frame does) rather than keep a list from before another call.
class UiPainter {
 public:
  UiPainter();
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  // Reads a .ttf file (assets/fonts/DejaVuSans-Bold.ttf for the game). False with `error`
  // naming the file when it cannot be read or is not a font; labels are then skipped.
  // Either way the glyphs of an earlier font leave the atlas.
  bool loadFont(const std::string& ttfPath, std::string& error);
  bool hasFont() const;

  // Replaces `out` with every active canvas of `world` drawn for a screen of `screenSize`
  // pixels: images and labels in hierarchy order (later ones over earlier ones). Objects inactive
  // in the hierarchy, disabled Image and Text components and everything under a disabled Canvas
  // are left out. Every colour's alpha is multiplied by `alpha` (a fade of the whole UI).
  // A label is fontSize canvas units high, which is fontSize times the canvas's scale factor in
  // pixels; the object's rotation and scale turn and grow images and labels about the pivot.
  // The screen's safe area places the rectangles that keep to it (RectTransform::safeArea).
  void paint(const World& world, Vector2 screenSize, SafeInsets safe, UiDrawList& out, float alpha = 1.0f);
  void paint(const World& world, Vector2 screenSize, UiDrawList& out, float alpha = 1.0f) {
    paint(world, screenSize, SafeInsets{}, out, alpha);
  }

  // Appends one line of text with its baseline-left corner at `position` (screen pixels,
  // bottom-left origin), `pixelSize` high: for host overlays such as the frame-time readout.
  // '\n' starts a new line below. Nothing without a font.
  void addText(UiDrawList& out, const std::string& text, Vector2 position, float pixelSize, Color color);
  // Appends a solid rectangle from `min` to `max` (screen pixels), a plate behind overlay text.
  void addRect(UiDrawList& out, Vector2 min, Vector2 max, Color color);

  const FontAtlas& atlas() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tall
