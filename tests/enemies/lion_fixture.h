// A small stretch of run played through the real frame loop at a fixed 1/16 s (exact in binary, so
// run distances, leap steps and attack timers land on frames): a standing giraffe with the real
// Player and three attack positions, and one lion whose root stands ahead of it along +x, running
// along -x. The lion's bones are a body with a head and a tail on ball joints; its child 2 is the
// warning sign.
#pragma once

#include "enemies/enemy.h"
#include "enemies/enemy_controller.h"
#include "flow/event_manager.h"
#include "flow/flow_fixture.h"
#include "giraffe/player.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "scenes/giraffe_scene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tall::testing {

inline nlohmann::json lionVec(Vector3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }

inline void expectNearV(Vector3 actual, Vector3 expected, const std::string& what, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " (x)";
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " (y)";
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " (z)";
}

class LionTest : public FlowTest {
 protected:
  static constexpr float kDt = 0.0625f;

  // The layout; a test changes these before loadLevel().
  Vector3 lionStart{10.0f, 0.0f, 0.0f};
  float lionYaw = -90.0f;  // facing -x
  nlohmann::json controllerFields = {{"type", "EnemyController"},
                                     {"runSpeed", 4.0},
                                     {"runDirection", {-1.0, 0.0, 0.0}},
                                     {"minAttackDistance", 2.0},
                                     {"attackDuration", 2.0},
                                     {"attackPos", "Giraffe/AttackPositions/Middle"}};
  bool attackPositionsHaveBodies = true;
  bool headHasBody = true;
  bool withCamera = true;
  bool withSceneLion = true;
  // Attack positions under the giraffe's last child, in lane order.
  int attackPositionCount = 3;
  // What the level data leaves switched on the bones; the first frame overrides it.
  bool bonesKinematicInData = false;
  std::vector<nlohmann::json> extraObjects;
  Handle<SceneObject> lionRootObject;
  // More asset files (templates), by path below the assets folder.
  std::vector<std::pair<std::string, std::string>> extraFiles;

  nlohmann::json attackPosition(const char* name, Vector3 local) const {
    nlohmann::json o = {{"name", name}, {"transform", {{"position", lionVec(local)}}}};
    if (attackPositionsHaveBodies) {
      o["components"] = {{{"type", "Rigidbody"}, {"isKinematic", true}, {"detectCollisions", false}}};
    }
    return o;
  }

  nlohmann::json attackPositions() const {
    const nlohmann::json all = {attackPosition("Left", {0.0, 0.0, -0.5}), attackPosition("Middle", {0.5, 0.5, 0.0}),
                                attackPosition("Right", {0.0, 0.0, 0.5})};
    nlohmann::json some = nlohmann::json::array();
    for (int i = 0; i < attackPositionCount; ++i) some.push_back(all[static_cast<size_t>(i)]);
    return some;
  }

  nlohmann::json lionRoot() const {
    nlohmann::json headComponents = {{{"type", "SphereCollider"}, {"radius", 0.25}}};
    if (headHasBody) {
      headComponents.push_back({{"type", "Rigidbody"}, {"mass", 5.0}, {"isKinematic", bonesKinematicInData}});
      headComponents.push_back({{"type", "BallJoint"}, {"connectedBody", "LionRoot/Lion/Body"}, {"anchor", {0, 0, -0.2}}});
    }
    nlohmann::json head = {{"name", "Head"},
                           {"layer", "Enemy"},
                           {"transform", {{"position", {0.0, 0.3, 0.7}}}},
                           {"components", headComponents}};
    nlohmann::json tail = {
        {"name", "Tail"},
        {"layer", "Enemy"},
        {"transform", {{"position", {0.0, 0.1, -0.7}}, {"rotation", {30.0, 0.0, 0.0}}}},
        {"components",
         {{{"type", "CapsuleCollider"}, {"radius", 0.05}, {"height", 0.6}, {"direction", 2}},
          {{"type", "Rigidbody"}, {"mass", 1.0}, {"isKinematic", bonesKinematicInData}},
          {{"type", "BallJoint"}, {"connectedBody", "LionRoot/Lion/Body"}, {"anchor", {0, 0, 0.3}}}}}};
    nlohmann::json body = {{"name", "Body"},
                           {"layer", "Enemy"},
                           {"components",
                            {{{"type", "BoxCollider"}, {"size", {0.5, 0.5, 1.0}}},
                             {{"type", "Rigidbody"}, {"mass", 20.0}, {"isKinematic", bonesKinematicInData}}}},
                           {"children", {head, tail}}};
    nlohmann::json lion = {
        {"name", "Lion"},
        {"layer", "Enemy"},
        {"transform", {{"position", {0.0, 0.5, 0.0}}}},
        {"components",
         {{{"type", "Rigidbody"}, {"isKinematic", false}},
          {{"type", "BoxCollider"}, {"size", {0.6, 0.6, 1.2}}},
          {{"type", "Animator"}, {"controller", "anim/lion.json"}},
          {{"type", "Enemy"}, {"body", "LionRoot/Lion/Body"}, {"head", "LionRoot/Lion/Body/Head"}},
          controllerFields}},
        {"children", {body, {{"name", "Mane"}}, {{"name", "WarningSign"}, {"active", false}, {"transform", {{"position", {0.0, 1.0, 0.5}}}}}}}};
    return {{"name", "LionRoot"},
            {"transform", {{"position", lionVec(lionStart)}, {"rotation", {0.0, lionYaw, 0.0}}}},
            {"children", {lion}}};
  }

