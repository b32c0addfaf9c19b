// A level of the build list played by the autopilot through the real frame loop, headless, with
// what a player would see of the outcome collected from the hub.
#pragma once

#include "autopilot/autopilot.h"
#include "flow/event_manager.h"
#include "flow/scene_system.h"
#include "game/game_components.h"
#include "platform/engine/engine.h"
#include "support/hub_watcher.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <string>

namespace tall::testing {

inline const std::string kAutopilotAssets = TALL_SOURCE_DIR "/assets";
// The build list: 0 the logo scene, 1 the loading scene, the levels after them.
inline constexpr int kFirstLevel = 2;
inline constexpr uint64_t kSeed = 1;  // the engine's own default

// The build indexes of the level scenes, read from the build list itself (for tests with one
// instance per level, which run side by side).
inline std::vector<int> levelIndexes() {
  std::ifstream in(kAutopilotAssets + "/build.json");
  const nlohmann::json build = nlohmann::json::parse(in, nullptr, false);
  std::vector<int> out;
  if (build.is_discarded() || !build.contains("scenes") || !build["scenes"].is_array()) return out;
  for (int i = kFirstLevel; i < static_cast<int>(build["scenes"].size()); ++i) out.push_back(i);
  return out;
}
inline std::string sceneParamName(const ::testing::TestParamInfo<int>& info) { return "Scene" + std::to_string(info.param); }

// What the hub said while a level was played, summed up from the fixture's hub watcher.
struct Outcome {
  int starts = 0, finishLines = 0, wins = 0, losses = 0, hits = 0, heartsLost = 0, fruitEaten = 0;
  float finishTime = -1.0f;  // game time of the first finish line

  explicit Outcome(const HubWatcher& hub)
      : starts(hub.count("StartGame")),
        finishLines(hub.count("OnPassFinishLine")),
        wins(hub.count("OnWin")),
        losses(hub.count("OnLose")),
        hits(hub.count("OnHeadHit")),
        fruitEaten(hub.count("OnFruitEaten")) {
    for (int damage : hub.args<int>("OnHeadHit")) heartsLost += damage;
    if (const HubWatcher::Fire* finish = hub.first("OnPassFinishLine")) finishTime = finish->time;
  }
};

class AutopilotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogToStderr(false);
    EngineConfig config;
    config.assetsRoot = kAutopilotAssets;  // no settings file: the store stays in memory
    engine_ = std::make_unique<Engine>(config);
    registerGameComponents(engine_->registry);
    std::string error;
    ASSERT_TRUE(engine_->start(error)) << error;
    engine_->input.setSource(&input_);
    pilot_ = std::make_unique<Autopilot>(*engine_);
  }
  void TearDown() override {
    pilot_.reset();
    engine_.reset();
    setLogToStderr(true);
  }

  Engine& engine() { return *engine_; }
  Autopilot& pilot() { return *pilot_; }
  // Puts another autopilot at the controls (a person's pace, an idle player).
  void usePilot(AutopilotOptions options) { pilot_ = std::make_unique<Autopilot>(*engine_, std::move(options)); }

  // A level scene as a player meets it on a first round of the cycle: the stored counter says how
  // many levels came before it, so Next Level goes on to the next scene.
  void load(int sceneIndex) {
    if (sceneIndex >= kFirstLevel) engine_->store.setInt(kLevelToLoadKey, sceneIndex - kFirstLevel);
    // And as a run started at it plays it, whatever the levels before drew.
    seedRandom(kSeed);
    engine_->tweens.setSeed(kSeed);
    ASSERT_TRUE(engine_->scenes.loadNow(sceneIndex)) << engine_->scenes.sceneName(sceneIndex);
  }

  // Frames with the autopilot at the controls until `done` holds or `limit` seconds of game time pass.
  template <class Done>
  void playUntil(Done done, float limit) {
    playUntil(done, limit, [this] { engine_->runFrame(1.0f / 60.0f); });
  }
  // The same, with `frame` running each frame once the autopilot has given its input for it.
  template <class Done, class Frame>
  void playUntil(Done done, float limit, Frame frame) {
    const float end = engine_->clock.time() + limit;
    while (!done() && engine_->clock.time() < end) {
      frameEvents_.clear();
      pilot_->beforeFrame(frameEvents_);
      for (const InputEvent& e : frameEvents_) {
        input_.push(e);
        if (recordInput) sent.push_back({engine_->clock.time(), e});
      }
      frame();
    }
  }

  // The outcome's hub events since the fixture was made or last cleared (`hub.clear()` between levels).
  HubWatcher hub{{"StartGame", "OnPassFinishLine", "OnWin", "OnLose", "OnHeadHit", "OnFruitEaten"}};
  Outcome outcome() const { return Outcome(hub); }
  // With recordInput, every pointer event the autopilot sent, with the game time it was sent at.
  bool recordInput = false;
  std::vector<std::pair<float, InputEvent>> sent;

 private:
  std::unique_ptr<Engine> engine_;
  QueuedInput input_;
  std::vector<InputEvent> frameEvents_;
  std::unique_ptr<Autopilot> pilot_;
};

}  // namespace tall::testing
