/*
 * Plays the levels of one table frame by frame and checks what becomes of fruit, hives and a
 * bird's load when the head meets them or a cutter drops them. Each test starts a run per level,
 * looks its objects up by scene path, then leaves the head alone, steers it into a target or only
 * dodges. The steering helper reports nothing back, so the expectations after it decide whether
 * the head arrived. Effects are recognised by the names of top-level objects.
 */
#include "run_fixture.h"

#include "flow/game_controller.h"
#include "level/bird.h"
#include "level/fruit.h"
#include "level/rope.h"
#include "platform/canvas/text.h"
#include "support/hub_watcher.h"

namespace tall {
namespace {

using testing::HubWatcher;
using testing::RunTest;

class InteractiblesPlay : public RunTest {
 protected:
  // The first fruit hangs in the head's line at the start of the run, so a player who does not
  // steer at all eats it.
  struct Level {
    const char* name;
    const char* firstFruit;
    const char* firstHive;
    const char* bird;
    size_t ropes;  // the fruit and hives that cutters drop
  };
  static constexpr Level kLevels[] = {
      {"Level1", "Interactibles/Fruit0_apple/Item", "Interactibles/CutHive_lion0/Item", "Interactibles/Bird0_hive", 5},
      {"Level2", "Interactibles/Fruit0_orange/Item", "Interactibles/CutHive_lion0/Item", "Interactibles/Bird0_apple", 5},
  };

