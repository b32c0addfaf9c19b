// The per-frame cost of waiting routines, per routine: 10,000 routines spread over some owners,
// stepped by whole frames of the loop. Run with --benchmark_repetitions=N for the median.
#include "platform/core/world.h"
#include "platform/routines/routines.h"
#include "platform/time/time.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace tall {
namespace {

constexpr int kRoutines = 10000;
constexpr float kDt = 1.0f / 60.0f;

struct Rig {
  World world;
  Clock clock;
  FrameLoop loop{world, clock};
  RoutineScheduler routines{loop};
  std::vector<Component*> owners;

  explicit Rig(int ownerCount) {
    for (int i = 0; i < ownerCount; ++i) owners.push_back(&world.spawnObject("owner").addComponent<Component>());
  }
  Component& ownerOf(int routine) { return *owners[static_cast<size_t>(routine) % owners.size()]; }
};

void reportPerRoutine(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kRoutines);
  state.counters["per_routine"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRoutines,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

Routine waitFarAhead(int& resumes) {
  while (true) {
    co_await WaitSeconds{1e9f};
    ++resumes;
  }
}

Routine cycleZeroWaits(int& resumes) {
  while (true) {
    co_await WaitSeconds{0.0f};
    ++resumes;
  }
}

Routine pollCondition(const int& frame, int& resumes) {
  while (true) {
    co_await WaitUntil{[&frame] { return frame < 0; }};
    ++resumes;
  }
}

// The same frames with the owners and no routine, to read the others against: the owners' own ticks
// are the world's cost, not the scheduler's.
void BM_FrameWithoutRoutines(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  rig.loop.runFrame(kDt);
  for (auto _ : state) rig.loop.runFrame(kDt);
  reportPerRoutine(state);
}
BENCHMARK(BM_FrameWithoutRoutines)->Arg(100)->Arg(kRoutines);

// Argument: the number of owners the routines are spread over.
void BM_RoutinesWaitingFarAhead(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  int resumes = 0;
  for (int i = 0; i < kRoutines; ++i) rig.routines.start(rig.ownerOf(i), waitFarAhead(resumes));
  rig.loop.runFrame(kDt);
  for (auto _ : state) {
    rig.loop.runFrame(kDt);
    benchmark::DoNotOptimize(resumes);
  }
  if (resumes != 0) state.SkipWithError("a far-off wait resumed");
  reportPerRoutine(state);
}
BENCHMARK(BM_RoutinesWaitingFarAhead)->Arg(100)->Arg(kRoutines);

void BM_RoutinesCyclingZeroWaits(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  int resumes = 0;
  for (int i = 0; i < kRoutines; ++i) rig.routines.start(rig.ownerOf(i), cycleZeroWaits(resumes));
  rig.loop.runFrame(kDt);
  const int before = resumes;
  for (auto _ : state) {
    rig.loop.runFrame(kDt);
    benchmark::DoNotOptimize(resumes);
  }
  if (resumes - before != static_cast<int>(state.iterations()) * kRoutines) state.SkipWithError("a routine missed a frame");
  reportPerRoutine(state);
}
BENCHMARK(BM_RoutinesCyclingZeroWaits)->Arg(100)->Arg(kRoutines);

// Conditions cannot be skipped: each is called once a frame.
void BM_RoutinesPollingConditions(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  int resumes = 0;
  int frame = 0;
  for (int i = 0; i < kRoutines; ++i) rig.routines.start(rig.ownerOf(i), pollCondition(frame, resumes));
  rig.loop.runFrame(kDt);
  for (auto _ : state) {
    rig.loop.runFrame(kDt);
    ++frame;
    benchmark::DoNotOptimize(resumes);
  }
  reportPerRoutine(state);
}
BENCHMARK(BM_RoutinesPollingConditions)->Arg(100)->Arg(kRoutines);

}  // namespace
}  // namespace tall
