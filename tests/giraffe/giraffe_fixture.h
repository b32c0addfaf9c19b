// A small level played through the real frame loop at a fixed 0.125 s (exact in binary, so run
// distances and tween fractions land on frames): a giraffe with a head, a pivot and a body, a
// finish line ahead of it along +z, and an inactive end-level area. The pointer is scripted.
#pragma once

#include "flow/event_manager.h"
#include "flow/flow_fixture.h"
#include "giraffe/player.h"
#include "giraffe/player_controller.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "scenes/giraffe_scene.h"
#include "support/hub_watcher.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace tall::testing {

inline void expectNear(Vector3 actual, Vector3 expected, const std::string& what, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " (x)";
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " (y)";
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " (z)";
}

inline nlohmann::json vec(Vector3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }
inline nlohmann::json vec(Vector2 v) { return nlohmann::json::array({v.x, v.y}); }

// The run's hub events while it lives (progress reports and the finish line); at the finish line
// it also notes whether the end-level area was already active and the giraffe already played it.
struct RunWatcher {
  HubWatcher hub{{"NotifyUI", "OnPassFinishLine"}};
  bool endLevelActiveAtFinish = false;
  bool playingEndLevelAtFinish = false;

  RunWatcher() {
    hub.onFire("OnPassFinishLine", [this] {
      SceneObject* endLevel = engine().world.find("EndLevel");
      endLevelActiveAtFinish = endLevel && endLevel->activeSelf();
      Player* p = engine().world.findFirstActive<Player>();
      playingEndLevelAtFinish = p && p->BIsPlayingEndLevel();
    });
  }
  std::vector<float> progress() const { return hub.args<float>("NotifyUI"); }
  int finishLinePasses() const { return hub.count("OnPassFinishLine"); }
  std::vector<std::string> order() const { return hub.order(); }
};

class GiraffeTest : public FlowTest {
 protected:
  static constexpr float kDt = 0.125f;
  static constexpr float kHeadRadius = 0.25f;  // a head diameter of 0.5

  // The level's tuning; a test changes these before loadLevel().
  Vector3 giraffeStart{5.0f, 0.0f, -3.0f};
  Vector3 headLocal{0.0f, 3.0f, 0.0f};
  nlohmann::json playerFields = scenes::giraffePlayer();
  // Still by default, so that steering cases read the head's offset alone.
  nlohmann::json controllerFields = {{"type", "PlayerController"}, {"runSpeed", 0.0}};
  nlohmann::json headObject;  // null: the standard head (sphere, kinematic body, two children)
  bool withFinishLine = true;
  Vector3 finishLinePosition{5.0f, 0.0f, 7.0f};  // 10 ahead of the giraffe along +z
  std::vector<nlohmann::json> extraObjects;
  Vector3 pivotLocal{0.0f, 2.5f, 0.0f};
  Vector3 gameDirection{0.0f, 0.0f, 1.0f};
  std::vector<nlohmann::json> giraffeComponents;  // after the Player and its controller
  std::vector<nlohmann::json> giraffeChildren;    // after the head, the pivot and the body
  std::vector<nlohmann::json> bodyChildren;
  // Runs on the started engine before the level loads (test components, clock settings).
  std::function<void(Engine&)> beforeLoad;

  QueuedInput pointer;

  nlohmann::json standardHead() const { return scenes::giraffeHead(headLocal, kHeadRadius); }

  // Writes the level, loads it and runs its first frame, in which the scene starts.
  void loadLevel() {
    nlohmann::json body = scenes::giraffeBody({0.0f, 1.0f, 0.0f});
    body["components"] = {{{"type", "BoxCollider"}, {"size", {1.0, 1.0, 2.0}}}};
    if (!bodyChildren.empty()) body["children"] = bodyChildren;
    nlohmann::json giraffe = {
        {"name", "Giraffe"},
        {"transform", {{"position", vec(giraffeStart)}}},
        {"components", {playerFields, controllerFields}},
        {"children",
         {headObject.is_null() ? standardHead() : headObject,
          scenes::giraffePivot(pivotLocal),
          body}}};
    for (const nlohmann::json& c : giraffeComponents) giraffe["components"].push_back(c);
    for (const nlohmann::json& c : giraffeChildren) giraffe["children"].push_back(c);
    nlohmann::json objects = {
        scenes::sceneSystemObject(),
        scenes::gameControllerObject(gameDirection),
        giraffe,
        {{"name", "EndLevel"}, {"active", false}, {"transform", {{"position", {5, 0, 20}}}}}};
    if (withFinishLine) {
      objects.push_back(
          {{"name", "FinishLine"}, {"tag", "FinishLine"}, {"transform", {{"position", vec(finishLinePosition)}}}});
    }
    for (const nlohmann::json& o : extraObjects) objects.push_back(o);
    const nlohmann::json scene = {{"name", "Run"}, {"objects", objects}};

    Engine& e = startOneSceneBuild("run.json", scene.dump(2), scenes::kGiraffeLayers);
    // One pixel of drag is one unit on the axes, so offsets read straight from the formula.
    e.input.setAxisSensitivity(kAxisMouseX, 1.0f);
    e.input.setAxisSensitivity(kAxisMouseY, 1.0f);
    e.input.setSource(&pointer);
    if (beforeLoad) beforeLoad(e);
    ASSERT_TRUE(e.scenes.loadNow(0));
    frame();
  }

  void frame() { engine().runFrame(kDt); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void press(Vector2 at) { pointer.push({InputEventKind::PointerDown, at, Key::None, 0}); }
  void moveTo(Vector2 to) { pointer.push({InputEventKind::PointerMove, to, Key::None, 0}); }
  void release(Vector2 at) { pointer.push({InputEventKind::PointerUp, at, Key::None, 0}); }

  Player& player() { return *engine().world.findFirstActive<Player>(); }
  PlayerController& controller() { return *engine().world.findFirstActive<PlayerController>(); }
  Transform& head() { return engine().world.find("Giraffe/Head")->transform(); }
  Transform& giraffe() { return engine().world.find("Giraffe")->transform(); }
  // The head relative to the giraffe, in the world frame (what the windows bound).
  Vector3 headOffset() { return head().position() - giraffe().position(); }
  void placeHead(Vector3 offsetFromGiraffe) { head().setPosition(giraffe().position() + offsetFromGiraffe); }

  // The horizontal window as clamping sees it now: the head is pushed far below and far above
  // along world x and clamped each time. The head is left at its offset from before.
  Vector2 horizontalWindow() { return probeWindow(0); }
  Vector2 verticalWindow() { return probeWindow(1); }
  Vector2 acrossWindow() { return probeWindow(2); }

 private:
  Vector2 probeWindow(int axis) {
    const Vector3 before = headOffset();
    Vector3 dim(0.0f);
    dim[axis] = 1.0f;
    Vector2 window;
    Vector3 far = before;
    far[axis] = -1000.0f;
    placeHead(far);
    player().SetHeadPositionXY(Vector3(0.0f), dim);
    window.x = headOffset()[axis];
    far[axis] = 1000.0f;
    placeHead(far);
    player().SetHeadPositionXY(Vector3(0.0f), dim);
    window.y = headOffset()[axis];
    placeHead(before);
    return window;
  }
};

}  // namespace tall::testing
