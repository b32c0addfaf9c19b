// A running engine with the canvas components registered, a root Canvas and a queued pointer, so
// a test can lay buttons out and press them frame by frame.
#pragma once

#include "platform/canvas/canvas.h"
#include "platform/engine/engine.h"

#include <gtest/gtest.h>

#include <string>

namespace tall::testing {

inline EngineConfig canvasEngineConfig() {
  EngineConfig c;
  c.assetsRoot = TALL_SOURCE_DIR "/assets";
  return c;
}

class CanvasRig : public ::testing::Test {
 protected:
  CanvasRig() : engine_(canvasEngineConfig()) {
    registerCanvasComponents(engine_.registry);
    engine_.input.setSource(&pointer_);
    canvasObject_ = &engine_.world.spawnObject("Canvas");
    canvas_ = &canvasObject_->addComponent<Canvas>();
  }

  // A rectangle pinned by its bottom-left corner to the canvas's bottom-left, in canvas units.
  SceneObject& addRect(const std::string& name, Vector2 min, Vector2 size, SceneObject* parent = nullptr) {
    SceneObject& o = engine_.world.spawnObject(name, &(parent ? parent : canvasObject_)->transform());
    auto& r = o.addComponent<RectTransform>();
    r.anchorMin = r.anchorMax = Vector2(0.0f);
    r.pivot = Vector2(0.0f);
    r.sizeDelta = size;
    r.anchoredPosition = min;
    return o;
  }
  // A button there whose clicks add one to `clicks`.
  Button& addButton(const std::string& name, Vector2 min, Vector2 size, int& clicks, SceneObject* parent = nullptr) {
    auto& b = addRect(name, min, size, parent).addComponent<Button>();
    b.onClick.addListener([&clicks] { ++clicks; });
    return b;
  }

  void push(InputEventKind kind, Vector2 at) { pointer_.push(InputEvent{kind, at, Key::None, 0}); }
  void frame() { engine_.runFrame(1.0f / 60.0f); }
  void press(Vector2 at) {
    push(InputEventKind::PointerDown, at);
    frame();
  }
  void release(Vector2 at) {
    push(InputEventKind::PointerUp, at);
    frame();
  }
  void moveTo(Vector2 at) {
    push(InputEventKind::PointerMove, at);
    frame();
  }

  Engine engine_;
  QueuedInput pointer_;
  SceneObject* canvasObject_ = nullptr;
  Canvas* canvas_ = nullptr;
};

}  // namespace tall::testing