  // Writes the level, loads it and runs its first frame.
  void loadLevel() {
    // The standard giraffe, its attack positions under its last child.
    const nlohmann::json giraffe = scenes::giraffeObject(
        {scenes::giraffeHead({0.0f, 3.0f, 0.0f}), scenes::giraffePivot({0.0f, 2.5f, 0.0f}),
         scenes::giraffeBody({0.0f, 1.0f, 0.0f}),
         {{"name", "AttackPositions"}, {"transform", {{"position", {0.0, 1.5, 0.0}}}}, {"children", attackPositions()}}});
    nlohmann::json objects = {
        scenes::sceneSystemObject(),
        scenes::gameControllerObject({-1.0f, 0.0f, 0.0f}, ""),
        {{"name", "Ground"},
         {"transform", {{"position", {0.0, -0.5, 0.0}}}},
         {"components", {{{"type", "BoxCollider"}, {"size", {100.0, 1.0, 100.0}}}}}},
        giraffe};
    if (withSceneLion) objects.push_back(lionRoot());
    if (withCamera) {
      objects.push_back({{"name", "MainCamera"},
                         {"transform", {{"position", {6.0, 4.0, 6.0}}, {"rotation", {20.0, -135.0, 0.0}}}},
                         {"components", {{{"type", "Camera"}, {"isMain", true}}}}});
    }
    for (const nlohmann::json& o : extraObjects) objects.push_back(o);
    const nlohmann::json scene = {{"name", "Lions"}, {"objects", objects}};

    // Run, idle and leap as three states; "Idle" from any state.
    const char* controller = R"({
      "initial": "Run",
      "states": [
        {"name": "Run", "loop": true, "clip": {"length": 0.5, "tracks": [
          {"path": "Body/Tail", "property": "localRotation", "keys": [[0, 30, 0, 0], [0.25, 30, 20, 0], [0.5, 30, 0, 0]]}]}},
        {"name": "Idle", "loop": true, "clip": {"length": 1.0, "tracks": []}}
      ],
      "transitions": [{"from": "Any", "to": "Idle", "trigger": "Idle"}]
    })";
    writeFile(dir_ / "assets" / "anim" / "lion.json", controller);
    for (const auto& [path, text] : extraFiles) writeFile(dir_ / "assets" / path, text);
    // As in the game: a lion's bones and colliders pass through one another.
    writeFile(dir_ / "assets" / "settings" / "physics.json",
              R"({"gravity": [0, -9.81, 0], "fixedDeltaTime": 0.02, "ignore": [["Enemy", "Enemy"]]})");
    startOneSceneBuild("lions.json", scene.dump(2),
                       R"({"layers": {"0": "Default", "8": "GiraffeHead", "10": "Interactible", "12": "Enemy"}})");
    LogCapture log;
    const bool loaded = engine().scenes.loadNow(0);
    std::string lines;
    for (const std::string& l : log.lines()) lines += l + "\n";
    ASSERT_TRUE(loaded) << lines;
    if (withSceneLion) lionRootObject = engine().world.find("LionRoot");
    frame();
  }

  void frame() { engine().runFrame(kDt); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Runs frames until `done` holds, at most `limit` of them; the number run.
  template <class Pred>
  int framesUntil(Pred done, int limit = 400) {
    int n = 0;
    while (!done() && n < limit) {
      frame();
      ++n;
    }
    return n;
  }

  // Paths below "LionRoot/" are found from the lion's root wherever it hangs now.
  SceneObject& object(const char* path) {
    const std::string_view p(path);
    const std::string_view rootPrefix = "LionRoot";
    if (p.substr(0, rootPrefix.size()) == rootPrefix && lionRootObject) {
      if (p.size() == rootPrefix.size()) return *lionRootObject.get();
      return lionRootObject->transform().find(p.substr(rootPrefix.size() + 1))->object();
    }
    return *engine().world.find(path);
  }
  Transform& lionRootT() { return object("LionRoot").transform(); }
  SceneObject& lion() { return object("LionRoot/Lion"); }
  EnemyController& controller() { return *lion().getComponent<EnemyController>(); }
  Enemy& enemy() { return *lion().getComponent<Enemy>(); }
  Rigidbody& bone(const char* path) { return *object(path).getComponent<Rigidbody>(); }
  Rigidbody& bodyBone() { return bone("LionRoot/Lion/Body"); }
  Rigidbody& headBone() { return bone("LionRoot/Lion/Body/Head"); }
  Collider& boneCollider(const char* path) { return *object(path).getComponent<Collider>(); }
  Rigidbody& mainBody() { return *lion().getComponent<Rigidbody>(); }
  Collider& mainCollider() { return *lion().getComponent<Collider>(); }
  Animator& anim() { return *lion().getComponent<Animator>(); }
  SceneObject& warningSign() { return object("LionRoot/Lion/WarningSign"); }
  Player& player() { return *engine().world.findFirstActive<Player>(); }
  Transform& attackPosition(const char* name) {
    return object((std::string("Giraffe/AttackPositions/") + name).c_str()).transform();
  }
};

}  // namespace tall::testing
