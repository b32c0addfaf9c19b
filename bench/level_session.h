// The level as the benchmarks run it: the real engine and game components over the project's
// assets, Level1 loaded, its first frame run and the run started as the Play button starts it.
#pragma once

#include "flow/event_manager.h"
#include "game/game_components.h"
#include "platform/engine/engine.h"
#include "platform/render/render.h"

#include <functional>
#include <memory>
#include <string>

namespace tall {

inline constexpr float kBenchFrameTime = 1.0f / 60.0f;

// Null with `error` when the level cannot be loaded. `beforePlay` may change the loaded level
// before the run starts.
inline std::unique_ptr<Engine> startLevelAfterPlay(Vector2 screenSize, std::string& error,
                                                   const std::function<void(Engine&)>& beforePlay = {}) {
  EngineConfig config;
  config.assetsRoot = TALL_SOURCE_DIR "/assets";
  config.screenSize = screenSize;  // the settings path stays empty: nothing is written to disk
  auto engine = std::make_unique<Engine>(config);
  registerGameComponents(engine->registry);
  if (!engine->start(error)) return nullptr;
  const int level = engine->scenes.sceneIndex("Level1");
  if (level < 0 || !engine->scenes.loadNow(level)) {
    error = "Level1 did not load";
    return nullptr;
  }
  engine->runFrame(kBenchFrameTime);  // the start screen shows
  if (beforePlay) beforePlay(*engine);
  // What the start screen's Play button does.
  EventManager::StartGameEvent();
  engine->runFrame(kBenchFrameTime);
  return engine;
}

}  // namespace tall
