#include "interactible_fixture.h"

#include "flow/level_fault.h"
#include "platform/mesh/mesh_filter.h"

namespace tall {
namespace {

using testing::InteractibleTest;
using testing::json;

bool isZeroScale(Vector3 s) { return s.x == 0.0f && s.y == 0.0f && s.z == 0.0f; }

// A fruit hanging at x = -10: the assembly at y = 2, the rope from y = 3 to 5 (its centre at 4),
// the fruit at y = 2.7; cutters wait off to the side at z = 5 until a test moves them in.
class RopeTest : public InteractibleTest {
 protected:
  float ropeBoxHeight = 2.0f;
  std::vector<float> cutterHeights{4.0f};

  void loadRope() {
    json hang = assembly("Hang", Vector3(-10.0f, 2.0f, 0.0f), interactibleObject("Fruit", Vector3(0.0f), "Fruit", 1, 0));
    hang["children"][0]["components"][0]["size"] = {0.2, ropeBoxHeight, 0.2};
    objects.push_back(hang);
    for (size_t i = 0; i < cutterHeights.size(); ++i) {
      objects.push_back(cutter("Cutter" + std::to_string(i), Vector3(-10.0f, cutterHeights[i], 5.0f)));
    }
    objects.push_back({{"name", "Stranger"},
                       {"transform", {{"position", {-10.0, 4.0, -5.0}}}},
                       {"components",
                        {{{"type", "Rigidbody"}, {"isKinematic", true}}, {{"type", "BoxCollider"}, {"size", {0.1, 0.1, 1.0}}}}}});
    loadLevel();
    frames(1);
  }
  // Every cutter moves across the rope at its height, all in the same frame.
  void sweepCutters() {
    for (size_t i = 0; i < cutterHeights.size(); ++i) {
      object("Cutter" + std::to_string(i)).transform().setPosition(Vector3(-10.0f, cutterHeights[i], 0.0f));
    }
    frames(1);
  }
  SceneObject& fruitObject() { return object("Hang/Fruit"); }
  Rope& rope() { return *object("Hang/Rope").getComponent<Rope>(); }
  std::vector<SceneObject*> childrenNamed(Transform& parent, const std::string& name) {
    std::vector<SceneObject*> out;
    for (Transform* c : parent.children()) {
      if (c->object().name() == name) out.push_back(&c->object());
    }
    return out;
  }
};

TEST_F(RopeTest, ACutterSlicesTheRopeTheUpperPartStaysAndTheLowerFallsWithTheFruit) {
  loadRope();
  SceneObject& fruit = fruitObject();
  Transform& assemblyT = object("Hang").transform();
  Rope& rope = this->rope();
  sweepCutters();
  ASSERT_TRUE(rope.BIsCut());

  const std::vector<SceneObject*> uppers = childrenNamed(assemblyT, "RopeMesh_upper");
  const std::vector<SceneObject*> lowers = childrenNamed(fruit.transform(), "RopeMesh_lower");
  ASSERT_EQ(uppers.size(), 1u) << "the upper part stays with the assembly";
  ASSERT_EQ(lowers.size(), 1u) << "the lower part goes with the fruit";
  const Bounds upper = bounds(*uppers[0]->getComponent<MeshFilter>()->mesh());
  const Bounds lower = bounds(*lowers[0]->getComponent<MeshFilter>()->mesh());
  // In the rope mesh's own space the cut is at y = 0 (the cutter's height, the rope's centre).
  EXPECT_NEAR(upper.min.y, 0.0f, 1e-4f);
  EXPECT_NEAR(upper.max.y, 1.0f, 1e-4f);
  EXPECT_NEAR(lower.min.y, -1.0f, 1e-4f);
  EXPECT_NEAR(lower.max.y, 0.0f, 1e-4f);
  EXPECT_FALSE(object("RopeMesh").activeSelf()) << "the whole rope mesh gives way to its parts";
  EXPECT_FALSE(object("Hang/Rope").getComponent<Collider>()->enabled());

  EXPECT_EQ(fruit.transform().parent(), nullptr) << "the fruit came loose";
  const float lowerAboveFruit = lowers[0]->transform().position().y - fruit.transform().position().y;
  frames(2);
  EXPECT_LT(fruit.transform().position().y, 2.5f) << "and falls";
  EXPECT_NEAR(lowers[0]->transform().position().y - fruit.transform().position().y, lowerAboveFruit, 1e-4f)
      << "the lower part falls with it";
  seconds(1.0f);
  EXPECT_TRUE(fruit.getComponent<Fruit>()->HasLanded());
  EXPECT_TRUE(isZeroScale(assemblyT.localScale())) << "the rest of the assembly shrank away";
  EXPECT_EQ(uppers[0]->transform().parent(), &assemblyT);
}

TEST_F(RopeTest, OnlyACutterCutsAndOnlyOnceThoughTwoArriveInOneStep) {
  struct Case {
    const char* name;
    std::vector<float> cutters;
    bool stranger;  // a kinematic collider off the "RopeCutter" layer crosses the rope too
    int uppers, lowers;
  };
  const Case cases[] = {
      {"a stranger crosses the rope", {}, true, 0, 0},
      {"one cutter", {4.0f}, false, 1, 1},
      {"two cutters in the same step", {3.6f, 4.4f}, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    objects.clear();
    cutterHeights = c.cutters;
    loadRope();
    SceneObject& fruit = fruitObject();
    Transform& assemblyT = object("Hang").transform();
    if (c.stranger) object("Stranger").transform().setPosition(Vector3(-10.0f, 4.0f, 0.0f));
    sweepCutters();
    EXPECT_EQ(childrenNamed(assemblyT, "RopeMesh_upper").size(), static_cast<size_t>(c.uppers));
    EXPECT_EQ(childrenNamed(fruit.transform(), "RopeMesh_lower").size(), static_cast<size_t>(c.lowers));
    EXPECT_EQ(rootsNamed("RopeMesh_upper") + rootsNamed("RopeMesh_lower"), 0) << "no part is left loose";
    const bool cut = !c.cutters.empty();
    EXPECT_EQ(fruit.transform().parent() == nullptr, cut);
    EXPECT_EQ(fruit.getComponent<Fruit>()->BIsDropped(), cut);
    // The glow, the assembly's last child, is never taken for the hanging object.
    EXPECT_EQ(object("Hang/Glow").transform().parent(), &assemblyT);
    seconds(0.75f);
    EXPECT_EQ(isZeroScale(assemblyT.localScale()), cut);
  }
}

TEST_F(RopeTest, ACutterThatMissesTheRopeMeshStillDropsTheFruitAndResetsTheRope) {
  LogCapture log(true);
  FaultCapture faults;
  ropeBoxHeight = 3.0f;          // the trigger reaches half a metre past the mesh at each end
  cutterHeights = {4.0f + 1.3f};  // inside the trigger, above the mesh
  loadRope();
  SceneObject& fruit = fruitObject();
  sweepCutters();
  ASSERT_EQ(faults.count("Rope", ""), 1) << "the cutter does not cut the rope mesh";
  EXPECT_EQ(faults.find("Rope", "")->message.rfind("the cutter at height", 0), 0u);
  EXPECT_EQ(rootsNamed("RopeMesh_upper") + rootsNamed("RopeMesh_lower"), 0);
  EXPECT_TRUE(fruit.getComponent<Fruit>()->BIsDropped());
  seconds(1.0f);
  EXPECT_TRUE(fruit.getComponent<Fruit>()->HasLanded());
  EXPECT_TRUE(isZeroScale(object("Hang").transform().localScale()));
}

TEST_F(RopeTest, ResettingAnUncutRopeOnlyShrinksTheAssemblyBackSwingingFirst) {
  loadRope();
  SceneObject& fruit = fruitObject();
  Transform& assemblyT = object("Hang").transform();
  rope().ResetRope();
  frames(2);
  EXPECT_GT(assemblyT.localScale().x, 1.0f) << "InBack: it swells a little before it shrinks";
  frames(6);
  EXPECT_LT(assemblyT.localScale().x, 1.0f);
  EXPECT_GT(assemblyT.localScale().x, 0.0f);
  seconds(0.25f);
  EXPECT_TRUE(isZeroScale(assemblyT.localScale()));
  EXPECT_EQ(fruit.transform().parent(), &assemblyT) << "nothing drops";
  EXPECT_FALSE(fruit.getComponent<Fruit>()->BIsDropped());
  EXPECT_TRUE(object("Hang/Rope").getComponent<Collider>()->enabled());
}

}  // namespace
}  // namespace tall
