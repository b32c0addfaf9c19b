// As a scene starts the game says, one line each, what its parts need of it and do not find: a
// level's state record and canvas, a giraffe and an end level, the layers wall pieces, legs, fruit,
// hives, birds, ropes and lion spawners use.
#include "flow/flow_fixture.h"
#include "flow/level_fault.h"
#include "platform/log/log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tall {
namespace {

using nlohmann::json;

const char* kAllLayers = R"({"layers": {"0": "Default", "8": "GiraffeHead", "9": "Obstacle", "13": "Ground"}})";

json sceneSystem(const char* type) {
  return {{"name", "SceneSystem"}, {"components", {{{"type", "SceneSystem"}, {"sceneType", type}}}}};
}
json gameController() {
  return {{"name", "GameController"}, {"components", {{{"type", "GameController"}, {"gameDirection", {-1, 0, 0}}}}}};
}
json wallPiece() {
  return {{"name", "Piece"},
          {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}}, {{"type", "EndLevelObstacle"}}}},
          {"children", {{{"name", "Anchor"}}}}};
}
json foot(const char* layer) {
  return {{"name", "Foot"},
          {"components",
           {{{"type", "IKFootSolver"}, {"layer", json::array({layer})}, {"body", "Foot"}, {"giraffe", "Foot"}, {"otherFoot", "Foot"}}}}};
}

json withComponent(const char* name, const char* type) {
  return {{"name", name}, {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}}, {{"type", type}}}}};
}

struct Expected {
  const char* component;
  const char* field;
  const char* part;  // a part of the message
};

struct NeedsCase {
  const char* name;
  json objects;
  const char* layers;
  bool asLevel;  // in a level slot of the build list (index 2), or a scene of its own
  std::vector<Expected> faults;  // the needs not met; none of the listed components reports more
};

void PrintTo(const NeedsCase& c, std::ostream* os) { *os << c.name; }

class LevelNeedsTest : public testing::FlowTest, public ::testing::WithParamInterface<NeedsCase> {};

TEST_P(LevelNeedsTest, EachNeedNotMetIsOneFaultOfTheComponentThatHasIt) {
  const NeedsCase& c = GetParam();
  LogCapture log(true);
  FaultCapture faults;
  startOneSceneBuild("level.json", json({{"name", "Level"}, {"objects", c.objects}}).dump(), c.layers);
  if (c.asLevel) engine().scenes.setBuildList({"scenes/logo.json", "scenes/loading.json", "scenes/level.json"});
  ASSERT_TRUE(engine().scenes.loadNow(c.asLevel ? 2 : 0));
  runFrames(1);
  for (const Expected& e : c.faults) {
    SCOPED_TRACE(std::string(e.component) + "." + e.field + ": " + e.part);
    int matching = 0;
    for (const LevelFault& f : faults.of(e.component, e.field)) matching += f.message.find(e.part) != std::string::npos;
    EXPECT_EQ(matching, 1);
    EXPECT_EQ(log.count(std::string(e.component) + (std::string(e.field).empty() ? "" : ".") + e.field + ": " + e.part), 1)
        << "one line in the log";
  }
  if (c.faults.empty()) {
    EXPECT_TRUE(faults.faults().empty()) << faults.faults().front().message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Game, LevelNeedsTest,
    ::testing::Values(
        NeedsCase{"ALogoSceneNeedsNothing", json::array({sceneSystem("Logo")}), kAllLayers, true, {}},
        NeedsCase{"AGameSceneOfItsOwnIsNoLevel", json::array({sceneSystem("Game"), gameController()}), kAllLayers, false, {}},
        NeedsCase{"ALevelNeedsItsStateAndCanvas",
                  json::array({sceneSystem("Game")}),
                  kAllLayers,
                  true,
                  {{"SceneSystem", "", "no GameController in the scene"}, {"SceneSystem", "", "no UIController in the scene"}}},
        NeedsCase{"ALevelStateNeedsAGiraffeAndAnEndLevel",
                  json::array({sceneSystem("Game"), gameController()}),
                  kAllLayers,
                  true,
                  {{"GameController", "", "no Player in the scene"},
                   {"GameController", "", "no EndLevelController in the scene"},
                   {"SceneSystem", "", "no UIController in the scene"}}},
        NeedsCase{"AWallPieceNeedsTheHeadLayer",
                  json::array({sceneSystem("Logo"), wallPiece()}),
                  R"({"layers": {"0": "Default", "9": "Obstacle"}})",
                  false,
                  {{"EndLevelObstacle", "", "no layer is named \"GiraffeHead\""}}},
        NeedsCase{"AFootNeedsItsGroundLayer",
                  json::array({sceneSystem("Logo"), foot("Grund")}),
                  kAllLayers,
                  false,
                  {{"IKFootSolver", "layer", "no layer is named \"Grund\""}}},
        // What the head touches tells the head by its layer, a rope its cutter; a lion spawner
        // places its lions at the giraffe, an approach trigger watches the level's giraffe.
        NeedsCase{"WhatTheHeadOrACutterTouchesNeedsItsLayer",
                  json::array({sceneSystem("Logo"), withComponent("Fruit", "Fruit"), withComponent("Hive", "BeeHive"),
                               withComponent("Bird", "BirdCollision"), withComponent("Rope", "Rope"),
                               withComponent("Spawner", "EnemySpawner")}),
                  R"({"layers": {"0": "Default", "9": "Obstacle", "12": "Enemy", "13": "Ground"}})",
                  false,
                  {{"Fruit", "", "no layer is named \"GiraffeHead\""},
                   {"BeeHive", "", "no layer is named \"GiraffeHead\""},
                   {"BirdCollision", "", "no layer is named \"GiraffeHead\""},
                   {"EnemySpawner", "", "no layer is named \"GiraffeHead\""},
                   {"Rope", "", "no layer is named \"RopeCutter\""}}},
        NeedsCase{"ALionSpawnerAndAnApproachTriggerNeedTheLevelsGiraffe",
                  json::array({sceneSystem("Game"), withComponent("Spawner", "EnemySpawner"),
                               withComponent("Cutter", "ApproachTrigger")}),
                  kAllLayers,
                  true,
                  {{"EnemySpawner", "", "no Player in the scene"},
                   {"ApproachTrigger", "", "no GameController in the scene"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tall
