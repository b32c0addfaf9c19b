// The cost of the tween step per running tween: 10,000 tweens advanced by whole frames of the loop.
#include "platform/core/world.h"
#include "platform/time/time.h"
#include "platform/tween/tween.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace tall {
namespace {

constexpr int kTweens = 10000;
constexpr float kDt = 1.0f / 60.0f;

// Member order matters: loop is built from world and clock, and tweens from loop; they are
// destroyed in reverse.
struct Rig {
  World world;
  Clock clock;
  FrameLoop loop{world, clock};
  TweenEngine tweens{loop};
};

void reportPerTween(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kTweens);
  // The inverted rate is time per tween: a frame of 500 microseconds over 10,000 tweens shows as
  // 50 nanoseconds.
  state.counters["per_tween"] = benchmark::Counter(static_cast<double>(state.iterations()) * kTweens,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TweenFloats(benchmark::State& state) {
  Rig rig;
  // The callbacks keep references to these elements, so the vector gets its full size at once and
  // must not reallocate while the tweens run.
  std::vector<float> values(kTweens, 0.0f);
  for (float& v : values) {
    // A tween of 2 seconds spans 120 frames of kDt; looping keeps it running when the timed frames
    // go beyond that.
    rig.tweens.tweenFloat([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 2.0f).setLoops(-1, LoopType::Yoyo);
  }
  rig.loop.runFrame(kDt);  // every tween has started
  for (auto _ : state) {
    rig.loop.runFrame(kDt);
    benchmark::DoNotOptimize(values.data());
  }
  reportPerTween(state);
}

// The world here also holds 10,000 spawned objects, which BM_TweenFloats does without, so the two
// results differ by more than the tween step.
void BM_TweenPositions(benchmark::State& state) {
  Rig rig;
  for (int i = 0; i < kTweens; ++i) {
    Transform& t = rig.world.spawnObject("mover").transform();
    rig.tweens.tweenPosition(t, {static_cast<float>(i), 1.0f, 0.0f}, 2.0f).setLoops(-1, LoopType::Yoyo);
  }
  rig.loop.runFrame(kDt);
  for (auto _ : state) rig.loop.runFrame(kDt);
  reportPerTween(state);
}

void BM_TweenRotations(benchmark::State& state) {
  Rig rig;
  for (int i = 0; i < kTweens; ++i) {
    Transform& t = rig.world.spawnObject("turner").transform();
    // InOutBack overshoots at both ends, and the other two benchmarks set no ease, so this one
    // measures that easing as well as rotation.
    rig.tweens.tweenLocalRotation(t, {0.0f, static_cast<float>(i % 360), 15.0f}, 2.0f)
        .setEase(Ease::InOutBack)
        .setLoops(-1, LoopType::Yoyo);
  }
  rig.loop.runFrame(kDt);
  for (auto _ : state) rig.loop.runFrame(kDt);
  reportPerTween(state);
}

BENCHMARK(BM_TweenFloats)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweenPositions)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweenRotations)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tall
