// Simulation time per frame of Level1 headless, from Play on: everything a frame runs (input,
// physics, the neck's rope, ticks, routines, tweens, animation), at the fixed 1/60 s frame time.
#include "level_session.h"

#include "enemies/enemy_controller.h"
#include "giraffe/player.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace tall {
namespace {

// One iteration is one frame; a fixed count plays the same ten seconds of the level each time.
void BM_LevelSimFrame(benchmark::State& state) {
  std::string error;
  std::unique_ptr<Engine> engine = startLevelAfterPlay(kDefaultScreenSize, error);
  if (!engine) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<double> frameMs;
  frameMs.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    engine->runFrame(kBenchFrameTime);
    frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(frameMs.begin(), frameMs.begin() + frameMs.size() / 2, frameMs.end());
  state.counters["medianMs"] = frameMs.empty() ? 0.0 : frameMs[frameMs.size() / 2];
  state.counters["objects"] = static_cast<double>(engine->world.objectCount());
  state.counters["active"] = static_cast<double>(engine->world.activeComponentCount());
  state.counters["ticking"] = static_cast<double>(engine->world.tickingComponentCount());
  state.counters["lateTicking"] = static_cast<double>(engine->world.lateTickingComponentCount());
}
BENCHMARK(BM_LevelSimFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

// The whole run of Level1, Play to the finish line (thirty-seven seconds), with its lions (arg 1)
// and with its lion spawners switched off (arg 0): what the lions cost a frame. The branches are
// taken out of both, and so is the lion sent at the start (the unsteered head takes the hive that
// would shake it off), so that the unsteered giraffe lives to the finish line.
void BM_LevelSimRunWithLions(benchmark::State& state) {
  const bool lions = state.range(0) != 0;
  std::string error;
  std::unique_ptr<Engine> engine = startLevelAfterPlay(kDefaultScreenSize, error, [lions](Engine& e) {
    if (SceneObject* spawners = e.world.find("Lions"); spawners && !lions) spawners->setActive(false);
    if (SceneObject* branches = e.world.find("Branches")) branches->setActive(false);
    if (SceneObject* first = e.world.find("Lions/LionsAtStart")) first->setActive(false);
  });
  if (!engine) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<double> frameMs;
  frameMs.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    engine->runFrame(kBenchFrameTime);
    frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  double mean = 0.0;
  for (double ms : frameMs) mean += ms;
  std::nth_element(frameMs.begin(), frameMs.begin() + frameMs.size() / 2, frameMs.end());
  state.counters["medianMs"] = frameMs.empty() ? 0.0 : frameMs[frameMs.size() / 2];
  state.counters["meanMs"] = frameMs.empty() ? 0.0 : mean / static_cast<double>(frameMs.size());
  state.counters["lions"] = static_cast<double>(engine->world.findAllActive<EnemyController>().size());
  state.counters["alive"] = engine->world.findFirstActive<Player>() && engine->world.findFirstActive<Player>()->BIsAlive();
}
BENCHMARK(BM_LevelSimRunWithLions)->Arg(0)->Arg(1)->Iterations(2220)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tall
