// A giraffe with four procedural legs on a ground box, played through the real frame loop at a
// fixed 0.125 s (exact in binary, so step fractions land on frames). The feet are children of the
// giraffe: FootFL, FootFR (partners), FootBL, FootBR (partners), each with a dust effect of its own.
// The body is 1 above the ground; each foot's offset puts it 0.5 ahead of or behind the ground spot,
// and a foot steps once the spot is more than 2 away (so that a step's landing, 1.5 from the spot,
// does not call for the next one).
#pragma once

#include "flow/event_manager.h"
#include "flow/flow_fixture.h"
#include "giraffe/ik_foot_solver.h"
#include "giraffe/player.h"
#include "giraffe/player_controller.h"
#include "platform/engine/engine.h"
#include "scenes/giraffe_scene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tall::testing {

inline nlohmann::json legsVec(Vector3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }

inline std::string str(Vector3 v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

class LegsTest : public FlowTest {
 protected:
  static constexpr float kDt = 0.125f;
  static constexpr const char* kFeet[4] = {"FootFL", "FootFR", "FootBL", "FootBR"};

  // The level's tuning; a test changes these before loadLevel().
  float giraffeYaw = 0.0f;
  float runSpeed = 0.0f;  // still unless a test runs
  nlohmann::json footFields = nlohmann::json::object();  // merged into every IKFootSolver
  std::string groundLayer = "Ground";
  nlohmann::json rayLayers = {"Ground"};
  std::vector<nlohmann::json> bodyChildren;  // e.g. leg bones

  void loadLevel() {
    const Quaternion yaw = eulerToRotation({0.0f, giraffeYaw, 0.0f});
    const Vector3 forward = yaw * axis::kForward;
    struct Foot {
      const char* name;
      const char* partner;
      Vector3 local;
      bool left;
    };
    const Foot feet[] = {{"FootFL", "FootFR", {-0.25f, 0.0f, 0.5f}, true},
                         {"FootFR", "FootFL", {0.25f, 0.0f, 0.5f}, false},
                         {"FootBL", "FootBR", {-0.25f, 0.0f, -0.5f}, true},
                         {"FootBR", "FootBL", {0.25f, 0.0f, -0.5f}, false}};
    nlohmann::json children = {
        scenes::giraffeHead({0.0f, 3.0f, 0.6f}),
        scenes::giraffePivot({0.0f, 2.5f, 0.6f}),
        scenes::giraffeBody({0.0f, 1.0f, 0.0f})};
    children[2]["children"] = bodyChildren;
    nlohmann::json objects = {
        scenes::sceneSystemObject(),
        scenes::gameControllerObject(forward),
        {{"name", "Ground"},
         {"layer", groundLayer},
         {"transform", {{"position", {0.0, -0.5, 0.0}}}},
         {"components", {{{"type", "BoxCollider"}, {"size", {40.0, 1.0, 40.0}}}}}},
        {{"name", "FinishLine"}, {"tag", "FinishLine"}, {"transform", {{"position", legsVec(forward * 1000.0f)}}}},
        {{"name", "EndLevel"}, {"active", false}}};
    for (const Foot& f : feet) {
      nlohmann::json solver = {{"type", "IKFootSolver"},
                               {"layer", rayLayers},
                               {"body", "Giraffe/Body"},
                               {"giraffe", "Giraffe"},
                               {"otherFoot", std::string("Giraffe/") + f.partner},
                               {"footOffset", legsVec(forward * (f.local.z > 0.0f ? 0.5f : -0.5f))},
                               {"particle", std::string("Dust") + (f.name + 4)},
                               {"bIsLeftLeg", f.left},
                               {"stepDistance", 2.0}};
      solver.update(footFields);
      children.push_back({{"name", f.name}, {"transform", {{"position", legsVec(f.local)}}}, {"components", {solver}}});
      objects.push_back({{"name", std::string("Dust") + (f.name + 4)}});
    }
    objects.push_back({{"name", "Giraffe"},
                       {"transform", {{"rotation", {0.0, giraffeYaw, 0.0}}}},
                       {"components",
                        {scenes::giraffePlayer(),
                         {{"type", "PlayerController"}, {"runSpeed", runSpeed}, {"runDirection", legsVec(forward)}}}},
                       {"children", children}});
    const nlohmann::json scene = {{"name", "Legs"}, {"objects", objects}};

    Engine& e = startOneSceneBuild("legs.json", scene.dump(2), R"({"layers": {"0": "Default", "8": "GiraffeHead", "9": "Obstacle", "13": "Ground"}})");
    ASSERT_TRUE(e.scenes.loadNow(0));
    frame();
  }

  void frame() { engine().runFrame(kDt); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  IKFootSolver& solver(const std::string& foot) {
    return *engine().world.find("Giraffe/" + foot)->getComponent<IKFootSolver>();
  }
  SceneObject& footObject(const std::string& foot) { return *engine().world.find("Giraffe/" + foot); }
  Vector3 footAt(const std::string& foot) { return footObject(foot).transform().position(); }
  Vector3 footLocal(const std::string& foot) { return footObject(foot).transform().localPosition(); }
  SceneObject& dust(const std::string& foot) { return *engine().world.find("Dust" + foot.substr(4)); }
  Transform& giraffe() { return engine().world.find("Giraffe")->transform(); }
  Player& player() { return *engine().world.findFirstActive<Player>(); }
  void moveGiraffe(Vector3 by) { giraffe().setPosition(giraffe().position() + by); }
};

}  // namespace tall::testing
