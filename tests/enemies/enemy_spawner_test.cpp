/*
 * Checks how a spawner turns its level data into lions: the size of its trigger box, the place,
 * name and settings of the lion in each lane, what sets it off, and how faults in the data are
 * reported. Each test edits spawnerFields, calls loadWithSpawner() and then either starts the game
 * or moves a body into the box. The lions are found afterwards through their active controllers.
 * The scene's own lion is left out, so the spawned ones are the only ones counted.
 */
#include "lion_fixture.h"

#include "enemies/enemy_spawner.h"
#include "flow/level_fault.h"
#include "platform/physics/collider.h"

namespace tall {
namespace {

using testing::expectNearV;
using testing::LionTest;

// A lion template as small as the spawner needs: the lion object (with the controller and a body)
// stands 0.5 above the enemy root, with the sign as its child 2.
constexpr const char* kLionTemplate = R"({
  "name": "Lion",
  "children": [{
    "name": "LionBody", "layer": "Enemy", "transform": {"position": [0, 0.5, 0]},
    "components": [
      {"type": "Rigidbody", "isKinematic": true},
      {"type": "BoxCollider", "size": [0.6, 0.6, 1.2]},
      {"type": "Enemy", "body": "LionBody/Bones", "head": "LionBody/Bones"},
      {"type": "EnemyController", "minAttackDistance": 0.5}
    ],
    "children": [
      {"name": "Bones", "layer": "Enemy", "components": [{"type": "SphereCollider", "radius": 0.3}, {"type": "Rigidbody"}]},
      {"name": "Mane"},
      {"name": "WarningSign", "active": false}
    ]
  }]
})";

// The same with the controller left off.
constexpr const char* kLionWithoutController = R"({
  "name": "Cat", "children": [{"name": "CatBody", "components": [{"type": "Rigidbody", "isKinematic": true}]}]
})";

class Spawner : public LionTest {
 protected:
  // Without the scene lion, fixture helpers that look below LionRoot, such as lion() and
  // controller(), have nothing to find; use controllerOf() here.
  Spawner() {
    withSceneLion = false;
    extraFiles = {{"templates/lion.json", kLionTemplate}, {"templates/cat.json", kLionWithoutController}};
  }

  Vector3 spawnerAt{-5.0f, 0.0f, 0.0f};
  // A run speed of 0 keeps the lions where they spawn, so their places can be checked. The attack
  // durations 7, 8 and 9 differ so that each lion can be matched to its own entry.
  nlohmann::json spawnerFields = {{"type", "EnemySpawner"},
                                  {"bSpawnAtStart", true},
                                  {"gameDirection", {-1.0, 0.0, 0.0}},
                                  {"spawnOffsetHorizontal", 3.0},
                                  {"enemiesToSpawn", {"templates/lion.json"}},
                                  {"spawnInfos",
                                   {{{"runSpeed", 0.0}, {"attackDuration", 7.0}, {"spawnLocation", "LEFT"}},
                                    {{"runSpeed", 0.0}, {"attackDuration", 8.0}, {"spawnLocation", "MIDDLE"}},
                                    {{"runSpeed", 0.0}, {"attackDuration", 9.0}, {"spawnLocation", "RIGHT"}}}}};

  void loadWithSpawner() {
    // This copies spawnerAt and spawnerFields into the level, so change them before the call. It
    // also appends, so a test that loads more than once must clear extraObjects first or it gets a
    // second spawner.
    extraObjects.push_back({{"name", "Spawner"},
                            {"transform", {{"position", testing::lionVec(spawnerAt)}}},
                            {"components", {{{"type", "BoxCollider"}, {"size", {1.0, 1.0, 1.0}}}, spawnerFields}}});
    loadLevel();
  }

  BoxCollider& box() { return *engine().world.find("Spawner")->getComponent<BoxCollider>(); }
  std::vector<SceneObject*> lions() {
    std::vector<SceneObject*> found;
    for (EnemyController* c : engine().world.findAllActive<EnemyController>()) {
      // The controller sits on the lion object, the root's first child, so its parent is the root,
      // which carries the spawned name. controllerOf() goes the other way.
      found.push_back(&c->transform().parent()->object());
    }
    return found;
  }
  SceneObject* lionNamed(const std::string& name) {
    for (SceneObject* l : lions()) {
      if (l->name() == name) return l;
    }
    return nullptr;
  }
  EnemyController& controllerOf(SceneObject& root) { return *root.transform().child(0)->object().getComponent<EnemyController>(); }
  // Moves the giraffe's head (or another body) to `where`, then runs a frame for physics to see it.
  void moveTo(const char* path, Vector3 where) {
    engine().world.find(path)->transform().setPosition(where);
    frame();
  }
};

