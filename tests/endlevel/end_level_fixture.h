// A small end level played through the real frame loop at a fixed 1/64 s (exact in binary, so
// game times add up without drift): a giraffe whose head (a kinematic sphere on "GiraffeHead") the
// test moves by hand, and an end-level area with its controller, a dummy giraffe and wall templates
// of the test's own, each two pieces: a solid one off to the side and the one above the gap, which
// holds the outline, the gap point and the effect anchor.
#pragma once

#include "endlevel/end_level_controller.h"
#include "endlevel/end_level_obstacle.h"
#include "endlevel/end_level_point.h"
#include "flow/event_manager.h"
#include "flow/flow_fixture.h"
#include "flow/game_controller.h"
#include "giraffe/player.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/mesh/mesh_renderer.h"
#include "scenes/giraffe_scene.h"
#include "support/hub_watcher.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace tall::testing {

using nlohmann::json;

class EndLevelFixture : public FlowTest {
 protected:
  static constexpr float kDt = 1.0f / 64.0f;
  static constexpr float kEndLevelX = -20.0f;
  // The gap's centre in a wall, from the wall's own place: height and side.
  static constexpr float kGapY = 3.0f, kGapZ = 0.5f;
  // The solid piece, off to the other side at the gap's height.
  static constexpr float kSolidZ = -1.0f;
  // Where the head waits, before the first wall, far from the gap across the run.
  static constexpr Vector3 kHeadAway{10.0f, kGapY, -3.0f};

  // The level's tuning; a test changes these before loadLevel().
  Vector3 gameDirection{-1.0f, 0.0f, 0.0f};
  int templateCount = 5;
  json controllerFields = json::object();
  bool solidHasEffect = true;
  int maximumHealth = 3;
  std::vector<json> extraObjects;

  static json vec3(Vector3 v) { return json::array({v.x, v.y, v.z}); }

  static json piece(const std::string& name, Vector3 at, json children, bool withEffect) {
    json obstacle = {{"type", "EndLevelObstacle"}};
    if (withEffect) obstacle["particleToPlay"] = "templates/fx/chips.json";
    children.push_back({{"name", "Anchor"}, {"transform", {{"position", {0.25, 0.0, 0.0}}}}});
    return {{"name", name},
            {"layer", "Obstacle"},
            {"transform", {{"position", vec3(at)}}},
            {"components", {{{"type", "BoxCollider"}, {"size", {0.4, 1.0, 1.0}}, {"isTrigger", true}}, obstacle}},
            {"children", children}};
  }

  // A wall: the solid piece, and the piece above the gap with the outline (child 0 / 0 / 0 of the
  // gap point's parent), the gap point one below it and the anchor last.
  json wallTemplate(int k) const {
    const json outline = {{"name", "OutlineMount"},
                          {"children",
                           {{{"name", "Outline"},
                             {"children",
                              {{{"name", "Panel"},
                                {"components",
                                 {{{"type", "MeshFilter"}, {"primitive", "box"}, {"size", {0.04, 1.0, 1.0}}},
                                  {{"type", "MeshRenderer"}, {"materials", {"#FFFFFF"}}}}}}}}}}}};
    const json gapPoint = {{"name", "GapPoint"},
                           {"tag", "WallGap"},
                           {"transform", {{"position", {0.0, -1.0, 0.0}}}},
                           {"components", {{{"type", "SphereCollider"}, {"radius", 0.3}}, {{"type", "EndLevelPoint"}}}}};
    return {{"name", "Wall" + std::to_string(k)},
            {"children",
             {piece("Solid", Vector3(0.0f, kGapY, kSolidZ), json::array(), solidHasEffect),
              piece("OverGap", Vector3(0.0f, kGapY + 1.0f, kGapZ), {outline, gapPoint}, true)}}};
  }

