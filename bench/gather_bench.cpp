// Gathering Level1's 3D frame and painting its UI, headless (the CPU side of drawing, no GPU):
// one kept FrameGatherer and UiPainter as the hosts keep them, the simulation run between frames,
// untimed. Median milliseconds per frame of each.
#include "level_session.h"

#include "platform/canvas/ui_painter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace tall {
namespace {

double median(std::vector<double>& values) {
  if (values.empty()) return 0.0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

void BM_GatherLevelFrame(benchmark::State& state) {
  std::string error;
  std::unique_ptr<Engine> engine = startLevelAfterPlay(kDefaultScreenSize, error);
  UiPainter painter;
  if (engine && !painter.loadFont(engine->assetPath("fonts/DejaVuSans-Bold.ttf"), error)) engine.reset();
  if (!engine) {
    state.SkipWithError(error.c_str());
    return;
  }
  FrameGatherer gatherer;
  RenderFrame frame;
  UiDrawList ui;
  std::vector<double> gatherMs, paintMs;
  double items = 0.0;
  for (auto _ : state) {
    engine->runFrame(kBenchFrameTime);
    const auto start = std::chrono::steady_clock::now();
    gatherer.gather(engine->world, kDefaultScreenSize, frame);
    const auto gathered = std::chrono::steady_clock::now();
    painter.paint(engine->world, kDefaultScreenSize, ui);
    const auto painted = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
    gatherMs.push_back(std::chrono::duration<double, std::milli>(gathered - start).count());
    paintMs.push_back(std::chrono::duration<double, std::milli>(painted - gathered).count());
    items += static_cast<double>(frame.items.size());
  }
  state.counters["gatherMedianMs"] = median(gatherMs);
  state.counters["paintMedianMs"] = median(paintMs);
  state.counters["items"] = items / static_cast<double>(state.iterations());
}
// The same ten seconds of the level each time; manual time leaves the simulation out.
BENCHMARK(BM_GatherLevelFrame)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tall
