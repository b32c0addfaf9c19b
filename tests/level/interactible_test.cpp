/*
 * Tests a fruit that hangs from nothing: the growth hint that swells it when the head lines up,
 * and the fall, landing and blast that follow Drop. Tests set the fields, variant and collider
 * members first, because loadFruit builds the level from them, and then start the hint or the fall
 * by hand. The hint is judged by the fruit's scale after a settled tween. A landing is judged by
 * HasLanded, the effect roots, the scattered pieces and the state of nearby lions.
 */
#include "interactible_fixture.h"

#include "flow/level_fault.h"

#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>

namespace tall {
namespace {

using testing::InteractibleTest;
using testing::json;

// A loose fruit on the run at x = -10, (y, z) = (3, 1), with effects on both variants.
class LooseFruitTest : public InteractibleTest {
 protected:
  // Dust is a single template, while the explosions are a list with one entry per variant: "burst"
  // for 0 and "crumbs" for 1.
  json fields = {{"dustParticlePrefab", effectRef("dust")},
                 {"explosionParticlePrefabs", {effectRef("burst"), effectRef("crumbs")}}};
  int activeVariant = 0;
  bool withCollider = true;

  void loadFruit() {
    json fruit = interactibleObject("Fruit", Vector3(-10.0f, 3.0f, 1.0f), "Fruit", 2, activeVariant, fields);
    // Entry 0 is the SphereCollider that interactibleObject lists first. The Rigidbody stays, so
    // the fruit can still fall.
    if (!withCollider) fruit["components"].erase(0);
    objects.push_back(fruit);
    loadLevel();
  }
  SceneObject& fruitObject() { return object("Fruit"); }
  Fruit& fruit() { return *fruitObject().getComponent<Fruit>(); }
  float scale() { return fruitObject().transform().localScale().x; }
  // The head at the giraffe's x = 0, offset across the run from the fruit's (y, z).
  // Half a second of tween after the frame in which the hint saw the head move.
  void settle() { frames(9); }
  // Offsets are from the fruit's own y = 3 and z = 1, so (0, 0) is dead centre. x is absolute,
  // with the fruit at -10.
  void headAcross(float dy, float dz, float x = 0.0f) { head().setPosition(Vector3(x, 3.0f + dy, 1.0f + dz)); }
};

TEST_F(LooseFruitTest, TheGrowthHintSwellsTheFruitWhileTheHeadIsInLineAcrossTheRunWhateverItsDistanceAlong) {
  struct Case {
    const char* name;
    float dy, dz, x;  // the head's place once back "in line"
    float scale;      // the fruit's scale half a second later
  };
  // The distance is taken in y and z only and the limit of 0.75 is inclusive. Offsets of 0.5 and
  // 0.5 give 0.707, in line; 0.6 and 0.5 give 0.781, out of line.
  const Case cases[] = {
      {"dead centre", 0.0f, 0.0f, 0.0f, 1.25f},
      {"0.707 off, diagonally", 0.5f, 0.5f, 0.0f, 1.25f},
      {"exactly 0.75 off counts as in line", 0.0f, 0.75f, 0.0f, 1.25f},
      {"0.78 off is out of line", 0.6f, 0.5f, 0.0f, 1.0f},
      {"in line, far along the run, still counts", 0.0f, 0.0f, -9.0f, 1.25f},
      {"in line but along the run at the fruit: the hint is over", 0.0f, 0.0f, -10.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    objects.clear();
    loadFruit();
    // About 2.8 off. Starting in line would count as already grown, and the later move into line
    // would then change nothing.
    headAcross(2.0f, 2.0f);  // out of line
    frames(1);
    fruit().InitiatePositionCheck();
    settle();
    ASSERT_EQ(scale(), 1.0f) << "out of line at the start: a tween to the default scale, no change";
    headAcross(c.dy, c.dz, c.x);
    settle();
    EXPECT_NEAR(scale(), c.scale, 1e-5f);
    if (c.scale > 1.0f) {
      // Two units off in height alone, with x unchanged, so leaving the line is the only cause of
      // the shrinking.
      headAcross(2.0f, 0.0f, c.x);
      settle();
      EXPECT_NEAR(scale(), 1.0f, 1e-5f) << "leaving the line shrinks it back";
    }
  }
}

TEST_F(LooseFruitTest, TheGrowthHintStartsOnlyWhenAllowedAndStopsWhenReachedOrDropped) {
  enum class Then { Nothing, HeadReachesIt, Drop };
  struct Case {
    const char* name;
    bool lineUpFirst;     // the head starts in line (it must leave and come back to grow the fruit)
    bool affected;        // bShouldAffected
    Then then;            // after the fruit has grown
    float scaleAfterOut;  // when the head has then left the line for half a second
  };
  // The last column tells a live hint from an ended one: a live hint shrinks the fruit back to 1
  // when the head leaves the line, an ended one leaves it at 1.25.
  const Case cases[] = {
      {"in line at the first look: no growth until it comes back", true, true, Then::Nothing, 1.0f},
      {"bShouldAffected cleared: nothing starts", false, false, Then::Nothing, 1.0f},
      {"the head reaches the fruit along the run: the scale stays", false, true, Then::HeadReachesIt, 1.25f},
      {"dropped: the hint ends", false, true, Then::Drop, 1.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    objects.clear();
    loadFruit();
    if (c.lineUpFirst) {
      headAcross(0.0f, 0.0f);
    } else {
      headAcross(2.0f, 2.0f);
    }
    frames(1);
    // Set before the hint is started, since the cleared flag is expected to keep it from starting
    // at all.
    fruit().bShouldAffected = c.affected;
    fruit().InitiatePositionCheck();
    if (c.lineUpFirst) {
      settle();
      EXPECT_EQ(scale(), 1.0f) << "already in line: grown starts true";
      continue;
    }
    headAcross(0.0f, 0.0f);
    settle();
    if (!c.affected) {
      EXPECT_EQ(scale(), 1.0f);
      continue;
    }
    ASSERT_NEAR(scale(), 1.25f, 1e-5f);
    // Half a unit beyond the fruit's x = -10 while still in line, so only the position along the
    // run can end the hint.
    if (c.then == Then::HeadReachesIt) headAcross(0.0f, 0.0f, -10.5f);
    if (c.then == Then::Drop) fruit().Drop();
    // Gives the hint one frame to notice that it is over before the head leaves the line.
    frames(1);
    // x is kept at -10.5 in the reached case; moving the head back to 0 would change two things at
    // once.
    headAcross(2.0f, 2.0f, c.then == Then::HeadReachesIt ? -10.5f : 0.0f);
    // Four frames are 0.25 s, half the tween, so a hint that was still running would already show
    // a scale below 1.25.
    frames(4);  // before a fallen fruit lands
    EXPECT_NEAR(scale(), c.scaleAfterOut, 1e-5f);
  }
}

TEST_F(LooseFruitTest, ADroppedFruitFallsAndLandsOnTheGroundOnceWithItsEffectsAndScatteredPieces) {
  struct Case {
    const char* name;
    json fields;
    int variant;
    std::vector<std::string> effects;  // effect roots spawned at the landing
    bool pieces;                       // the shattered version scattered
  };
  // The rows copy the member fields while they still hold both effects, so overwriting that member
  // in the loop does not alter later rows. Rows two and three show that dust and explosion effects
  // depend on each other: with either setting absent, neither appears.
  const Case cases[] = {
      {"variant 1", fields, 1, {"Fx_dust", "Fx_crumbs"}, true},
      {"no dust template: no effects at all", {{"explosionParticlePrefabs", {effectRef("burst")}}}, 0, {}, true},
      {"no explosion effects: no dust either", {{"dustParticlePrefab", effectRef("dust")}}, 0, {}, true},
      {"no active variant: dust, no explosion, no pieces", fields, -1, {"Fx_dust"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(true);
    FaultCapture faults;
    objects.clear();
    fields = c.fields;
    activeVariant = c.variant;
    loadFruit();
    frames(1);
    fruit().Drop();
    // No frame has run yet, so Drop itself detaches the fruit.
    EXPECT_EQ(fruitObject().transform().parent(), nullptr);
    frames(1);
    EXPECT_LT(fruitObject().transform().position().y, 3.0f) << "it falls";
    seconds(1.0f);
    EXPECT_TRUE(fruit().HasLanded()) << "on the ground, on its layer \"Ground\"";
    EXPECT_FALSE(fruitObject().activeSelf());
    // All three templates are checked in each case, so an effect that should not appear fails the
    // test as well.
    for (const std::string& effect : {std::string("Fx_dust"), std::string("Fx_burst"), std::string("Fx_crumbs")}) {
      const bool expected = std::find(c.effects.begin(), c.effects.end(), effect) != c.effects.end();
      EXPECT_EQ(rootsNamed(effect), expected ? 1 : 0) << effect;
      if (expected) {
        // The ground box is 0.5 high and centred at y = -0.25, which puts its top at 0.
        EXPECT_NEAR(named(effect)->transform().position().y, 0.0f, 0.05f) << "at the contact point";
      }
    }
    // named looks only among the scene roots, so it finds the pieces' parent only after it has
    // left the fruit.
    SceneObject* bits = named("Bits" + std::to_string(c.variant));
    EXPECT_EQ(bits != nullptr, c.pieces) << "the shattered version leaves the fruit for the scene root";
    if (bits) {
      EXPECT_TRUE(bits->activeInHierarchy());
      for (Rigidbody* piece : bits->getComponentsInChildren<Rigidbody>()) {
        // The pieces are built kinematic, so this shows that the landing released them to physics.
        EXPECT_FALSE(piece->isKinematic());
      }
      seconds(0.25f);
      EXPECT_GT(bits->transform().child(0)->position().y, 0.5f) << "thrown up";
    }
    EXPECT_EQ(faults.count("Fruit", "explosionParticlePrefabs"), c.variant == -1 ? 1 : 0)
        << "no explosion for a fruit with no variant";
  }
}

TEST_F(LooseFruitTest, OnlyTheGroundADefaultBodyOrAnEnemyEndsAFallAndOnlyTheFirstTime) {
  struct Case {
    const char* layer;  // of a box under the fruit
    bool landsOnIt;
  };
  // The first three layers end a fall. The other two stop the fruit physically but do not count as
  // a landing.
  const Case cases[] = {{"Ground", true}, {"Default", true}, {"Enemy", true}, {"Obstacle", false}, {"Interactible", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    objects.clear();
    objects.push_back({{"name", "Shelf"},
                       {"layer", c.layer},
                       {"transform", {{"position", {-10.0, 1.5, 1.0}}}},
                       {"components", {{{"type", "BoxCollider"}, {"size", {2.0, 0.2, 2.0}}}}}});
    loadFruit();
    frames(1);
    fruit().Drop();
    seconds(0.5f);
    EXPECT_EQ(fruit().HasLanded(), c.landsOnIt);
    EXPECT_EQ(rootsNamed("Fx_dust"), c.landsOnIt ? 1 : 0);
    if (c.landsOnIt) continue;
    // The shelf's top is at 1.5 + 0.1 = 1.6, and the fruit's radius of 0.3 puts its centre at 1.9.
    EXPECT_NEAR(fruitObject().transform().position().y, 1.9f, 0.05f) << "resting on the shelf, still armed";
    // With the shelf gone the fruit falls again, which shows that the earlier contact did not use
    // up its one landing.
    object("Shelf").setActive(false);
    seconds(1.0f);
    EXPECT_TRUE(fruit().HasLanded()) << "then on the ground";
    EXPECT_EQ(rootsNamed("Fx_dust"), 1) << "once";
  }
}

TEST_F(LooseFruitTest, ALandingThrowsEveryLionWithinTheBlastUpAndAwayAndNoOther) {
  struct Case {
    const char* name;
    json layerMask;
    bool nearThrown;
  };
  const Case cases[] = {
      {"enemies searched", {"Enemy"}, true},
      {"the default empty mask finds no enemy", json::array(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    objects.clear();
    // Set in each pass, because fields is a member and keeps the previous case's mask.
    fields["layerMask"] = c.layerMask;
    // Near lion 3 units from the landing, far lion 12: a radius of 6 separates them.
    fields["explosionRadius"] = 6.0;
    // The fruit lands at (-10, 0, 1): one lion 3 units off across the run, one 12 along it.
    objects.push_back(lion("NearLion", Vector3(-10.0f, 0.0f, 4.0f)));
    objects.push_back(lion("FarLion", Vector3(-22.0f, 0.0f, 1.0f)));
    loadFruit();
    frames(2);
    EnemyController& nearLion = *object("NearLion/LionBody").getComponent<EnemyController>();
    EnemyController& farLion = *object("FarLion/LionBody").getComponent<EnemyController>();
    Transform& nearHead = object("NearLion/LionBody/Torso/Head").transform();
    const Vector3 nearStart = nearHead.position();
    fruit().Drop();
    // Stops in the very frame of the landing, so the velocity read below is still the fresh kick.
    // The bound of 16 frames is one second.
    for (int i = 0; i < 16 && !fruit().HasLanded(); ++i) frame();
    ASSERT_TRUE(fruit().HasLanded());
    // The head takes the impulse: right after the landing it heads up and away from it.
    const Vector3 kick = object("NearLion/LionBody/Torso/Head").getComponent<Rigidbody>()->velocity();
    // Away from the landing means +z here, since the near lion stands at z = 4 and the fruit comes
    // down at z = 1.
    EXPECT_EQ(kick.y > 1.0f && kick.z > 0.5f, c.nearThrown) << kick.x << " " << kick.y << " " << kick.z;
    EXPECT_EQ(nearLion.BIsExploded(), c.nearThrown);
    EXPECT_EQ(nearLion.bIsAlive, !c.nearThrown);
    EXPECT_FALSE(farLion.BIsExploded()) << "outside the blast";
    EXPECT_TRUE(farLion.bIsAlive);
    if (c.nearThrown) {
      seconds(0.25f);
      const Vector3 moved = nearHead.position() - nearStart;
      EXPECT_GT(moved.y, 0.5f) << "the head is thrown up";
    }
  }
}

TEST_F(LooseFruitTest, ALandingWithNoContactPointEndsTheFallWithoutEffectsAndSaysSo) {
  LogCapture log(true);
  FaultCapture faults;
  loadFruit();
  frames(1);
  fruit().Drop();
  // Built by hand with an object and its layer but no contact point, and delivered before another
  // frame runs, so no real collision can come first.
  Collision touch;
  touch.other = &object("Ground");
  touch.otherLayer = engine().world.layers().layerOf("Ground");
  fruit().onCollisionBegin(touch);
  ASSERT_EQ(faults.count("Fruit", ""), 1);
  EXPECT_EQ(faults.find("Fruit", "")->message.rfind("landed with no contact point", 0), 0u);
  // The fall still ends and the fruit is hidden; only the effects, which need a place to appear,
  // are left out.
  EXPECT_FALSE(fruitObject().activeSelf());
  EXPECT_EQ(rootsNamed("Fx_dust"), 0);
  EXPECT_NE(named("Bits0"), nullptr) << "its pieces scatter all the same";
}

TEST_F(LooseFruitTest, DroppingAFruitWithoutAColliderSaysSoAndStillFalls) {
  LogCapture log(true);
  FaultCapture faults;
  // Has to be cleared before loadFruit, which reads it while building the fruit.
  withCollider = false;
  loadFruit();
  frames(1);
  EXPECT_EQ(faults.count("Fruit", "col"), 1) << "at the scene start";
  fruit().Drop();
  // The count is a running total: one fault from the scene start plus one from this drop.
  EXPECT_EQ(faults.count("Fruit", "col"), 2) << "and at the drop";
  EXPECT_EQ(faults.find("Fruit", "col")->path, "Fruit");
  frames(2);
  EXPECT_LT(fruitObject().transform().position().y, 2.5f);
}

}  // namespace
}  // namespace tall
