#include "level_fixture.h"
#include "support/hub_watcher.h"
#include "flow/level_fault.h"

#include <algorithm>
#include <cmath>

namespace tall {
namespace {

using testing::HubWatcher;
using testing::LevelTest;

// Degrees between two rotations.
float angleBetween(Quaternion a, Quaternion b) {
  const float d = std::min(1.0f, std::fabs(glm::dot(a, b)));
  return glm::degrees(2.0f * std::acos(d));
}

bool isUnitScale(Vector3 s) { return s.x == 1.0f && s.y == 1.0f && s.z == 1.0f; }
bool isZeroScale(Vector3 s) { return s.x == 0.0f && s.y == 0.0f && s.z == 0.0f; }

using TreeBranchHit = LevelTest;

TEST_F(TreeBranchHit, TheHeadCostsOneHeartTheNeckOneThroughItsHandlerAndEveryHitSpendsTheBranch) {
  enum class How { HeadEnters, HeadEntersWithNeck, NeckTouches, HeadCollider, StrangerCollider, NoCollider };
  struct Case {
    const char* name;
    How how;
    std::vector<int> headHits;  // OnHeadHit values: each one is a heart off the giraffe
  };
  const Case cases[] = {
      {"the head enters the trigger", How::HeadEnters, {1}},
      {"the head enters while the neck is attached", How::HeadEntersWithNeck, {1}},
      {"the neck touches the branch", How::NeckTouches, {1}},
      {"ObstacleHit with the head's collider", How::HeadCollider, {1}},
      {"ObstacleHit with a collider no Player owns", How::StrangerCollider, {}},
      {"ObstacleHit with no collider (the neck's call)", How::NoCollider, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(true);
    withNeck = c.how == How::HeadEntersWithNeck || c.how == How::NeckTouches;
    extraObjects = {{{"name", "Stranger"},
                     {"transform", {{"position", {20.0, 0.0, 0.0}}}},
                     {"components", {{{"type", "SphereCollider"}, {"radius", 0.5}}}}}};
    loadLevel();
    frames(2);
    ASSERT_FALSE(spent()) << "nothing touches the branch where it stands";
    ASSERT_EQ(player().Health(), 3);
    HubWatcher hits({"OnHeadHit"});
    switch (c.how) {
      case How::HeadEnters:
      case How::HeadEntersWithNeck:
        head().setPosition(hitObject().transform().position());
        break;
      case How::NeckTouches:
        // Across the neck's middle, clear of the head (its sphere starts at y = 2.75).
        visibleBranch().setPosition(Vector3(0.0f, 2.1f, 0.0f));
        break;
      case How::HeadCollider: branch().ObstacleHit(&headCollider()); break;
      case How::StrangerCollider:
        branch().ObstacleHit(engine().world.find("Stranger")->getComponent<Collider>());
        break;
      case How::NoCollider: branch().ObstacleHit(nullptr); break;
    }
    // Long enough for the head's swing to end, so that the neck listens again.
    frames(4);
    EXPECT_EQ(hits.args<int>("OnHeadHit"), c.headHits);
    EXPECT_EQ(player().Health(), 3 - static_cast<int>(c.headHits.size()));
    EXPECT_TRUE(spent()) << "the branch's collider and rope collider are destroyed";

    // The branch's single hit is gone, whichever way it comes again.
    branch().ObstacleHit(&headCollider());
    branch().ObstacleHit(nullptr);
    frames(8);
    EXPECT_EQ(hits.args<int>("OnHeadHit"), c.headHits) << "a spent branch takes no more health, from any source";
    EXPECT_TRUE(isZeroScale(visibleBranch().localScale())) << "the shake ran and the branch shrank away";
  }
}

using TreeBranchShake = LevelTest;

TEST_F(TreeBranchShake, TheVisibleBranchShakesWithinItsStrengthThenShrinksToZeroInHalfASecond) {
  struct Case {
    float duration;
    float strength;
  };
  const Case cases[] = {{1.0f, 10.0f}, {0.5f, 30.0f}, {2.0f, 5.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("hitShakeDuration " + std::to_string(c.duration) + ", hitShakeStrength " +
                 std::to_string(c.strength));
    branchFields = {{"type", "TreeBranch"}, {"hitShakeDuration", c.duration}, {"hitShakeStrength", c.strength}};
    loadLevel();
    const Quaternion start = visibleBranch().localRotation();
    branch().ObstacleHit(nullptr);

    const int shakeFrames = static_cast<int>(c.duration / kDt);
    float largest = 0.0f;
    for (int i = 0; i < shakeFrames - 1; ++i) {
      frame();
      largest = std::max(largest, angleBetween(visibleBranch().localRotation(), start));
      ASSERT_TRUE(isUnitScale(visibleBranch().localScale())) << "no shrink while the branch shakes, frame " << i;
    }
    frame();
    EXPECT_GT(largest, 0.0f) << "the branch shook";
    // Each Euler axis swings up to the strength, so the whole turn stays within sqrt(3) of it.
    EXPECT_LE(largest, std::sqrt(3.0f) * c.strength + 1e-3f);
    EXPECT_LT(angleBetween(visibleBranch().localRotation(), start), 1e-3f) << "the shake ends where it began";

    // The shrink starts in the frame after the shake completes and lasts 0.5 s.
    frames(3);
    const Vector3 midway = visibleBranch().localScale();
    EXPECT_GT(midway.x, 0.0f);
    EXPECT_LT(midway.x, 1.0f);
    EXPECT_TRUE(midway.x == midway.y && midway.y == midway.z) << "all three axes shrink together";
    frames(2);
    EXPECT_TRUE(isZeroScale(visibleBranch().localScale()));
  }
}

using TreeBranchPositionCheck = LevelTest;

// The branch stands at x = -5. Frames are counted from the first one run after the giraffe is
// put at passX; the shrink waits 0.25 s (two frames), then lasts one second (eight frames).
TEST_F(TreeBranchPositionCheck, TheBranchShrinksAQuarterSecondAfterTheGiraffeReachesItsAbsoluteX) {
  struct Case {
    const char* name;
    float giraffeX;    // when the check starts
    int framesBefore;  // frames run before the giraffe is put at passX
    float passX;
    int firstSmaller;  // the first frame in which the visible branch is below scale 1
  };
  // A check that starts with the giraffe already there tests at once, before any wait, so its
  // shrink comes one frame earlier than one that sees the pass at the end of a frame.
  const Case cases[] = {
      {"already past when the check starts", -6.0f, 0, -6.0f, 2},
      {"level with the branch when the check starts", -5.0f, 0, -5.0f, 2},
      {"reaches the branch's x after three frames", -1.0f, 3, -5.0f, 3},
      {"passes the branch after five frames", 0.0f, 5, -7.0f, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    giraffeStart = Vector3(c.giraffeX, 0.0f, 0.0f);
    loadLevel();
    branch().StartPositionCheckRoutine();
    for (int i = 0; i < c.framesBefore; ++i) {
      frame();
      ASSERT_TRUE(isUnitScale(visibleBranch().localScale())) << "not passed yet, frame " << i;
    }
    giraffe().setPosition(Vector3(c.passX, 0.0f, 0.0f));
    int firstSmaller = -1;
    int firstZero = -1;
    for (int i = 0; i < 16; ++i) {
      frame();
      const Vector3 s = visibleBranch().localScale();
      if (firstSmaller < 0 && s.x < 1.0f) firstSmaller = i;
      if (firstZero < 0 && isZeroScale(s)) firstZero = i;
      EXPECT_TRUE(s.x == s.y && s.y == s.z) << "all three axes shrink together, frame " << i;
    }
    EXPECT_EQ(firstSmaller, c.firstSmaller);
    EXPECT_EQ(firstZero, c.firstSmaller + 7);
    EXPECT_FALSE(spent()) << "passing the branch leaves its colliders alone";
  }
}

TEST_F(TreeBranchPositionCheck, AHeadEntryEndsTheCheckAndANeckHitLeavesItRunning) {
  struct Case {
    const char* name;
    bool throughTrigger;
    bool shrinksBeforeShakeEnds;  // the pass's own shrink shows before the hit's shake is over
  };
  const Case cases[] = {
      {"the head enters the trigger", true, false},
      {"the neck's hit", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    branchFields = {{"type", "TreeBranch"}, {"hitShakeDuration", 2.0}};
    loadLevel();
    branch().StartPositionCheckRoutine();
    frame();
    if (c.throughTrigger) {
      head().setPosition(hitObject().transform().position());
    } else {
      branch().ObstacleHit(nullptr);
    }
    frame();
    ASSERT_TRUE(spent());
    giraffe().setPosition(Vector3(-8.0f, 0.0f, 0.0f));
    // Two seconds of shake, less the frame already run.
    bool shrank = false;
    for (int i = 0; i < 15; ++i) {
      frame();
      shrank = shrank || !isUnitScale(visibleBranch().localScale());
    }
    EXPECT_EQ(shrank, c.shrinksBeforeShakeEnds);
    frames(12);
    EXPECT_TRUE(isZeroScale(visibleBranch().localScale())) << "either way the branch ends at scale 0";
  }
}

using TreeBranchLevelFaults = LevelTest;

TEST_F(TreeBranchLevelFaults, AMissingPartOfTheHierarchyIsLoggedAndOnlyThatActionIsSkipped) {
  {
    SCOPED_TRACE("no parent above the collider object");
    LogCapture log(true);
    FaultCapture faults;
    branchHasParent = false;
    loadLevel();
    HubWatcher hits({"OnHeadHit"});
    branch().ObstacleHit(&headCollider());
    branch().StartPositionCheckRoutine();
    frames(2);
    EXPECT_EQ(hits.args<int>("OnHeadHit"), std::vector<int>{1}) << "the heart is still taken";
    EXPECT_TRUE(spent());
    ASSERT_EQ(faults.count("TreeBranch", ""), 2) << "one for the hit, one for the watch";
    const std::vector<LevelFault> hierarchy = faults.of("TreeBranch", "");
    EXPECT_EQ(hierarchy[0].path, "Hit");
    EXPECT_EQ(hierarchy[0].message.rfind("no parent to shake and shrink", 0), 0u);
    EXPECT_EQ(hierarchy[1].message.rfind("no parent to watch for the giraffe", 0), 0u);
    branchHasParent = true;
  }
  {
    SCOPED_TRACE("no collider on the branch");
    LogCapture log(true);
    FaultCapture faults;
    branchHasCollider = false;
    loadLevel();
    EXPECT_EQ(faults.count("TreeBranch", "col"), 1);
    branch().ObstacleHit(nullptr);
    frames(12);
    EXPECT_TRUE(spent());
    EXPECT_TRUE(isZeroScale(visibleBranch().localScale())) << "a hit still shakes and shrinks it";
    branchHasCollider = true;
  }
}

TEST_F(TreeBranchLevelFaults, APositionCheckWithoutAGiraffeIsLoggedAndStartsNothing) {
  LogCapture log(true);
  FaultCapture faults;
  loadLevel();
  GameController::Instance->giraffe.reset();
  branch().StartPositionCheckRoutine();
  ASSERT_EQ(faults.count("TreeBranch", ""), 1);
  EXPECT_EQ(faults.find("TreeBranch", "")->path, "Branch/Hit");
  giraffe().setPosition(Vector3(-10.0f, 0.0f, 0.0f));
  frames(12);
  EXPECT_TRUE(isUnitScale(visibleBranch().localScale()));
}

}  // namespace
}  // namespace tall
