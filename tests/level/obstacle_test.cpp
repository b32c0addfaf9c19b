/*
 * Tests when an obstacle hears the hub's scene-start event and what the shared base does by
 * itself. Two small kinds are registered before the scene loads and placed in the level next to
 * the fixture's tree branch. The tests then fire the event by hand, toggle or destroy obstacles,
 * and compare run counts and the hub's subscriber count. Counts build up through a test, so the
 * order of its steps matters.
 */
#include "level_fixture.h"
#include "support/hub_watcher.h"

namespace tall {
namespace {

using testing::HubWatcher;
using testing::LevelTest;

// A kind of obstacle that counts the runs of its scene-start override.
class CountingObstacle : public Obstacle {
 public:
  TALL_COMPONENT(CountingObstacle)
  int sceneStarts = 0;
  static void declareFields(FieldList<CountingObstacle>& f) { declareObstacleFields(f); }

 protected:
  void SceneStart() override { ++sceneStarts; }
};

// A kind of obstacle that overrides nothing: the base's behaviour alone.
class PlainObstacle : public Obstacle {
 public:
  TALL_COMPONENT(PlainObstacle)
  static void declareFields(FieldList<PlainObstacle>& f) { declareObstacleFields(f); }
};

class ObstacleSubscription : public LevelTest {
 protected:
  // The scene names these two types, so the registry must know them before it loads.
  void beforeLoad() override {
    engine().registry.add<CountingObstacle>();
    engine().registry.add<PlainObstacle>();
  }
  void SetUp() override {
    LevelTest::SetUp();
    // Must be set before loadLevel(), which copies these objects into the scene. Of the three,
    // only Plain has a collider.
    extraObjects = {{{"name", "CounterA"}, {"layer", "Obstacle"}, {"components", {{{"type", "CountingObstacle"}}}}},
                    {{"name", "CounterB"}, {"layer", "Obstacle"}, {"components", {{{"type", "CountingObstacle"}}}}},
                    {{"name", "Plain"},
                     {"layer", "Obstacle"},
                     {"components", {{{"type", "BoxCollider"}}, {{"type", "PlainObstacle"}}}}}};
  }
  // Both lookups are dereferenced unchecked, so the object must still exist. It is also used on a
  // deactivated counter, so the lookup has to reach inactive objects.
  CountingObstacle& counter(const char* name) {
    return *engine().world.find(name)->getComponent<CountingObstacle>();
  }
};

TEST_F(ObstacleSubscription, EachKindsOverrideRunsOncePerSceneStartWhileItsObjectIsActive) {
  loadLevel();
  EXPECT_EQ(counter("CounterA").sceneStarts, 1) << "the level's own scene start";
  EXPECT_EQ(counter("CounterB").sceneStarts, 1);
  EXPECT_TRUE(hitObject().getComponent<Collider>()->isTrigger()) << "the tree branch's override ran too";

  enum class Change { None, Deactivate, Activate, Disable, Enable };
  struct Step {
    const char* name;
    const char* object;
    Change change;
    int a, b;  // each counter's scene starts after the change and one more fire
  };
  // Totals run on from the 1 each counter got while loading. Deactivating A leaves it at 2 while B
  // reaches 3; with A back, both gain one. A disabled B stays at 4 while A catches up, and the
  // last fire gives 5 and 5, so toggling itself adds no run.
  const Step steps[] = {
      {"fire again", "CounterA", Change::None, 2, 2},
      {"deactivate A", "CounterA", Change::Deactivate, 2, 3},
      {"reactivate A", "CounterA", Change::Activate, 3, 4},
      {"disable B's component", "CounterB", Change::Disable, 4, 4},
      {"enable B's component", "CounterB", Change::Enable, 5, 5},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    SceneObject& o = *engine().world.find(s.object);
    if (s.change == Change::Deactivate || s.change == Change::Activate) o.setActive(s.change == Change::Activate);
    if (s.change == Change::Disable || s.change == Change::Enable) counter(s.object).setEnabled(s.change == Change::Enable);
    EventManager::OnSceneStartEvent();
    EXPECT_EQ(counter("CounterA").sceneStarts, s.a);
    EXPECT_EQ(counter("CounterB").sceneStarts, s.b);
  }
}

TEST_F(ObstacleSubscription, AnObstacleLeavesTheHubWhenItGoesAndABaseOneDoesNothingElse) {
  loadLevel();
  const size_t withAll = EventManager::OnSceneStart.subscriberCount();
  SceneObject& plain = *engine().world.find("Plain");
  plain.setActive(false);
  EXPECT_EQ(EventManager::OnSceneStart.subscriberCount(), withAll - 1) << "one entry per obstacle";
  plain.setActive(true);
  EXPECT_EQ(EventManager::OnSceneStart.subscriberCount(), withAll);

  HubWatcher hits({"OnHeadHit"});
  Obstacle& base = *plain.getComponent<Obstacle>();
  base.ObstacleHit(&headCollider());
  base.ObstacleHit(nullptr);
  base.onTriggerEnter(headCollider());
  EventManager::OnSceneStartEvent();
  frames(2);
  EXPECT_TRUE(hits.args<int>("OnHeadHit").empty());
  EXPECT_EQ(player().Health(), 3);
  EXPECT_FALSE(plain.getComponent<Collider>()->isTrigger()) << "the base's scene start touches nothing";

  // Destroyed obstacles leave no handler behind: firing afterwards reaches only live ones.
  engine().world.destroy(*engine().world.find("CounterA"));
  // With CounterA this takes two entries off the hub; the frame lets both removals take effect
  // before the count.
  engine().world.destroy(hitObject());
  frame();
  EXPECT_EQ(EventManager::OnSceneStart.subscriberCount(), withAll - 2);
  EventManager::OnSceneStartEvent();
  // One run from loading, one from the fire after the direct hits, and this one.
  EXPECT_EQ(counter("CounterB").sceneStarts, 3);
}

}  // namespace
}  // namespace tall
