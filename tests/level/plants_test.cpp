/*
 * Plays the giraffe past plants that start collapsed and grow as it comes near, and checks the
 * scaling helper on bare objects. Each level test builds its plant as json, hands it over through
 * extraObjects, loads, then moves the giraffe by hand and counts 0.125 s frames to pin down when
 * growth, arming and shrinking happen. The run goes along -x, so the giraffe has passed a plant
 * once its x is the smaller one. extraObjects must be filled before loadLevel(), which also runs
 * the first frame.
 */
#include "flow/level_fault.h"
#include "level/ivy.h"
#include "level/snake_branch.h"
#include "level_fixture.h"

#include <string>
#include <vector>

namespace tall {
namespace {

using testing::LevelTest;
using testing::vec;

bool nonNegative(Vector3 s) { return s.x >= 0.0f && s.y >= 0.0f && s.z >= 0.0f; }

TEST(ScaleAround, MovesByTheChangeOfScaleAboutThePivotUnlessTheOldScaleIsNearlyZero) {
  struct Case {
    const char* name;
    float oldScale;
    Vector3 expected;
  };
  // Target at (2, 0, 0), pivot at (0, 0, 0), new scale 0.5: factor 0.5 / old.
  const Case cases[] = {
      {"old scale 1", 1.0f, {-1.0f, 0.0f, 0.0f}},
      {"old scale 0.25", 0.25f, {-4.0f, 0.0f, 0.0f}},
      {"old scale 0: position kept", 0.0f, {2.0f, 0.0f, 0.0f}},
      {"old scale 1e-9: position kept", 1e-9f, {2.0f, 0.0f, 0.0f}},
      {"old scale -1e-9: position kept", -1e-9f, {2.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    SceneObject& target = world.spawnObject("Target");
    SceneObject& pivot = world.spawnObject("Pivot");
    target.transform().setPosition(Vector3(2.0f, 0.0f, 0.0f));
    target.transform().setLocalScale(Vector3(c.oldScale));
    // With the pivot at 0 and the target at 2, the expected x is -2 times the factor: 0.5 / 0.25 =
    // 2 gives -4. A nearly zero old scale would make the quotient blow up, so the position then
    // stays at 2, yet the new scale is still applied.
    ScaleAround(target.transform(), pivot.transform(), Vector3(0.5f));
    EXPECT_EQ(target.transform().localScale(), Vector3(0.5f));
    const Vector3 p = target.transform().position();
    EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
  }
}

class Plants : public LevelTest {
 protected:
  Plants() { branchPosition = Vector3(-5.0f, 3.0f, 40.0f); }  // the fixture's own branch, out of the way
  void at(Vector3 p) { giraffe().setPosition(p); }
  Transform& t(const std::string& path) { return engine().world.find(path)->transform(); }

  // A snake branch at `where` whose model (child 0) the level put off to the side at scale 2.
  static nlohmann::json snakeBranch(Vector3 where) {
    return {{"name", "Snake"},
            {"transform", {{"position", vec(where)}}},
            {"components", {{{"type", "SnakeBranch"}}}},
            {"children", {{{"name", "Model"}, {"transform", {{"position", {0.0, 1.0, 1.0}}, {"scale", {2.0, 2.0, 2.0}}}}}}}};
  }
  // An ivy at x = -10 (designed at scale (1, 2, 1)) holding a tree branch: the visible bough and,
  // below it, the branch's collider object.
  static nlohmann::json ivy(bool withBranch = true) {
    nlohmann::json children = nlohmann::json::array();
    if (withBranch) {
      nlohmann::json hit = {{"name", "Hit"}, {"layer", "Obstacle"}};
      hit["components"] = nlohmann::json::array({{{"type", "BoxCollider"}, {"size", {1.0, 1.0, 1.0}}}, {{"type", "TreeBranch"}}});
      nlohmann::json bough = {{"name", "Bough"}, {"transform", {{"position", {0.0, 1.5, 0.0}}}}};
      bough["children"] = nlohmann::json::array({hit});
      children.push_back(bough);
    }
    return {{"name", "Ivy"},
            {"transform", {{"position", {-10.0, 0.0, 3.0}}, {"scale", {1.0, 2.0, 1.0}}}},
            {"components", {{{"type", "Ivy"}}}},
            {"children", children}};
  }
  // Null means that either the object or its collider is gone, so a test can also ask after the
  // branch was hit.
  Collider* ivyCollider() {
    SceneObject* hit = engine().world.find("Ivy/Bough/Hit");
    return hit ? hit->getComponent<Collider>() : nullptr;
  }
};

TEST_F(Plants, ASnakeBranchCollapsesOntoItselfAndGrowsInOneSecondOnceTheGiraffeIsWithin15InSpace) {
  extraObjects = {snakeBranch(Vector3(-20.0f, 0.0f, 0.0f))};
  giraffeStart = Vector3(0.0f, 0.0f, 0.0f);
  loadLevel();
  EXPECT_EQ(t("Snake/Model").localScale(), Vector3(0.0f));
  const Vector3 origin = t("Snake/Model").position();
  EXPECT_NEAR(glm::length(origin - Vector3(-20.0f, 0.0f, 0.0f)), 0.0f, 1e-5f) << "moved onto the branch itself";

  at(Vector3(-20.0f, 15.01f, 0.0f));  // right above it, out of reach in 3D
  frames(3);
  EXPECT_EQ(t("Snake/Model").localScale(), Vector3(0.0f));
  at(Vector3(-20.0f, 15.0f, 0.0f));  // exactly 15
  frame();
  // Growth takes 8 frames of 0.125 s, counting the one above that notices the giraffe. These 6
  // must show a size strictly between 0 and 1, and the frame after them completes it.
  for (int i = 0; i < 6; ++i) {
    frame();
    const float s = t("Snake/Model").localScale().x;
    EXPECT_GT(s, 0.0f);
    EXPECT_LT(s, 1.0f);
    EXPECT_NEAR(glm::length(t("Snake/Model").position() - origin), 0.0f, 1e-5f) << "it grows where it is";
  }
  frame();
  EXPECT_EQ(t("Snake/Model").localScale(), Vector3(1.0f)) << "full size after a second, whatever the level's scale";
  EXPECT_FALSE(engine().world.find("Snake")->getComponent<SnakeBranch>()->enabled());
}

TEST_F(Plants, ASnakeBranchWithoutAModelIsNamedAndLeftAlone) {
  nlohmann::json bare = snakeBranch(Vector3(-2.0f, 0.0f, 0.0f));
  bare.erase("children");
  extraObjects = {bare};
  // Both captures start before loadLevel() because the scene's first frame runs inside it.
  LogCapture log(true);
  FaultCapture faults;
  loadLevel();
  // The giraffe is only 2 away, well within reach, so these frames would call for growth; the
  // fault must still be counted once.
  frames(3);
  ASSERT_EQ(faults.count("SnakeBranch", ""), 1) << "no model (child 0) to grow";
  EXPECT_EQ(faults.find("SnakeBranch", "")->path, "Snake");
}

TEST_F(Plants, IvyGrowsOnTheGroundPlaneArmsItsBranchAndShrinksAwayOnceStrictlyPassed) {
  extraObjects = {ivy()};
  loadLevel();
  EXPECT_EQ(t("Ivy").localScale(), Vector3(0.0f));
  ASSERT_NE(ivyCollider(), nullptr);
  EXPECT_FALSE(ivyCollider()->enabled()) << "off until grown";

  at(Vector3(-10.0f, 50.0f, -1.0f));  // 4 away across the run, far above: the height does not count
  frame();
  // With the frame before and the one after, these make up the 4 frames of the half-second growth.
  for (int i = 0; i < 2; ++i) {
    frame();
    EXPECT_TRUE(nonNegative(t("Ivy").localScale())) << "InOutBack from 0 dips first; the ivy never mirrors";
  }
  EXPECT_FALSE(ivyCollider()->enabled());
  frame();
  EXPECT_EQ(t("Ivy").localScale(), Vector3(1.0f, 2.0f, 1.0f)) << "its designed size after half a second";
  EXPECT_TRUE(ivyCollider()->enabled()) << "armed";

  at(Vector3(-10.0f, 0.0f, -1.0f));  // level with it: not past
  frames(3);
  EXPECT_TRUE(engine().world.find("Ivy")->getComponent<Ivy>()->enabled());

  at(Vector3(-10.01f, 0.0f, -1.0f));
  frame();
  EXPECT_FALSE(ivyCollider()->enabled());
  EXPECT_FALSE(engine().world.find("Ivy")->getComponent<Ivy>()->enabled());
  // Together with the frame that noticed the pass, this is 4 frames or 0.5 s, the full wait.
  frames(3);
  EXPECT_EQ(t("Ivy").localScale(), Vector3(1.0f, 2.0f, 1.0f)) << "the shrink waits half a second";
  frames(5);
  EXPECT_EQ(t("Ivy").localScale(), Vector3(0.0f));
  frames(2);
  // The bough's local scale is independent of its parent's, so this zero cannot come from the
  // ivy's own shrinking.
  EXPECT_EQ(t("Ivy/Bough").localScale(), Vector3(0.0f)) << "the armed branch shrank away too once passed";
}

TEST_F(Plants, AGiraffePassingDuringTheGrowthIsNoticedOnceTheGrowthIsDone) {
  extraObjects = {ivy()};
  loadLevel();
  at(Vector3(-8.0f, 0.0f, 3.0f));
  frame();
  // The giraffe stays 2 beyond the ivy's x of -10, so a check made after the growth can still see
  // the pass.
  at(Vector3(-12.0f, 0.0f, 3.0f));  // past it, mid-growth
  frames(3);
  EXPECT_TRUE(engine().world.find("Ivy")->getComponent<Ivy>()->enabled()) << "still growing";
  frame();  // the growth completes
  frame();
  EXPECT_FALSE(engine().world.find("Ivy")->getComponent<Ivy>()->enabled());
  frames(8);
  EXPECT_EQ(t("Ivy").localScale(), Vector3(0.0f));
}

TEST_F(Plants, AnIvyWithoutAColliderOrWhoseBranchWasHitGrowsAndShrinksWithoutFault) {
  for (bool withBranch : {false, true}) {
    SCOPED_TRACE(withBranch ? "its branch hit before it grew" : "no collider at all");
    extraObjects = {ivy(withBranch)};
    loadLevel();
    if (withBranch) {
      TreeBranch& branch = *engine().world.find("Ivy/Bough/Hit")->getComponent<TreeBranch>();
      // Done while the giraffe is still too far away for the ivy to grow. The frame after it lets
      // the removal take effect, so the ivy has to grow and later shrink with its collider already
      // gone.
      branch.ObstacleHit(nullptr);  // destroys the collider the ivy holds
      frame();
      EXPECT_EQ(ivyCollider(), nullptr);
    }
    at(Vector3(-9.0f, 0.0f, 3.0f));
    // 6 frames are 0.75 s, enough for the half-second growth; the 10 after the pass are 1.25 s,
    // covering the half-second wait and the shrink.
    frames(6);
    EXPECT_EQ(t("Ivy").localScale(), Vector3(1.0f, 2.0f, 1.0f));
    at(Vector3(-11.0f, 0.0f, 3.0f));
    frames(10);
    EXPECT_EQ(t("Ivy").localScale(), Vector3(0.0f));
  }
}

}  // namespace
}  // namespace tall
