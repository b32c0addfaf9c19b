// Drawing a level allocates nothing from the heap once it has warmed up: gathering the 3D frame
// (meshes, the neck's tube, shadows, particles) and painting the UI (rounded panels, rectangles,
// labels) reuse what they built on the frames before. Both are the CPU side of drawing and need no
// GPU, so they are counted here headless; the GL driver's own allocations are not the engine's.
#include "alloc/allocation_count.h"
#include "autopilot/autopilot_fixture.h"

#include "platform/canvas/ui_painter.h"
#include "platform/render/render.h"

#include <gtest/gtest.h>

#include <string>

namespace tall {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr Vector2 kScreen{540.0f, 960.0f};

class DrawAllocations : public testing::AutopilotTest {};

// Level1 from a second after Play, the autopilot steering: the neck moves every frame, the HUD
// shows its panels and counters, lions and fruit come as the run brings them.
TEST_F(DrawAllocations, GatheringAndPaintingLevel1AllocateNothingPerFrameAfterItsFirstSecond) {
  const int index = engine().scenes.sceneIndex("Level1");
  ASSERT_GE(index, 0);
  load(index);
  UiPainter painter;
  std::string error;
  ASSERT_TRUE(painter.loadFont(engine().assetPath("fonts/DejaVuSans-Bold.ttf"), error)) << error;
  FrameGatherer gatherer;
  RenderFrame frame;
  UiDrawList ui;
  const auto draw = [&] {
    gatherer.gather(engine().world, kScreen, frame);
    painter.paint(engine().world, kScreen, engine().input.safeInsets(), ui);
  };
  const auto stepAndDraw = [&] {
    engine().runFrame(kFrame);
    draw();
  };

  playUntil([&] { return outcome().starts > 0; }, 10.0f, stepAndDraw);
  ASSERT_EQ(outcome().starts, 1) << "the autopilot taps Play";
  const float warmedUp = engine().clock.time() + 1.0f;
  playUntil([&] { return engine().clock.time() >= warmedUp; }, 2.0f, stepAndDraw);

  long allocations = 0, worst = 0, frames = 0;
  size_t fewestItems = SIZE_MAX, fewestUiIndices = SIZE_MAX;
  bool sawTube = false;
  playUntil([&] { return frames >= 300 || outcome().losses > 0; }, 10.0f, [&] {
    engine().runFrame(kFrame);
    alloc_test::beginCounting();
    draw();
    const long n = alloc_test::endCounting();
    allocations += n;
    worst = std::max(worst, n);
    ++frames;
    fewestItems = std::min(fewestItems, frame.items.size());
    fewestUiIndices = std::min(fewestUiIndices, ui.indices.size());
    for (const DrawItem& item : frame.items) sawTube = sawTube || item.dynamic;
  });
  ASSERT_EQ(frames, 300) << "the run went on for 300 frames";
  // What was drawn is the level, its neck and its HUD, not an empty frame.
  EXPECT_GT(fewestItems, 100u);
  EXPECT_TRUE(sawTube) << "the neck's tube was drawn";
  EXPECT_GT(fewestUiIndices, 0u);
  EXPECT_EQ(allocations, 0) << allocations << " allocations in " << frames << " frames; the most in one frame: " << worst;
}

}  // namespace
}  // namespace tall
