// The game's own content played as a player would: an engine over the project's assets with
// every component the scenes use, a pointer the test moves, and helpers to press buttons and drag.
#pragma once

#include "flow/event_manager.h"
#include "game/game_components.h"
#include "platform/canvas/canvas.h"
#include "platform/engine/engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace tall::testing {

inline const std::string kAssetsRoot = TALL_SOURCE_DIR "/assets";
inline constexpr float kFrame = 1.0f / 60.0f;

class ContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogToStderr(false);
    EngineConfig config;
    config.assetsRoot = assetsRoot_;
    config.settingsPath = settingsPath_;  // none by default: the store stays in memory
    engine_ = std::make_unique<Engine>(config);
    registerGameComponents(engine_->registry);
    std::string error;
    ASSERT_TRUE(engine_->start(error)) << error;
    engine_->input.setSource(&pointer_);
  }
  void TearDown() override {
    engine_.reset();
    setLogToStderr(true);
  }

  Engine& engine() { return *engine_; }
  World& world() { return engine_->world; }

  // A fixture may play another copy of the content, with a settings file, by setting these in its
  // constructor.
  std::string assetsRoot_ = kAssetsRoot;
  std::string settingsPath_;

  // Loads a scene of the build list by name and runs its first frame (the scene start).
  void loadLevel(const std::string& name) {
    const int index = engine_->scenes.sceneIndex(name);
    ASSERT_GE(index, 0) << name << " is not in the build list";
    ASSERT_TRUE(engine_->scenes.loadNow(index)) << name;
    frames(1);
  }

  // Runs frames; `each` (when given) looks at the world after every one of them.
  void frames(int n, const std::function<void()>& each = {}) {
    for (int i = 0; i < n; ++i) {
      engine_->runFrame(kFrame);
      if (each) each();
    }
  }
  void seconds(float s, const std::function<void()>& each = {}) { frames(static_cast<int>(s / kFrame + 0.5f), each); }

  SceneObject& object(const std::string& path) {
    SceneObject* o = world().find(path);
    if (!o) throw std::runtime_error("the scene has no object " + path);
    return *o;
  }

  // Where the object's rectangle is on the screen, in pixels.
  ScreenRect screenRectOf(const std::string& path) {
    RectTransform* rt = object(path).getComponent<RectTransform>();
    if (!rt) throw std::runtime_error(path + " has no RectTransform");
    return rt->screenRect();
  }

  // Down at the centre of the button's rectangle on one frame, up there on the next.
  void press(const std::string& buttonPath) {
    const Vector2 at = screenRectOf(buttonPath).center();
    pointer_.push({InputEventKind::PointerDown, at, Key::None, 0});
    frames(1);
    pointer_.push({InputEventKind::PointerUp, at, Key::None, 0});
    frames(1);
  }

  // One pointer event now (it is read by the next frame).
  void pointer(InputEventKind kind, Vector2 at) { pointer_.push({kind, at, Key::None, 0}); }

  // A finger down at `from`, moved evenly to `to` over `steps` frames, then lifted.
  void drag(Vector2 from, Vector2 to, int steps, const std::function<void()>& each = {}) {
    pointer_.push({InputEventKind::PointerDown, from, Key::None, 0});
    frames(1, each);
    for (int i = 1; i <= steps; ++i) {
      pointer_.push({InputEventKind::PointerMove, from + (to - from) * (float(i) / float(steps)), Key::None, 0});
      frames(1, each);
    }
    pointer_.push({InputEventKind::PointerUp, to, Key::None, 0});
    frames(1, each);
  }

 private:
  std::unique_ptr<Engine> engine_;
  QueuedInput pointer_;
};

}  // namespace tall::testing
