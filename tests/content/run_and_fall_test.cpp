// The levels' branches, the giraffe's legs and its fall, played as a player would: steering into
// branches, watching the legs step, dying and trying again.
#include "run_fixture.h"
#include "support/hub_watcher.h"
#include "platform/physics/rigidbody.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace tall {
namespace {

using testing::HubWatcher;
using testing::RunTest;

constexpr std::array<const char*, 4> kLegs = {"FrontLeft", "FrontRight", "BackLeft", "BackRight"};

class RunAndFall : public RunTest {
 protected:
  // Every body of the ragdoll: the body, and the upper and lower bone of each leg.
  std::vector<Rigidbody*> ragdoll() { return object("Giraffe/Body").getComponentsInChildren<Rigidbody>(true); }
  std::string leg(const char* name) { return std::string("Giraffe/Body/Leg") + name; }
  Transform& hoof(const char* name) { return object(leg(name) + "/Upper/Lower/Hoof").transform(); }
  Transform& footTarget(const char* name) { return object(std::string("Giraffe/Foot") + name).transform(); }
};

TEST_F(RunAndFall, TheLegsStepInTurnWithTheHoovesOnTheirTargets) {
  struct Level {
    const char* name;
  };
  for (const Level level : {Level{"Level1"}, Level{"Level2"}}) {
    SCOPED_TRACE(level.name);
    startRun(level.name);
    std::array<int, 4> steps{};
    std::array<bool, 4> lifted{};
    int pairsLiftedTogether = 0;
    float worstReach = 0.0f, lowestHoof = 1e9f;
    // The first branch is further away than three seconds of the run.
    for (int frame = 0; frame < 180; ++frame) {
      frames(1);
      for (size_t i = 0; i < kLegs.size(); ++i) {
        const Vector3 target = footTarget(kLegs[i]).position();
        const bool up = target.y > 0.02f;
        if (up && !lifted[i]) ++steps[i];
        lifted[i] = up;
        worstReach = std::max(worstReach, glm::distance(hoof(kLegs[i]).position(), target));
        lowestHoof = std::min(lowestHoof, hoof(kLegs[i]).position().y);
      }
      if ((lifted[0] && lifted[1]) || (lifted[2] && lifted[3])) ++pairsLiftedTogether;
    }
    for (size_t i = 0; i < kLegs.size(); ++i) {
      // Three seconds at the run speed cover some 18 metres, a step every metre and a half or so.
      EXPECT_GE(steps[i], 8) << kLegs[i];
    }
    EXPECT_EQ(pairsLiftedTogether, 0) << "a foot never leaves the ground while its partner is in the air";
    EXPECT_LT(worstReach, 0.02f) << "each hoof stays on its foot target, planted or stepping";
    EXPECT_GT(lowestHoof, -0.01f) << "no hoof goes into the ground";
  }
}

TEST_F(RunAndFall, ABranchTouchedByTheHeadOrTheNeckCostsOneHeartAndShrinksAway) {
  struct Case {
    const char* name;
    Vector2 offset;  // where the head is held as the first branch (a bough from the right) comes
  };
  const Case cases[] = {
      {"the head into the bough", {1.0f, 3.75f}},
      {"the head over the bough, the neck through it", {1.0f, 4.65f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startRun("Level1");
    HubWatcher hits({"OnHeadHit"});
    const size_t branches = branchBoxes().size();
    Transform& bough = object("Branches/Branch0_side/Bough").transform();
    while (giraffe().position().x > -32.0f) steerTowards(c.offset);
    EXPECT_EQ(hits.args<int>("OnHeadHit"), std::vector<int>{1});
    EXPECT_EQ(player().Health(), 2);
    EXPECT_EQ(branchBoxes().size(), branches - 1) << "the branch's colliders are gone";
    seconds(1.6f);  // the shake, then half a second of shrinking
    EXPECT_NEAR(bough.localScale().x, 0.0f, 1e-4f);
    EXPECT_EQ(player().Health(), 2) << "one touch, one heart";
  }
}

// Three branches, the fall, the lose screen two seconds later, and the same level again.
TEST_F(RunAndFall, ThreeBranchesKillTheGiraffeWhichFallsAsARagdollAndTryAgainReplaysTheLevel) {
  struct Level {
    const char* name;
  };
  for (const Level level : {Level{"Level1"}, Level{"Level2"}}) {
    SCOPED_TRACE(level.name);
    const int counter = engine().store.getInt("LevelToLoad", 0);
    startRun(level.name);
    HubWatcher hits({"OnHeadHit"});
    HubWatcher lose({"OnLose"});
    for (int i = 0; i < 60 * 30 && lose.count("OnLose") == 0; ++i) seekBranch();
    ASSERT_EQ(lose.count("OnLose"), 1);
    EXPECT_EQ(hits.args<int>("OnHeadHit"), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(player().Health(), 0);
    const float diedAt = lose.first("OnLose")->time;
    const Vector3 deathSpot = giraffe().position();
    for (Rigidbody* rb : ragdoll()) {
      EXPECT_FALSE(rb->isKinematic()) << rb->object().name();
      EXPECT_TRUE(rb->detectCollisions()) << rb->object().name();
    }
    Rigidbody* headBody = object("Giraffe/Head").getComponent<Rigidbody>();
    ASSERT_NE(headBody, nullptr);
    EXPECT_FALSE(headBody->isKinematic());
    const float headStart = head().position().y;
    frames(1);
    EXPECT_LT(head().position().y, headStart - 14.0f * testing::kFrame) << "the head falls at 15 units per second";
    for (const char* l : kLegs) EXPECT_FALSE(footTarget(l).object().activeSelf()) << l << ": the legs go limp";

    // Just before and just after two seconds.
    while (engine().clock.time() < diedAt + 1.9f) frames(1);
    EXPECT_FALSE(object("GameCanvas/LoseCanvas").activeSelf());
    while (engine().clock.time() < diedAt + 2.1f) frames(1);
    ASSERT_TRUE(object("GameCanvas/LoseCanvas").activeSelf());

    // By then the giraffe lies on the ground where it fell: lower than it stood, above the ground,
    // in one piece and still.
    seconds(1.0f);
    const Transform& body = object("Giraffe/Body").transform();
    EXPECT_LT(body.position().y, 1.2f) << "the body has come down from 1.75";
    EXPECT_GT(body.position().y, 0.3f) << "and rests on the ground, not in it";
    for (Rigidbody* rb : ragdoll()) {
      SCOPED_TRACE(rb->transform().path());
      const Vector3 p = rb->transform().position();
      EXPECT_GT(p.y, 0.0f);
      EXPECT_LT(glm::distance(Vector2(p.x, p.z), Vector2(deathSpot.x, deathSpot.z)), 2.5f) << "nothing flew off";
      EXPECT_LT(glm::length(rb->velocity()), 0.5f) << "at rest";
    }
    EXPECT_NEAR(head().position().y, 0.28f, 0.1f) << "the head lies on the ground";

    press("GameCanvas/LoseCanvas/Panel/TryAgainButton");
    frames(1);
    EXPECT_EQ(engine().scenes.activeSceneName(), level.name);
    EXPECT_EQ(engine().store.getInt("LevelToLoad", 0), counter) << "a lost level does not count";
    EXPECT_TRUE(object("GameCanvas/StartCanvas").activeSelf());
    EXPECT_EQ(player().Health(), 3);
    EXPECT_TRUE(object("Giraffe/Body").getComponent<Rigidbody>()->isKinematic()) << "standing again";
  }
}

}  // namespace
}  // namespace tall
