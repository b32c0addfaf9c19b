// A small run along world -x played through the real frame loop at a fixed 0.125 s (exact in
// binary, so tween and shake times land on frames): a giraffe with the real Player, a head
// (sphere, kinematic body, layer GiraffeHead), optionally a neck rope with its collision handler,
// and one tree branch ahead whose collider object sits below the visible branch.
#pragma once

#include "flow/event_manager.h"
#include "flow/flow_fixture.h"
#include "flow/game_controller.h"
#include "giraffe/player.h"
#include "level/tree_branch.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "scenes/giraffe_scene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tall::testing {

inline nlohmann::json vec(Vector3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }

class LevelTest : public FlowTest {
 protected:
  static constexpr float kDt = 0.125f;

  // The level's layout; a test changes these before loadLevel().
  Vector3 giraffeStart{0.0f, 0.0f, 0.0f};
  Vector3 headLocal{0.0f, 3.0f, 0.0f};
  // The visible branch, ahead along -x at head height and off to the side of the run, so that
  // neither head nor neck touches it until a test moves something.
  Vector3 branchPosition{-5.0f, 3.0f, 3.0f};
  nlohmann::json branchFields = {{"type", "TreeBranch"}};
  bool withNeck = false;
  bool branchHasParent = true;
  bool branchHasCollider = true;
  std::vector<nlohmann::json> extraObjects;

  nlohmann::json branchObject() const {
    nlohmann::json components = nlohmann::json::array();
    // Solid in the level data: the branch makes it a trigger itself when the scene starts.
    if (branchHasCollider) components.push_back({{"type", "BoxCollider"}, {"size", {1.0, 1.0, 1.0}}});
    components.push_back({{"type", "RopeCollider"}});
    components.push_back(branchFields);
    nlohmann::json hit = {{"name", "Hit"}, {"layer", "Obstacle"}, {"components", components}};
    if (!branchHasParent) {
      hit["transform"] = {{"position", vec(branchPosition)}};
      return hit;
    }
    return {{"name", "Branch"}, {"transform", {{"position", vec(branchPosition)}}}, {"children", {hit}}};
  }

  // Writes the level, loads it and runs its first frame, in which the scene starts.
  void loadLevel() {
    nlohmann::json children = {
        scenes::giraffeHead(headLocal),
        scenes::giraffePivot({0.0f, 2.5f, 0.0f}),
        scenes::giraffeBody({0.0f, 1.0f, 0.0f}),
        {{"name", "NeckBase"}, {"transform", {{"position", {0.0, 1.5, 0.0}}}}}};
    if (withNeck) {
      children.push_back({{"name", "Neck"},
                          {"components",
                           {{{"type", "ParticleRope"},
                             {"startPin", "Giraffe/NeckBase"},
                             {"endPin", "Giraffe/Head"},
                             {"particleCount", 12},
                             {"gravity", {0.0, 0.0, 0.0}}},
                            {{"type", "NeckCollisionHandler"}}}}});
    }
    nlohmann::json giraffe = {{"name", "Giraffe"},
                              {"transform", {{"position", vec(giraffeStart)}}},
                              {"components", nlohmann::json::array({scenes::giraffePlayer()})},
                              {"children", children}};
    nlohmann::json objects = {
        scenes::sceneSystemObject(),
        scenes::gameControllerObject({-1.0f, 0.0f, 0.0f}, ""),
        giraffe,
        branchObject()};
    for (const nlohmann::json& o : extraObjects) objects.push_back(o);
    const nlohmann::json scene = {{"name", "Run"}, {"objects", objects}};

    startOneSceneBuild("run.json", scene.dump(2), scenes::kGiraffeLayers);
    beforeLoad();
    ASSERT_TRUE(engine().scenes.loadNow(0));
    frame();
  }
  // Runs after the engine starts and before the scene loads (extra component types).
  virtual void beforeLoad() {}

  void frame() { engine().runFrame(kDt); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  Player& player() { return *engine().world.findFirstActive<Player>(); }
  SceneObject& hitObject() {
    return *engine().world.find(branchHasParent ? "Branch/Hit" : "Hit");
  }
  TreeBranch& branch() { return *hitObject().getComponent<TreeBranch>(); }
  Transform& visibleBranch() { return engine().world.find("Branch")->transform(); }
  Transform& head() { return engine().world.find("Giraffe/Head")->transform(); }
  Transform& giraffe() { return engine().world.find("Giraffe")->transform(); }
  Collider& headCollider() { return *engine().world.find("Giraffe/Head")->getComponent<Collider>(); }
  // Both of the branch's colliders are gone (or on their way out at the frame's end).
  bool spent() { return !hitObject().getComponent<Collider>() && !hitObject().getComponent<RopeCollider>(); }
};

}  // namespace tall::testing
