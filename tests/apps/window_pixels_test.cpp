// The desktop window reports the cursor from its top-left corner in screen units; the game's
// pointer is in framebuffer pixels from the bottom left. On a HiDPI screen the two scales differ.
#include "platform/window/window.h"

#include <gtest/gtest.h>

namespace tall {
namespace {

TEST(WindowPixels, CursorPositionsBecomeBottomLeftFramebufferPixels) {
  struct Case {
    const char* what;
    Vector2 cursor, window, framebuffer, expected;
  };
  const Case cases[] = {
      {"top-left corner", {0, 0}, {540, 960}, {540, 960}, {0, 960}},
      {"bottom-right corner", {540, 960}, {540, 960}, {540, 960}, {540, 0}},
      {"a point near the top", {100, 30}, {540, 960}, {540, 960}, {100, 930}},
      {"HiDPI: two pixels per unit", {100, 30}, {540, 960}, {1080, 1920}, {200, 1860}},
      {"a window stretched wider than tall", {480, 270}, {960, 540}, {960, 540}, {480, 270}},
  };
  for (const Case& c : cases) {
    const Vector2 p = windowToPixels(c.cursor, c.window, c.framebuffer);
    EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.what;
    EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.what;
  }
}

}  // namespace
}  // namespace tall
