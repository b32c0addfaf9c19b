// A small level for fruit, hives, ropes and birds, played through the real frame loop at a fixed
// 1/16 s (exact in binary, so tween times land on frames): a giraffe whose head (a kinematic
// trigger sphere on "GiraffeHead") the test moves by hand, a ground box on "Ground", and the
// objects a test adds, built by the helpers below. Effects are small templates of the test's own.
#pragma once

#include "flow/event_manager.h"
#include "flow/flow_fixture.h"
#include "flow/game_controller.h"
#include "giraffe/player.h"
#include "enemies/enemy_controller.h"
#include "level/bee_hive.h"
#include "level/bird.h"
#include "level/fruit.h"
#include "level/rope.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "scenes/giraffe_scene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tall::testing {

using nlohmann::json;

inline json vec3(Vector3 v) { return json::array({v.x, v.y, v.z}); }

class InteractibleTest : public FlowTest {
 protected:
  static constexpr float kDt = 0.0625f;
  // Where the test keeps the head while it touches nothing: behind the giraffe, off the run.
  static constexpr Vector3 kHeadAway{20.0f, 3.0f, -8.0f};

  std::vector<json> objects;

  // --- building blocks -----------------------------------------------------------------------

  // Effect templates, written into the test's assets: "templates/fx/<name>.json".
  static json effectRef(const std::string& name) { return "templates/fx/" + name + ".json"; }