TEST_F(Spawner, TheBoxGrowsAcrossTheRunAndUpwardsForEveryRunDirection) {
  struct Case {
    Vector3 d;
    Vector3 size;
  };
  // The box starts as a cube of 1, and a size of 10 is added to the two axes across the run: 1 +
  // 10 = 11. The axis along the run stays at 1, whichever sign the direction has.
  const Case cases[] = {{{-1, 0, 0}, {1, 11, 11}}, {{1, 0, 0}, {1, 11, 11}}, {{0, 0, 1}, {11, 11, 1}}, {{0, 0, -1}, {11, 11, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "d = (" << c.d.x << ", " << c.d.y << ", " << c.d.z << ")");
    extraObjects.clear();
    spawnerFields["gameDirection"] = testing::lionVec(c.d);
    spawnerFields["boxColliderSize"] = 10.0;
    spawnerAt = Vector3(-20.0f, 0.0f, 0.0f);  // clear of the head whichever way the box grows
    loadWithSpawner();
    expectNearV(box().size(), c.size, "box size");
    // Raising the centre by half of the added 10 keeps the bottom where it was, at 5 - 5.5 = -0.5,
    // so the box grows upwards only.
    expectNearV(box().center(), Vector3(0, 5, 0), "box centre");
    EXPECT_TRUE(box().isTrigger());
    EXPECT_TRUE(box().inWorld()) << "physics takes the box";
  }
}

TEST_F(Spawner, EachLaneGetsItsLionBesideOrBehindTheSpawner) {
  struct Case {
    const char* name;
    Vector3 d;
    float forward;
    Vector3 left, middle, right;  // offsets of the lion objects from the spawner
  };
  // The right-hand side is up x direction: for -x that is (0, 1, 0) x (-1, 0, 0) = (0, 0, 1), so
  // the right lane lies at z = +3. The forward offset is taken against the run, so 5 with a run
  // along -x gives x = +5.
  const Case cases[] = {
      {"along -x", {-1, 0, 0}, 0.0f, {0, 0, -3}, {0, 0, 0}, {0, 0, 3}},
      {"along +z", {0, 0, 1}, 0.0f, {-3, 0, 0}, {0, 0, 0}, {3, 0, 0}},
      {"along -x, 5 back", {-1, 0, 0}, 5.0f, {5, 0, -3}, {5, 0, 0}, {5, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    extraObjects.clear();
    spawnerFields["gameDirection"] = testing::lionVec(c.d);
    // Set in each case, 0 included, because spawnerFields carries over from one case to the next.
    spawnerFields["spawnOffsetForward"] = c.forward;
    loadWithSpawner();
    EventManager::StartGameEvent();
    struct Lane {
      const char* name;
      Vector3 offset;
      const char* attackPosition;
      float attack;
    };
    // The number in a name is the entry's index in spawnInfos, and the last value is that entry's
    // attack duration.
    for (const Lane& lane : {Lane{"LionLeft_0", c.left, "Left", 7}, Lane{"LionMiddle_1", c.middle, "Middle", 8},
                             Lane{"LionRight_2", c.right, "Right", 9}}) {
      SCOPED_TRACE(lane.name);
      SceneObject* root = lionNamed(lane.name);
      ASSERT_NE(root, nullptr);
      expectNearV(root->transform().child(0)->position(), spawnerAt + lane.offset, "the lion object");
      // The lane offset applies to the lion object, which stands 0.5 above its root in the
      // template, so the root ends up 0.5 below the spawner.
      expectNearV(root->transform().position(), spawnerAt + lane.offset - Vector3(0, 0.5f, 0), "its root");
      expectNearV(root->transform().forward(), c.d, "it faces its run");
      EnemyController& controller = controllerOf(*root);
      EXPECT_EQ(controller.attackPos.get(), &attackPosition(lane.attackPosition).object());
      EXPECT_FLOAT_EQ(controller.AttackDuration(), lane.attack);
      expectNearV(controller.RunDirection(), c.d, "every lane runs along d");
    }
  }
}

TEST_F(Spawner, ALaneOfNoneUsesUpItsIndexAndSpawnsNothing) {
  spawnerFields["spawnInfos"] = {{{"runSpeed", 3.0}, {"spawnLocation", "LEFT"}},
                                 {{"spawnLocation", "NONE"}},
                                 {{"runSpeed", 5.0}, {"spawnLocation", "RIGHT"}}};
  loadWithSpawner();
  EventManager::StartGameEvent();
  std::vector<std::string> names;
  for (SceneObject* l : lions()) names.push_back(l->name());
  // Sorted so that the check does not depend on the order in which the world lists its objects.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LionLeft_0", "LionRight_2"}));
  EXPECT_FLOAT_EQ(controllerOf(*lionNamed("LionLeft_0")).RunSpeed(), 3.0f);
  // The speed of 5 belongs to the third entry, so the empty lane does not shift the data of those
  // after it.
  EXPECT_FLOAT_EQ(controllerOf(*lionNamed("LionRight_2")).RunSpeed(), 5.0f);
}

TEST_F(Spawner, TheHeadSetsItOffOnceAndNothingElseDoes) {
  spawnerFields["bSpawnAtStart"] = false;
  spawnerFields["spawnInfos"] = {{{"spawnLocation", "MIDDLE"}}};
  // It starts far from the spawner, and has no layer of its own, unlike the giraffe's head.
  extraObjects.push_back({{"name", "Stone"},
                          {"transform", {{"position", {20.0, 3.0, 20.0}}}},
                          {"components",
                           {{{"type", "Rigidbody"}, {"isKinematic", true}}, {{"type", "SphereCollider"}, {"radius", 0.3}}}}});
  loadWithSpawner();
  EventManager::StartGameEvent();
  EXPECT_TRUE(lions().empty()) << "not a spawner of the start";

  // The same point that sets the spawner off when the head gets there, so being inside the box is
  // not enough.
  moveTo("Stone", Vector3(-5.0f, 3.0f, 0.0f));
  frame();
  EXPECT_TRUE(lions().empty()) << "a body off the head's layer";
  EXPECT_TRUE(box().enabled()) << "still armed";

  moveTo("Giraffe/Head", Vector3(-5.0f, 3.0f, 0.0f));
  frame();
  EXPECT_EQ(lions().size(), 1u);
  // Switching the box off is how the spawner disarms itself; line by line, the later entry then
  // meets no active box.
  EXPECT_FALSE(box().enabled());

  // The head has to leave first, so that the next move is a new entry into the box and not a
  // longer stay.
  moveTo("Giraffe/Head", Vector3(0.0f, 3.0f, 0.0f));
  moveTo("Giraffe/Head", Vector3(-5.0f, 3.0f, 0.0f));
  frame();
  EXPECT_EQ(lions().size(), 1u) << "the second entry spawns nothing";
}

TEST_F(Spawner, ASpawnerOfTheStartSpawnsAgainWhenTheHeadComes) {
  spawnerFields["spawnInfos"] = {{{"spawnLocation", "LEFT"}}};
  loadWithSpawner();
  EventManager::StartGameEvent();
  EXPECT_EQ(lions().size(), 1u);
  EXPECT_TRUE(box().enabled()) << "spawning at the start does not disarm it";
  moveTo("Giraffe/Head", Vector3(-5.0f, 3.0f, 0.0f));
  frame();
  // One lion from the start of the game and one from the head, both made from the same single
  // entry.
  EXPECT_EQ(lions().size(), 2u);
}

TEST_F(Spawner, LevelDataFaultsAreReportedOnceAndOnlyTheirLionsSkipped) {
  struct Case {
    const char* name;
    nlohmann::json templates;
    int attackPositions;
    const char* field;  // the field the fault names, "" for the hierarchy
    const char* says;   // how its message begins
    size_t lions;
  };
  // Each case has three entries to spawn and still expects one fault. In the last case the lanes
  // take attack positions 0, 1 and 2 and only two exist, so the right lane's lion is skipped and
  // the other two spawn.
  const Case cases[] = {
      {"no template", nlohmann::json::array(), 3, "enemiesToSpawn", "empty; no lion spawns", 0},
      {"no controller", {"templates/cat.json"}, 3, "enemiesToSpawn",
       "the first child of template Cat has no EnemyController", 0},
      {"two lanes only", {"templates/lion.json"}, 2, "",
       "the giraffe's attack positions (its last child) have no attack position 2 for LionRight_2", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    extraObjects.clear();
    spawnerFields["enemiesToSpawn"] = c.templates;
    attackPositionCount = c.attackPositions;
    LogCapture log(true);
    FaultCapture faults;
    loadWithSpawner();
    EventManager::StartGameEvent();
    std::vector<LevelFault> spawner;
    for (const LevelFault& f : faults.faults()) {
      // Other components may report faults of their own, so only the spawner's are counted.
      if (f.component == "EnemySpawner") spawner.push_back(f);
    }
    ASSERT_EQ(spawner.size(), 1u) << "one fault";
    EXPECT_EQ(spawner[0].field, c.field);
    EXPECT_EQ(spawner[0].path, "Spawner");
    // Finding the text at position 0 makes this a test of how the message begins; the rest of it
    // may vary.
    EXPECT_EQ(spawner[0].message.rfind(c.says, 0), 0u) << spawner[0].message;
    EXPECT_EQ(lions().size(), c.lions);
  }
}

}  // namespace
}  // namespace tall