  std::string hudFruits() { return object("GameCanvas/PlayCanvas/FruitCountText").getComponent<Text>()->text(); }
  // Counts top-level objects only, by exact name; one parented under another object is not seen.
  int roots(const std::string& name) {
    int n = 0;
    for (Transform* r : world().roots()) n += r->object().name() == name ? 1 : 0;
    return n;
  }
  // The head's offset (across, height) that lines it up with the object.
  Vector2 offsetOf(const SceneObject& o) {
    // Measured from the giraffe, not from its head; x is dropped because it is the direction of
    // the run.
    const Vector3 d = o.transform().position() - giraffe().position();
    return {d.z, d.y};
  }
  // Frames of dodging until the head is within `ahead` units of `target` along the run, then of
  // steering into it until it is touched (or passed).
  void dodgeThenSeek(SceneObject& target, float ahead, const std::function<bool()>& done) {
    // At most 45 seconds of 60 frames. Running out of time and passing the target both return
    // silently, so callers must check the result themselves.
    for (int i = 0; i < 60 * 45 && !done(); ++i) {
      // The run goes along -x, so the gap is positive while the target is ahead: head at -10 and
      // target at -18 give 8.
      const float gap = head().position().x - target.transform().position().x;
      if (gap < -1.0f) return;  // passed
      if (gap > ahead) {
        dodgeBranches();
      } else {
        steerTowards(offsetOf(target));
      }
    }
  }
};

TEST_F(InteractiblesPlay, AHeadLeftInItsLineEatsTheFirstFruitAndTheHudCountsIt) {
  for (const Level& level : kLevels) {
    SCOPED_TRACE(level.name);
    // Made anew for each level, so the count of 1 below belongs to this run alone.
    HubWatcher eaten({"OnFruitEaten"});
    startRun(level.name);
    SceneObject& fruit = object(level.firstFruit);
    const float reach = (fruit.transform().position().x - head().position().x);
    // Time for the distance at 6 units a second, plus half a second: 30 units give 5.5 seconds.
    // Waiting much longer could let a second fruit spoil the counts of 1.
    seconds(std::fabs(reach) / 6.0f + 0.5f);
    EXPECT_FALSE(fruit.activeSelf());
    EXPECT_EQ(eaten.count("OnFruitEaten"), 1);
    EXPECT_EQ(GameController::Instance->FruitCount(), 1);
    EXPECT_EQ(hudFruits(), "1");
    // Character 5 is the digit after "Level"; any level but 1 expects the orange effect, so a new
    // table row may need its own case.
    EXPECT_EQ(roots("Munch_" + std::string(level.name[5] == '1' ? "apple" : "orange")), 1) << "the eating effect";
  }
}

TEST_F(InteractiblesPlay, SteeringIntoTheFirstHiveCostsOneHeartAndLetsTheBeesOut) {
  for (const Level& level : kLevels) {
    SCOPED_TRACE(level.name);
    startRun(level.name);
    SceneObject& hive = object(level.firstHive);
    dodgeThenSeek(hive, 8.0f, [&] { return !hive.activeSelf(); });
    EXPECT_FALSE(hive.activeSelf());
    // This also requires that the dodging on the way to the hive cost no heart.
    EXPECT_EQ(player().Health(), 2);
    EXPECT_EQ(roots("BeeSting"), 1);
  }
}

TEST_F(InteractiblesPlay, TheHeadKnocksTheFirstBirdsItemOffAndTheBirdIsGoneASecondLater) {
  for (const Level& level : kLevels) {
    SCOPED_TRACE(level.name);
    startRun(level.name);
    SceneObject& birdObject = object(level.bird);
    Bird& bird = *birdObject.getComponent<Bird>();
    SceneObject* item = bird.CarriedItem();
    ASSERT_NE(item, nullptr);
    SceneObject& body = object(std::string(level.bird) + "/Body");
    // A carried item has a parent; losing it is the sign that the item was dropped.
    dodgeThenSeek(body, 9.0f, [&] { return item->transform().parent() == nullptr; });
    ASSERT_EQ(item->transform().parent(), nullptr) << "dropped";
    seconds(1.1f);
    EXPECT_FALSE(birdObject.activeSelf());
    EXPECT_TRUE(item->getComponent<Interactible>()->HasLanded()) << "the item lands on the level's ground";
  }
}

TEST_F(InteractiblesPlay, EveryCutterSlicesItsRopeAndTheFruitOrHiveLandsOnTheGroundInPieces) {
  for (const Level& level : kLevels) {
    SCOPED_TRACE(level.name);
    HubWatcher finish({"OnPassFinishLine"});
    // Both lists are filled in step, so index i is a rope and the item that hung on it. They are
    // gathered before the run because it changes these objects.
    startRun(level.name);
    std::vector<Rope*> ropes;
    std::vector<Interactible*> hanging;
    for (Transform* t : object("Interactibles").transform().children()) {
      const std::string& name = t->object().name();
      if (name.rfind("CutFruit", 0) != 0 && name.rfind("CutHive", 0) != 0) continue;
      ropes.push_back(t->object().getComponentInChildren<Rope>());
      hanging.push_back(t->find("Item")->object().getComponent<Interactible>());
    }
    ASSERT_EQ(ropes.size(), level.ropes);
    // No steering at targets here: the cutters have to do their work while the head merely dodges.
    for (int i = 0; i < 60 * 45 && finish.count("OnPassFinishLine") == 0; ++i) dodgeBranches();
    ASSERT_EQ(finish.count("OnPassFinishLine"), 1);
    for (size_t i = 0; i < ropes.size(); ++i) {
      SCOPED_TRACE(ropes[i]->transform().path());
      EXPECT_TRUE(ropes[i]->BIsCut());
      EXPECT_EQ(ropes[i]->transform().parent()->localScale().x, 0.0f) << "the rest of the assembly shrank away";
      EXPECT_TRUE(hanging[i]->HasLanded());
      EXPECT_FALSE(hanging[i]->object().activeSelf());
    }
    EXPECT_GE(roots("LandingDust"), 3);
    int scattered = 0;
    for (Transform* r : world().roots()) {
      const std::string& n = r->object().name();
      // The length test comes first because size() is unsigned and subtracting 4 from a shorter
      // name would wrap round.
      if (n.size() > 4 && n.compare(n.size() - 4, 4, "Bits") == 0) {
        ++scattered;
        EXPECT_LT(r->object().transform().child(0)->position().y, 1.0f) << n << " lie on the ground";
      }
    }
    EXPECT_GE(scattered, 3);
  }
}

}  // namespace
}  // namespace tall