  // A fruit (or, with `component` "BeeHive", a hive): `variants` visual variants of which
  // `active` is the active one (-1: none), and a shattered version of two pieces per variant.
  static json interactibleObject(const std::string& name, Vector3 local, const std::string& component, int variants,
                                 int active, json fields = json::object()) {
    json variantList = json::array(), shattered = json::array();
    for (int i = 0; i < variants; ++i) {
      variantList.push_back({{"name", "Variant" + std::to_string(i)}, {"active", i == active}});
      json pieces = json::array();
      for (int p = 0; p < 2; ++p) {
        pieces.push_back({{"name", "Piece" + std::to_string(p)},
                          {"transform", {{"position", vec3(Vector3(p == 0 ? -0.1f : 0.1f, 0.0f, 0.0f))}}},
                          {"components",
                           {{{"type", "Rigidbody"}, {"isKinematic", true}},
                            {{"type", "SphereCollider"}, {"radius", 0.08}}}}});
      }
      shattered.push_back({{"name", "Bits" + std::to_string(i)}, {"active", false}, {"children", pieces}});
    }
    fields["type"] = component;
    return {{"name", name},
            {"layer", "Interactible"},
            {"transform", {{"position", vec3(local)}}},
            {"components",
             {{{"type", "SphereCollider"}, {"radius", 0.3}},
              {{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", true}},
              fields}},
            {"children", {{{"name", "Variants"}, {"children", variantList}}, {{"name", "Shattered"}, {"children", shattered}}}}};
  }

  // A hanging assembly at `position`: the rope (a 2 m cylinder from 1 to 3 above the assembly,
  // with a trigger box) as child 0, `hanging` as child 1 (its local position is set here, at the
  // rope's lower end) and a glow as the last child.
  static json assembly(const std::string& name, Vector3 position, json hanging) {
    hanging["transform"] = {{"position", vec3(Vector3(0.0f, 0.7f, 0.0f))}};
    const json ropeMesh = {
        {"name", "RopeMesh"},
        {"components",
         json::array({{{"type", "MeshFilter"}, {"primitive", "cylinder"}, {"radius", 0.05}, {"height", 2.0}, {"segments", 6}},
                      {{"type", "MeshRenderer"}, {"materials", {"#A07040"}}}})}};
    const json holder = {{"name", "Holder"}, {"children", json::array({ropeMesh})}};
    const json rope = {
        {"name", "Rope"},
        {"layer", "Interactible"},
        {"transform", {{"position", vec3(Vector3(0.0f, 2.0f, 0.0f))}}},
        {"components",
         json::array({{{"type", "BoxCollider"}, {"size", {0.2, 2.0, 0.2}}, {"isTrigger", true}}, {{"type", "Rope"}}})},
        {"children", json::array({holder})}};
    return {{"name", name},
            {"transform", {{"position", vec3(position)}}},
            {"children", json::array({rope, hanging, {{"name", "Glow"}}})}};
  }

  // A cutter: a kinematic bar on "RopeCutter" at `position`, which the test moves.
  static json cutter(const std::string& name, Vector3 position) {
    return {{"name", name},
            {"layer", "RopeCutter"},
            {"transform", {{"position", vec3(position)}}},
            {"components",
             {{{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
              {{"type", "BoxCollider"}, {"size", {0.1, 0.1, 1.0}}},
              {{"type", "RopeCutter"}}}}};
  }

  // --- the level -----------------------------------------------------------------------------

  // Writes the level with `objects`, loads it and runs its first frame, in which the scene starts.
  void loadLevel(bool withGiraffe = true) {
    json all = {scenes::sceneSystemObject(),
                scenes::gameControllerObject({-1.0f, 0.0f, 0.0f}, ""),
                {{"name", "Ground"},
                 {"layer", "Ground"},
                 {"transform", {{"position", {0.0, -0.25, 0.0}}}},
                 {"components", {{{"type", "BoxCollider"}, {"size", {400.0, 0.5, 40.0}}}}}}};
    if (withGiraffe) all.push_back(giraffeObject());
    for (const json& o : objects) all.push_back(o);
    const json scene = {{"name", "Run"}, {"objects", all}};
    startOneSceneBuild("run.json", scene.dump(2),
                       R"({"layers": {"0": "Default", "8": "GiraffeHead", "9": "Obstacle", "10": "Interactible",
                           "11": "RopeCutter", "12": "Enemy", "13": "Ground"}})");
    std::filesystem::create_directories(dir_ / "assets" / "anim");
    for (const char* fx : {"dust", "burst", "sting", "crumbs"}) {
      writeFile(dir_ / "assets" / "templates" / "fx" / (std::string(fx) + ".json"),
                json({{"name", std::string("Fx_") + fx}}).dump());
    }
    // The game's own lion, with its animation controller.
    for (const char* file : {"templates/lion.json", "anim/lion.json"}) {
      std::filesystem::copy_file(std::string(TALL_SOURCE_DIR "/assets/") + file, dir_ / "assets" / file,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    ASSERT_TRUE(engine().scenes.loadNow(0));
    frame();
  }

  // The game's lion standing at `position` (it does not run).
  static json lion(const std::string& name, Vector3 position) {
    return {{"template", "templates/lion.json"},
            {"name", name},
            {"transform", {{"position", vec3(position)}}},
            {"overrides", json::array({{{"path", "LionBody"}, {"component", "EnemyController"}, {"fields", {{"runSpeed", 0.0}}}}})}};
  }

  json giraffeObject() const {
    // The standard giraffe, its head a trigger that the test moves by hand, away to begin with.
    json head = scenes::giraffeHead(kHeadAway);
    head["components"][1]["isTrigger"] = true;
    return scenes::giraffeObject({head, scenes::giraffePivot({0.0f, 2.5f, 0.0f}), scenes::giraffeBody({0.0f, 1.0f, 0.0f})});
  }

  void frame() { engine().runFrame(kDt); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void seconds(float s) { frames(static_cast<int>(s / kDt + 0.5f)); }

  SceneObject& object(const std::string& path) {
    SceneObject* o = engine().world.find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  // An object anywhere in the scene by its own name (spawned effects and slicer parts are roots).
  SceneObject* named(const std::string& name) {
    for (Transform* root : engine().world.roots()) {
      if (root->object().name() == name) return &root->object();
    }
    return nullptr;
  }
  int rootsNamed(const std::string& name) {
    int n = 0;
    for (Transform* root : engine().world.roots()) n += root->object().name() == name ? 1 : 0;
    return n;
  }
  Transform& head() { return object("Giraffe/Head").transform(); }
  Player& player() { return *object("Giraffe").getComponent<Player>(); }
  int fruitCount() { return GameController::Instance.get()->FruitCount(); }
  void touchWithHead(const SceneObject& o) { head().setPosition(o.transform().position()); }
  void headAway() { head().setPosition(kHeadAway); }
};

}  // namespace tall::testing