  // Writes the level and its templates, loads it and runs its first frame; the end-level area
  // waits inactive, as it does before the finish line.
  void loadLevel() {
    json prefabs = json::array();
    for (int k = 0; k < templateCount; ++k) prefabs.push_back("templates/walls/wall" + std::to_string(k) + ".json");
    json controller = {{"type", "EndLevelController"},
                       {"dummyGiraffe", "EndLevel/DummyGiraffe"},
                       {"dummyGiraffeHead", "EndLevel/DummyGiraffe/Head"},
                       {"endLevelParticles", "templates/fx/confetti.json"},
                       {"obstacles", "EndLevel/Walls"},
                       {"wallPrefabs", prefabs}};
    controller.update(controllerFields);
    const json endLevel = {{"name", "EndLevel"},
                           {"active", false},
                           {"transform", {{"position", vec3(Vector3(kEndLevelX, 0.0f, 0.0f))}}},
                           {"children",
                            {{{"name", "Controller"}, {"components", {controller}}},
                             {{"name", "Walls"}},
                             {{"name", "DummyGiraffe"}, {"children", {{{"name", "Head"}}}}}}}};
    // The standard giraffe with the levels' head window and the test's health.
    json giraffe = scenes::giraffeObject({scenes::giraffeHead(kHeadAway), scenes::giraffePivot({0.0f, 2.5f, 0.0f}),
                                          scenes::giraffeBody({0.0f, 1.0f, 0.0f})});
    json& player = giraffe["components"][0];
    player["headClampXMinMax"] = {-1.6, 1.6};
    player["headClampYMinMax"] = {2.9, 4.7};
    player["maximumHealth"] = maximumHealth;
    json objects = {scenes::sceneSystemObject(), scenes::gameControllerObject(gameDirection), giraffe, endLevel};
    for (const json& o : extraObjects) objects.push_back(o);
    const json scene = {{"name", "End"}, {"objects", objects}};
    startOneSceneBuild("end.json", scene.dump(2),
                       R"({"layers": {"0": "Default", "8": "GiraffeHead", "9": "Obstacle", "10": "Interactible",
                           "12": "Enemy"}})");
    for (int k = 0; k < templateCount; ++k) {
      writeFile(dir_ / "assets" / "templates" / "walls" / ("wall" + std::to_string(k) + ".json"), wallTemplate(k).dump(2));
    }
    writeFile(dir_ / "assets" / "templates" / "fx" / "chips.json", json({{"name", "Chips"}}).dump());
    writeFile(dir_ / "assets" / "templates" / "fx" / "confetti.json",
              json({{"name", "Confetti"}, {"transform", {{"rotation", {-90.0, 0.0, 0.0}}}}}).dump());
    ASSERT_TRUE(engine().scenes.loadNow(0));
    frame();
  }

  // What the finish line does: the end-level area comes alive (and lays out its walls on its first
  // frame), the dummy head is the giraffe's to move, and the giraffe plays the end level.
  void enterEndLevel() {
    object("EndLevel").setActive(true);
    player().DummyGiraffeHead(ObjectRef(&object("EndLevel/DummyGiraffe/Head")));
    player().BIsPlayingEndLevel(true);
    frame();
  }

  void frame() { engine().runFrame(kDt); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void seconds(float s) { frames(static_cast<int>(s / kDt + 0.5f)); }
  float now() { return engine().clock.time(); }

  SceneObject& object(const std::string& path) {
    SceneObject* o = engine().world.find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  // The scene's roots of this name (spawned effects are roots).
  std::vector<SceneObject*> rootsNamed(const std::string& name) {
    std::vector<SceneObject*> found;
    for (Transform* root : engine().world.roots()) {
      if (root->object().name() == name) found.push_back(&root->object());
    }
    return found;
  }
  Player& player() { return *object("Giraffe").getComponent<Player>(); }
  Transform& head() { return object("Giraffe/Head").transform(); }
  EndLevelController& controller() {
    EndLevelController* c = EndLevelController::instance();
    if (!c) throw std::runtime_error("no end level");
    return *c;
  }
  SceneObject& wall(int k) {
    const std::vector<ObjectRef>& walls = controller().SpawnedWalls();
    if (k >= static_cast<int>(walls.size()) || !walls[static_cast<size_t>(k)]) throw std::runtime_error("no wall " + std::to_string(k));
    return *walls[static_cast<size_t>(k)].get();
  }
  SceneObject& solidOf(int k) { return part(k, "Solid"); }
  SceneObject& overGapOf(int k) { return part(k, "OverGap"); }
  SceneObject& part(int k, const std::string& path) {
    Transform* t = wall(k).transform().find(path);
    if (!t) throw std::runtime_error(wall(k).name() + " has no " + path);
    return t->object();
  }
  Vector3 gapOf(int k) { return part(k, "OverGap/GapPoint").transform().position(); }
  Color outlineOf(int k) { return part(k, "OverGap/OutlineMount/Outline/Panel").getComponent<MeshRenderer>()->mainColor(); }
  bool colliderOn(SceneObject& o) {
    const Collider* c = o.getComponent<Collider>();
    return c && c->enabled();
  }

  // The head lined up in front of wall k for a frame, then on the wall's plane: the wall is passed.
  void passWall(int k) {
    const Vector3 gap = gapOf(k);
    head().setPosition(gap + Vector3(3.0f, 0.0f, 0.0f));
    frame();
    head().setPosition(gap + Vector3(0.5f, 0.0f, 0.0f));
    frame();
  }
};

}  // namespace tall::testing
