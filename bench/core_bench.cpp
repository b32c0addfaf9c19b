// Per-frame cost of the engine's own loop with many ticking components.
#include "platform/time/time.h"

#include <benchmark/benchmark.h>

namespace tall {
namespace {

struct Spinner : Component {
  float angle = 0.0f;
  void onTick() override { angle += 1.0f; }
};

void BM_FrameWithTickingComponents(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World world;
  Clock clock;
  FrameLoop loop(world, clock);
  // Ten components per object, under a hundred roots: a scene's shape rather than a flat list.
  for (int i = 0; i < n / 10; ++i) {
    SceneObject& o = world.spawnObject("o");
    for (int k = 0; k < 10; ++k) o.addComponent<Spinner>();
  }
  loop.runFrame(1.0f / 60.0f);
  for (auto _ : state) loop.runFrame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_component"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithTickingComponents)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tall
