// A running engine over the project's assets (or a small build of the test's own), with its
// own settings file, for tests that play scenes through the real frame loop.
#pragma once

#include "flow/event_manager.h"
#include "game/game_components.h"
#include "platform/engine/engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tall::testing {

inline std::filesystem::path freshTempDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("tallorder-" + name + "-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

class FlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogToStderr(false);  // scenes log as they load; tests that care capture the lines
    dir_ = freshTempDir("flow");
    settingsPath_ = (dir_ / "settings.json").string();
  }
  void TearDown() override {
    engine_.reset();
    std::filesystem::remove_all(dir_);
    setLogToStderr(true);
  }

  // Starts an engine (replacing a running one, as an application restart would).
  Engine& startEngine(const std::string& assetsRoot = TALL_SOURCE_DIR "/assets") {
    engine_.reset();
    EngineConfig config;
    config.assetsRoot = assetsRoot;
    config.settingsPath = settingsPath_;
    engine_ = std::make_unique<Engine>(config);
    registerGameComponents(engine_->registry);
    std::string error;
    EXPECT_TRUE(engine_->start(error)) << error;
    return *engine_;
  }

  // Starts an engine over a build of one scene of the test's own (assets/scenes/<file>), with
  // `layersJson` as the layer table, in a scratch assets folder.
  Engine& startOneSceneBuild(const std::string& file, const std::string& sceneText, const std::string& layersJson) {
    const auto assets = dir_ / "assets";
    writeFile(assets / "scenes" / file, sceneText);
    writeFile(assets / "build.json", R"({"scenes": ["scenes/)" + file + R"("]})");
    writeFile(assets / "settings/layers.json", layersJson);
    return startEngine(assets.string());
  }

  void runSeconds(double seconds, float dt = 1.0f / 60.0f) {
    const int frames = static_cast<int>(seconds / dt + 0.5);
    for (int i = 0; i < frames; ++i) engine_->runFrame(dt);
  }
  void runFrames(int frames, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i) engine_->runFrame(dt);
  }

  Engine& engine() { return *engine_; }
  std::filesystem::path dir_;
  std::string settingsPath_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace tall::testing
