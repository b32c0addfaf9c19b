#include "platform/render/render.h"

namespace tall {

// The same calls a GPU backend makes for the 3D frame: one per run of items, one per batch of
// discs or particles, two triangles for each disc and particle.
void NullRenderer::draw(const RenderFrame& frame) {
  stats_ = RenderStats{};
  for (size_t begin = 0, end = 0; begin < frame.items.size(); begin = end) {
    end = drawRunEnd(frame, begin);
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(frame.items[begin].indexCount / 3 * (end - begin));
  }
  if (!frame.shadows.empty()) {
    ++stats_.drawCalls;
    stats_.triangles += 2 * static_cast<int>(frame.shadows.size());
  }
  if (!frame.billboards.empty()) {
    ++stats_.drawCalls;
    stats_.triangles += 2 * static_cast<int>(frame.billboards.size());
  }
  ++frameCount;
}

const RenderFrame& NullRenderer::render(const World& world, Vector2 screenSize) {
  gatherer_.gather(world, screenSize, lastFrame);
  draw(lastFrame);
  return lastFrame;
}

}  // namespace tall
