/*
 * Plays a level with one bird through the frame loop and checks its flight, the drop of its
 * carried item and its own disappearance. Tests first adjust the bird's fields or items, then call
 * loadBird, which builds the scene from them, and startGame, which sends the event the flight
 * waits for. After that the head is moved onto the bird's body, or the game is ended, and frames
 * are counted off. Loops over cases clear the inherited object list before each load, because
 * loadBird appends to it.
 */
#include "interactible_fixture.h"

#include "flow/level_fault.h"
#include "level/bird_collision.h"

namespace tall {
namespace {

using testing::InteractibleTest;
using testing::json;

// A bird at (-30, 3, 6) flying along +z (across the run) at 4 units a second, with a fruit (or
// a hive) under its child 2 and its collider on a child with BirdCollision.
class BirdTest : public InteractibleTest {
 protected:
  json birdFields = {{"type", "Bird"}, {"speed", 4.0}, {"minDistanceToPlayer", 5.0}};
  // The items under child 2, in sibling order.
  std::vector<json> items;
  bool withItemsHolder = true;

  void loadBird(bool withGiraffe = true) {
    // The default item is made only when a test has supplied none. It stays in the list, so a
    // later load in the same test reuses it instead of adding a second fruit.
    if (items.empty()) {
      json fruit = interactibleObject("Fruit", Vector3(0.0f, -0.6f, 0.0f), "Fruit", 1, 0, {{"glowParticle", "Bird/Items/Fruit/Glow"}});
      fruit["children"].push_back({{"name", "Glow"}});
      items.push_back(fruit);
    }
    // Sibling order matters: Wings is 0, Body is 1, and Items, appended last, becomes child 2,
    // where the bird looks for what it carries.
    json children = {{{"name", "Wings"}},
                     {{"name", "Body"},
                      {"components",
                       {{{"type", "SphereCollider"}, {"radius", 0.5}}, {{"type", "BirdCollision"}}}}}};
    if (withItemsHolder) children.push_back({{"name", "Items"}, {"children", items}});
    objects.push_back({{"name", "Bird"},
                       {"transform", {{"position", {-30.0, 3.0, 6.0}}}},
                       {"components", {birdFields}},
                       {"children", children}});
    loadLevel(withGiraffe);
    frames(1);
  }
  SceneObject& bird() { return object("Bird"); }
  Bird& birdComponent() { return *bird().getComponent<Bird>(); }
  void startGame() {
    EventManager::StartGameEvent();
    // This frame already moves the bird: at speed 4 it covers 4 / 16 = 0.25 units, which the
    // expected positions in the tests include.
    frames(1);
  }
};

TEST_F(BirdTest, ItFliesFromTheStartOfTheGameAndDropsItsItemWhenTheHeadTouchesItGoneASecondLater) {
  loadBird();
  // Taken while the fruit is still under the bird. The drop makes it a root, and this path would
  // then find nothing.
  SceneObject& fruit = object("Bird/Items/Fruit");
  frames(4);
  EXPECT_EQ(bird().transform().position().z, 6.0f) << "waiting for the game to start";
  startGame();
  frames(7);  // half a second of flight in all
  EXPECT_NEAR(bird().transform().position().z, 6.0f + 4.0f * 0.5f, 1e-4f);
  EXPECT_EQ(fruit.transform().parent(), &object("Bird/Items").transform()) << "carried";

  touchWithHead(object("Bird/Body"));
  frames(1);
  EXPECT_EQ(fruit.transform().parent(), nullptr) << "dropped";
  EXPECT_TRUE(fruit.getComponent<Fruit>()->BIsDropped());
  EXPECT_FALSE(object("Bird/Body").getComponent<Collider>()->enabled()) << "a second touch cannot happen";
  // Fourteen frames on top of the one that saw the touch make 15/16 s, one frame short of the
  // second. The two frames after the check carry it past.
  seconds(0.875f);
  EXPECT_TRUE(bird().activeSelf()) << "still there just before the second is up";
  frames(2);
  EXPECT_FALSE(bird().activeSelf()) << "gone a second after the touch";
  headAway();
  seconds(1.0f);
  EXPECT_TRUE(fruit.getComponent<Fruit>()->HasLanded()) << "the dropped fruit stays and lands";
}

TEST_F(BirdTest, NearTheGiraffeTheItemStartsItsGrowthHintOnce) {
  // Speed 0 keeps the item in place, so the head can be lined up with it exactly. The bird is 30
  // units along the run from x = 0, so the near distance is raised to 40.
  birdFields["speed"] = 0.0;
  birdFields["minDistanceToPlayer"] = 40.0;
  loadBird();
  SceneObject& fruit = object("Bird/Items/Fruit");
  const Vector3 at = fruit.transform().position();
  // A head already in line at the hint's first look causes no growth, so it has to start outside
  // the 0.75 limit.
  head().setPosition(Vector3(0.0f, at.y + 2.0f, at.z));  // out of line
  startGame();
  head().setPosition(Vector3(0.0f, at.y, at.z));  // in line
  frames(10);
  EXPECT_NEAR(fruit.transform().localScale().x, 1.25f, 1e-5f);
}

TEST_F(BirdTest, ItStopsWhereItIsWhenFlownOutOrTheGameEndsAndCanStillBeHitOnceFlownOut) {
  enum class Stop { FlownOut, Win, Lose };
  struct Case {
    const char* name;
    Stop stop;
  };
  const Case cases[] = {{"flown 2 units", Stop::FlownOut}, {"OnWin", Stop::Win}, {"OnLose", Stop::Lose}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    objects.clear();
    // At speed 4 the 2 units are used up in 0.5 s, well within the first full second waited below.
    birdFields["distanceToDisable"] = 2.0;
    loadBird();
    startGame();
    if (c.stop == Stop::Win) EventManager::OnWinEvent();
    if (c.stop == Stop::Lose) EventManager::OnLoseEvent();
    seconds(1.0f);
    const float z = bird().transform().position().z;
    seconds(1.0f);
    EXPECT_EQ(bird().transform().position().z, z) << "stopped";
    EXPECT_FALSE(birdComponent().BCanMove());
    EXPECT_FALSE(birdComponent().enabled());
    // Win and lose come after startGame's single frame, so z is about 6.25; flown out, it is about
    // 8. The tolerance below allows one more frame of flight, 0.25.
    const float expected = c.stop == Stop::FlownOut ? 6.0f + 2.0f : 6.0f + 4.0f * kDt;  // a game end stops it at once
    EXPECT_NEAR(z, expected, 4.0f * kDt + 1e-4f);

    SceneObject& fruit = object("Bird/Items/Fruit");
    touchWithHead(object("Bird/Body"));
    frames(1);
    EXPECT_EQ(fruit.transform().parent(), nullptr) << "a stopped bird still drops its item";
    seconds(1.0f);
    EXPECT_FALSE(bird().activeSelf());
  }
}

TEST_F(BirdTest, ACarriedFruitTakesItsOwnGlowNeverItselfAndLandsWhenDropped) {
  // The fruit is the last child of the items' holder: taken for its own glow it would hide itself
  // in mid-air and never land.
  json hive = interactibleObject("Hive", Vector3(0.0f, -0.6f, 0.0f), "BeeHive", 1, 0);
  // Inactive, so the fruit is the item dropped although the hive comes first among the siblings.
  hive["active"] = false;
  json fruit = interactibleObject("Fruit", Vector3(0.0f, -0.6f, 0.0f), "Fruit", 1, 0);
  items = {hive, fruit};
  loadBird();
  SceneObject& f = object("Bird/Items/Fruit");
  startGame();
  touchWithHead(object("Bird/Body"));
  frames(1);
  headAway();
  frames(1);
  EXPECT_TRUE(f.activeSelf()) << "falling, not hidden";
  seconds(1.0f);
  EXPECT_TRUE(f.getComponent<Fruit>()->HasLanded());
  EXPECT_NE(named("Bits0"), nullptr);
}

TEST_F(BirdTest, ABirdWithNothingToCarryOrNoGiraffeSaysSoAndFliesOn) {
  struct Case {
    const char* name;
    bool holder;
    bool giraffe;
    const char* says;  // how the fault's message begins
  };
  const Case cases[] = {
      {"no child 2", false, true, "no child 2 holding the carried items"},
      {"no giraffe", true, false, "no giraffe in the level's GameController"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(true);
    FaultCapture faults;
    objects.clear();
    withItemsHolder = c.holder;
    loadBird(c.giraffe);
    startGame();
    frames(4);
    // Several frames have run by now, so a count of 1 also shows that the fault is not repeated
    // each frame. It is an ASSERT because the result of find is dereferenced next.
    ASSERT_EQ(faults.count("Bird", ""), 1);
    EXPECT_EQ(faults.find("Bird", "")->path, "Bird");
    EXPECT_EQ(faults.find("Bird", "")->message.rfind(c.says, 0), 0u) << faults.find("Bird", "")->message;
    EXPECT_GT(bird().transform().position().z, 6.0f) << "it flies on";
    if (!c.holder) {
      birdComponent().DropItem();
      // Longer than the one-second delay after which a bird that has dropped its item disappears.
      seconds(1.5f);
      EXPECT_TRUE(bird().activeSelf()) << "nothing to drop: the bird stays";
    }
  }
}

}  // namespace
}  // namespace tall
