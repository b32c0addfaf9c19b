/*
 * Checks what happens when the giraffe's head touches a fruit or a bee hive, depending on whether
 * it hangs from a rope, has been dropped or never had a rope. Each case builds a fresh level, may
 * call Drop first, then puts the head on the object twice to show that the touch counts once. The
 * results are read from the fruit count or the player's health, from events caught by a
 * HubWatcher, and from the effect objects that appear as scene roots.
 */
#include "interactible_fixture.h"

#include "flow/level_fault.h"
#include "support/hub_watcher.h"

namespace tall {
namespace {

using testing::HubWatcher;
using testing::InteractibleTest;
using testing::json;

// The comparison is exact, so it holds only once the shrinking tween has reached its end value,
// not while it is merely close.
bool isZeroScale(Vector3 s) { return s.x == 0.0f && s.y == 0.0f && s.z == 0.0f; }

class FruitTest : public InteractibleTest {
 protected:
  // One hanging fruit of two variants at x = -10 on the run, and one lying loose far off.
  void loadFruit(int activeVariant = 0, json fields = json::object()) {
    // The glow is the assembly's last child, outside the fruit, so hiding the fruit does not hide
    // it as well.
    fields["glowParticle"] = "Hang/Glow";
    // One effect per variant, in the same order: variant 0 gives "burst", variant 1 "crumbs".
    fields["interactionParticlePrefabs"] = {effectRef("burst"), effectRef("crumbs")};
    // The zero position given here is replaced by assembly, which puts the fruit 0.7 above its own
    // origin, so at y = 2.7.
    objects.push_back(assembly("Hang", Vector3(-10.0f, 2.0f, 0.0f),
                               interactibleObject("Fruit", Vector3(0.0f), "Fruit", 2, activeVariant, fields)));
    loadLevel();
  }
  SceneObject& fruitObject() { return object("Hang/Fruit"); }
  Fruit& fruit() { return *fruitObject().getComponent<Fruit>(); }
};

TEST_F(FruitTest, TheHeadEatsAHangingFruitOnceAndSweepsADroppedOneAwayUncounted) {
  struct Case {
    const char* name;
    bool dropFirst;
    int countAfter;   // the level's fruit count after the head has touched it
    int eatenEvents;  // OnFruitEaten fires
    int bursts;       // interaction effects spawned (variant 1's, "crumbs")
  };
  const Case cases[] = {
      {"hanging", false, 1, 1, 1},
      {"dropped and fallen", true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    objects.clear();
    loadFruit(1);
    frames(2);
    // Both references are taken before the drop, which detaches the fruit from "Hang" and makes
    // its path useless.
    SceneObject& fruitObject = this->fruitObject();
    Fruit& fruit = this->fruit();
    ASSERT_EQ(fruit.ActiveChildObjectIndex(), 1) << "the first active variant is the fruit's";
    if (c.dropFirst) {
      fruit.Drop();
      ASSERT_TRUE(fruit.BIsDropped());
    }
    // Connected just before the first touch, so it counts only what the touches cause.
    HubWatcher eaten({"OnFruitEaten"});
    // The head meets the fruit (in its fall, when dropped), leaves and comes back.
    touchWithHead(fruitObject);
    frames(1);
    headAway();
    frames(2);
    // The fruit is inactive by now. A second count, event or effect here would mean it can be
    // eaten twice.
    touchWithHead(fruitObject);
    frames(2);
    EXPECT_EQ(fruitCount(), c.countAfter);
    EXPECT_EQ(eaten.count("OnFruitEaten"), c.eatenEvents);
    EXPECT_EQ(rootsNamed("Fx_crumbs"), c.bursts);
    EXPECT_EQ(rootsNamed("Fx_burst"), 0) << "variant 0's effect is not the active variant's";
    EXPECT_FALSE(fruitObject.activeSelf()) << "the fruit is gone";
    EXPECT_FALSE(fruit.HasLanded()) << "the head took it before it landed";
    EXPECT_FALSE(object("Hang/Glow").activeSelf()) << "its glow is gone with it";
    if (!c.dropFirst) {
      // Twelve frames, enough for the 0.7 s tween to finish and leave the scale at exactly zero.
      seconds(0.75f);
      EXPECT_TRUE(isZeroScale(object("Hang").transform().localScale())) << "the assembly shrank away in 0.7 s";
    }
  }
}

TEST_F(FruitTest, AFruitWithNoActiveVariantIsEatenWithoutAnEffect) {
  LogCapture log(true);
  FaultCapture faults;
  loadFruit(-1);
  frames(1);
  EXPECT_EQ(fruit().ActiveChildObjectIndex(), -1);
  touchWithHead(fruitObject());
  frames(2);
  // A missing variant costs only the effect; the fruit is still counted.
  EXPECT_EQ(fruitCount(), 1);
  EXPECT_EQ(rootsNamed("Fx_burst") + rootsNamed("Fx_crumbs"), 0);
  // The effect list is not empty, so the literal index -1 would read before its start.
  ASSERT_EQ(faults.count("Fruit", "interactionParticlePrefabs"), 1);
  EXPECT_EQ(faults.find("Fruit", "interactionParticlePrefabs")->path, "Hang/Fruit");
}

class BeeHiveTest : public InteractibleTest {
 protected:
  // Both hives carry the same sting effect and differ in having a rope or not, so a difference in
  // stings comes from the rope alone.
  void loadHives() {
    const json sting = {{"interactionParticlePrefabs", {effectRef("sting")}}};
    objects.push_back(assembly("Hang", Vector3(-10.0f, 2.0f, 0.0f), interactibleObject("Hive", Vector3(0.0f), "BeeHive", 1, 0, sting)));
    json loose = interactibleObject("LooseHive", Vector3(-20.0f, 3.0f, 4.0f), "BeeHive", 1, 0, sting);
    objects.push_back(loose);
    loadLevel();
  }
};

TEST_F(BeeHiveTest, EachHiveCostsOneHeartWhereverItIsAndOnlyARopeLetsTheBeesOut) {
  struct Case {
    const char* hive;
    bool dropFirst;
    int stings;  // sting effects spawned
    bool shrinks;
  };
  // Dropping takes the hive off its rope, so the second row behaves like the loose hive: a heart
  // is lost, but no bees come out and nothing shrinks.
  const Case cases[] = {
      {"Hang/Hive", false, 1, true},
      {"Hang/Hive", true, 0, false},
      {"LooseHive", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hive) + (c.dropFirst ? " dropped" : ""));
    objects.clear();
    loadHives();
    SceneObject& hiveObject = object(c.hive);
    BeeHive& hive = *hiveObject.getComponent<BeeHive>();
    frames(2);
    if (c.dropFirst) {
      hive.Drop();
      frames(2);  // falling, not yet down
      ASSERT_TRUE(hive.BIsDropped());
    }
    HubWatcher hits({"OnHeadHit"});
    touchWithHead(hiveObject);
    frames(2);
    touchWithHead(hiveObject);
    frames(2);
    // The vector holds the argument of each event, so {1} checks both that there was one hit and
    // that it cost one heart.
    EXPECT_EQ(hits.args<int>("OnHeadHit"), std::vector<int>{1}) << "one heart, once: the hive is gone after the first touch";
    EXPECT_EQ(player().Health(), 2);
    EXPECT_FALSE(hiveObject.activeSelf());
    EXPECT_EQ(rootsNamed("Fx_sting"), c.stings);
    seconds(0.75f);
    // "Hang" is in the level in the loose hive's case too, where it must keep its scale.
    EXPECT_EQ(isZeroScale(object("Hang").transform().localScale()), c.shrinks);
  }
}

}  // namespace
}  // namespace tall
