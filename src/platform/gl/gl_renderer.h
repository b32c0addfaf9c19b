// The GPU backend: draws a RenderFrame and a UiDrawList with OpenGL ES 3.0 / WebGL2 (the same
// `#version 300 es` shaders on both). Needs a current GL context; only hosts use it.
#pragma once

#include "platform/canvas/ui_draw_list.h"
#include "platform/render/render.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tall {

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Compiles the shaders against the current context. False with `error` (the compiler's log).
  bool init(std::string& error);
  // Draws the 3D frame, then the UI over it, into the default framebuffer of `framebufferSize`.
  void draw(const RenderFrame& frame, const UiDrawList& ui, Vector2 framebufferSize);
  // Draw calls and triangles of the last draw().
  const RenderStats& stats() const;
  // The context that held this backend's objects is gone (a browser's lost WebGL context): forget
  // them without deleting them, so that the destructor makes no GL call into a context that no
  // longer owns them. Drawing afterwards is a programmer error.
  void abandon();
  // The default framebuffer's pixels as RGBA bytes, rows from the top (ready for a PNG).
  std::vector<uint8_t> readPixels(int width, int height) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tall
