// A level of the build list played by the autopilot through the real frame loop, headless, with
// what a player would see of the outcome collected from the hub.
#pragma once

#include "autopilot/autopilot.h"
#include "flow/event_manager.h"
#include "game/game_components.h"
#include "platform/engine/engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tall::testing {

inline const std::string kAutopilotAssets = TALL_SOURCE_DIR "/assets";

// What the hub said while a level was played.
struct Outcome {
  int starts = 0, finishLines = 0, wins = 0, losses = 0, hits = 0, heartsLost = 0;
  float finishTime = -1.0f;

  void Started() { ++starts; }
  void Finished() {
    if (finishLines++ == 0) finishTime = engine().clock.time();
  }
  void Won() { ++wins; }
  void Lost() { ++losses; }
  void Hit(int damage) {
    ++hits;
    heartsLost += damage;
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
    EventManager::StartGame.subscribe(&outcome, &Outcome::Started);
    EventManager::OnPassFinishLine.subscribe(&outcome, &Outcome::Finished);
    EventManager::OnWin.subscribe(&outcome, &Outcome::Won);
    EventManager::OnLose.subscribe(&outcome, &Outcome::Lost);
    EventManager::OnHeadHit.subscribe(&outcome, &Outcome::Hit);
  }
  void TearDown() override {
    EventManager::StartGame.unsubscribe(&outcome, &Outcome::Started);
    EventManager::OnPassFinishLine.unsubscribe(&outcome, &Outcome::Finished);
    EventManager::OnWin.unsubscribe(&outcome, &Outcome::Won);
    EventManager::OnLose.unsubscribe(&outcome, &Outcome::Lost);
    EventManager::OnHeadHit.unsubscribe(&outcome, &Outcome::Hit);
    pilot_.reset();
    engine_.reset();
    setLogToStderr(true);
  }

  Engine& engine() { return *engine_; }
  Autopilot& pilot() { return *pilot_; }

  void load(int sceneIndex) { ASSERT_TRUE(engine_->scenes.loadNow(sceneIndex)) << engine_->scenes.sceneName(sceneIndex); }

  // Frames with the autopilot at the controls until `done` holds or `limit` seconds of game time pass.
  template <class Done>
  void playUntil(Done done, float limit) {
    const float end = engine_->clock.time() + limit;
    while (!done() && engine_->clock.time() < end) {
      pilot_->beforeFrame(input_);
      engine_->runFrame(1.0f / 60.0f);
    }
  }

  Outcome outcome;

 private:
  std::unique_ptr<Engine> engine_;
  QueuedInput input_;
  std::unique_ptr<Autopilot> pilot_;
};

}  // namespace tall::testing
