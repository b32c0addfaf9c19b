// A whole level played through to the win by the autopilot, headless, as `tallorder sim --bot`
// plays it: the level's load, the start screen, the run, the walls, the dance and the win screen,
// with the autopilot looking and deciding before every frame. Reports the multiple of real time
// and the cost of a frame; `inputHash` sums up every pointer event the autopilot sent, so two
// builds that play the level alike show the same value.
#include "autopilot/autopilot.h"
#include "flow/event_manager.h"
#include "flow/hub_handlers.h"
#include "flow/scene_system.h"
#include "game/game_components.h"
#include "platform/engine/engine.h"
#include "platform/random/random.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tall {
namespace {

constexpr float kFrameTime = 1.0f / 60.0f;
constexpr float kLimitSeconds = 180.0f;  // game seconds, far longer than any level runs
constexpr uint64_t kSeed = 1;
// The build list: the logo and loading scenes, then the levels.
constexpr int kFirstLevel = 2;

// The hub's word on how the level ended.
struct Ending {
  static void declareHandlers(HubHandlers<Ending>& h) {
    h.on(EventManager::OnWin, &Ending::Won).on(EventManager::OnLose, &Ending::Lost);
  }
  Ending() { hubHandlersOf<Ending>().apply(*this, true); }
  ~Ending() { hubHandlersOf<Ending>().apply(*this, false); }
  Ending(const Ending&) = delete;
  Ending& operator=(const Ending&) = delete;
  void Won() { won = true; }
  void Lost() { lost = true; }
  bool won = false, lost = false;
};

uint32_t mix(uint32_t hash, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    hash ^= (value >> (8 * i)) & 0xffu;
    hash *= 16777619u;  // FNV-1a
  }
  return hash;
}

void BM_LevelSimAutopilotToTheWin(benchmark::State& state, const std::string& level) {
  setLogToStderr(false);
  EngineConfig config;
  config.assetsRoot = TALL_SOURCE_DIR "/assets";  // no settings file: the store stays in memory
  Engine engine(config);
  registerGameComponents(engine.registry);
  std::string error;
  if (!engine.start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const int index = engine.scenes.sceneIndex(level);
  if (index < 0) {
    state.SkipWithError((level + " is not in the build list").c_str());
    return;
  }
  QueuedInput input;
  engine.input.setSource(&input);
  std::vector<InputEvent> events;
  int64_t frames = 0;
  double seconds = 0.0, loadSeconds = 0.0;
  uint32_t inputHash = 2166136261u;
  bool allWon = true;
  for (auto _ : state) {
    // As a player meets the level on a first round of the cycle, seeded as a run started at it.
    engine.store.setInt(kLevelToLoadKey, index - kFirstLevel);
    seedRandom(kSeed);
    engine.tweens.setSeed(kSeed);
    Autopilot pilot(engine);
    Ending ending;
    inputHash = 2166136261u;
    const auto start = std::chrono::steady_clock::now();
    if (!engine.scenes.loadNow(index)) {
      state.SkipWithError((level + " did not load").c_str());
      return;
    }
    const auto loaded = std::chrono::steady_clock::now();
    const int limit = static_cast<int>(kLimitSeconds / kFrameTime);
    int played = 0;
    for (; played < limit && !ending.won && !ending.lost; ++played) {
      events.clear();
      pilot.beforeFrame(events);
      for (const InputEvent& e : events) {
        input.push(e);
        inputHash = mix(inputHash, static_cast<uint32_t>(e.kind));
        inputHash = mix(inputHash, std::bit_cast<uint32_t>(e.position.x));
        inputHash = mix(inputHash, std::bit_cast<uint32_t>(e.position.y));
      }
      engine.runFrame(kFrameTime);
    }
    const auto end = std::chrono::steady_clock::now();
    allWon = allWon && ending.won;
    frames += played;
    seconds += std::chrono::duration<double>(end - start).count();
    loadSeconds += std::chrono::duration<double>(loaded - start).count();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  setLogToStderr(true);
  const double runs = static_cast<double>(state.iterations());
  const double frameSeconds = seconds - loadSeconds;
  state.counters["frames"] = static_cast<double>(frames) / runs;
  state.counters["usPerFrame"] = frames > 0 ? 1e6 * frameSeconds / static_cast<double>(frames) : 0.0;
  state.counters["loadMs"] = 1e3 * loadSeconds / runs;
  // Game time over wall time, the level's load included.
  state.counters["xRealTime"] = seconds > 0.0 ? static_cast<double>(frames) * kFrameTime / seconds : 0.0;
  state.counters["won"] = allWon ? 1.0 : 0.0;
  state.counters["inputHash"] = static_cast<double>(inputHash);
}
BENCHMARK_CAPTURE(BM_LevelSimAutopilotToTheWin, Level1, std::string("Level1"))
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LevelSimAutopilotToTheWin, Level2, std::string("Level2"))
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tall
