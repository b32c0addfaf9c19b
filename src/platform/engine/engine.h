// The engine a host runs: every platform service in one place and the frame loop over them.
// Game code reaches the running engine through engine(); there is one at a time.
#pragma once

#include "platform/analytics/analytics.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/mesh/mesh.h"
#include "platform/physics/physics_system.h"
#include "platform/random/random.h"
#include "platform/rope/rope_system.h"
#include "platform/routines/routines.h"
#include "platform/scene/scene.h"
#include "platform/slicer/slicer.h"
#include "platform/social/social.h"
#include "platform/store/store.h"
#include "platform/time/time.h"
#include "platform/tween/tween.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tall {

struct EngineConfig {
  std::string assetsRoot = "assets";
  // The settings store's file; empty keeps the store in memory only (tests).
  std::string settingsPath;
  uint64_t seed = 1;
  Vector2 screenSize = kDefaultScreenSize;
  // The analytics collector; unset reads the settings store's kAnalyticsUrlKey. An empty or
  // invalid URL sends nothing over the network (events still go to analytics.ndjson).
  std::optional<std::string> analyticsUrl;
};

// The settings store's key for the analytics collector's URL.
inline constexpr const char* kAnalyticsUrlKey = "AnalyticsUrl";

class Engine {
 public:
  explicit Engine(EngineConfig config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Opens the settings store, sets up analytics (analytics.ndjson beside the settings file) and reads the project settings (layers, input axes) and the build
  // list. False with `error` naming the file and the fault; the engine is not usable then.
  bool start(std::string& error);
  // Runs one frame of `dt` seconds.
  void runFrame(float dt);

  const EngineConfig& config() const { return config_; }
  std::string assetPath(const std::string& relative) const;

  // Declared first: the members below are built from it.
 private:
  void configureAnalytics();
  EngineConfig config_;

 public:
  World world;
  Clock clock;
  FrameLoop loop{world, clock};
  Input input;
  RoutineScheduler routines{loop};
  TweenEngine tweens{loop};
  PhysicsSystem physics{world, loop};
  // After physics: hooks of one phase run in the order they were added, so ropes step after bodies.
  RopeSystem ropes{world, loop};
  AnimationSystem anims{clock, config_.assetsRoot};
  SettingsStore store;
  Analytics analytics;
  SocialLayer social;
  ComponentRegistry registry;
  SceneManager scenes{world, loop, registry, config_.assetsRoot};
  // Last: it mixes after the frame's ticks, when the frame's sounds have all been started.
  AudioSystem audio{loop};
};

// Plays a named sound of the running engine; nothing without one (a test without an engine).
void playSound(std::string_view sound, float gain = 1.0f);

// The running engine. Calling it with none running is a programmer error.
Engine& engine();
bool hasEngine();

}  // namespace tall
