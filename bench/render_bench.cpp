// Render time per frame of Level1 at 540x960 in a hidden window (under Xvfb, Mesa's software
// renderer): gathering the frame, painting the UI, drawing both and waiting for the GPU to finish.
// The simulation runs between frames, untimed. Draw calls and triangles are counters.
#if TALL_HAS_WINDOW

#include "level_session.h"
#include "platform/canvas/ui_painter.h"
#include "platform/gl/gl_renderer.h"
#include "platform/render/render.h"
#include "platform/window/window.h"

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace tall {
namespace {

double medianOf(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

void BM_RenderLevelFrame(benchmark::State& state) {
  WindowConfig wc;
  wc.visible = false;
  wc.vsync = false;
  std::string error;
  std::unique_ptr<Window> window = Window::open(wc, error);
  if (!window) {
    const std::string why = "no window (no display? run under xvfb-run -a): " + error;
    state.SkipWithError(why.c_str());
    return;
  }
  GlRenderer renderer;
  if (!renderer.init(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const Vector2 screen = window->framebufferSize();
  std::unique_ptr<Engine> engine = startLevelAfterPlay(screen, error);
  if (!engine) {
    state.SkipWithError(error.c_str());
    return;
  }
  UiPainter painter;
  if (!painter.loadFont(engine->assetPath("fonts/DejaVuSans-Bold.ttf"), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  state.SetLabel(window->glDescription());

  FrameGatherer gatherer;
  RenderFrame frame;
  UiDrawList ui;
  double drawCalls = 0.0, triangles = 0.0, gatherSeconds = 0.0, paintSeconds = 0.0, submitSeconds = 0.0;
  std::vector<double> frameMs, gatherMs;
  for (auto _ : state) {
    engine->runFrame(kBenchFrameTime);
    const auto start = std::chrono::steady_clock::now();
    gatherer.gather(engine->world, screen, frame);
    const auto gathered = std::chrono::steady_clock::now();
    painter.paint(engine->world, screen, ui);
    const auto painted = std::chrono::steady_clock::now();
    renderer.draw(frame, ui, screen);
    const auto submitted = std::chrono::steady_clock::now();
    glFinish();
    const auto end = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    frameMs.push_back(seconds * 1000.0);
    gatherSeconds += std::chrono::duration<double>(gathered - start).count();
    gatherMs.push_back(std::chrono::duration<double, std::milli>(gathered - start).count());
    paintSeconds += std::chrono::duration<double>(painted - gathered).count();
    submitSeconds += std::chrono::duration<double>(submitted - painted).count();
    window->swapBuffers();
    drawCalls += renderer.stats().drawCalls;
    triangles += renderer.stats().triangles;
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["drawCalls"] = drawCalls / frames;
  state.counters["triangles"] = triangles / frames;
  state.counters["medianMs"] = medianOf(frameMs);
  // The parts before the GPU backend, and the backend's own share (a software renderer shades the
  // vertices and sorts triangles into tiles as the calls come in; the pixels wait for glFinish),
  // so a slow frame shows where its time went.
  state.counters["gatherMs"] = gatherSeconds * 1000.0 / frames;
  state.counters["gatherMedianMs"] = medianOf(gatherMs);
  state.counters["paintMs"] = paintSeconds * 1000.0 / frames;
  state.counters["submitMs"] = submitSeconds * 1000.0 / frames;
}
// The same ten seconds of the level each time; manual time leaves the simulation out.
BENCHMARK(BM_RenderLevelFrame)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tall

#endif
