// Wall pieces as the head, the neck, a passed gap and other colliders meet them: what each costs,
// when the break effect goes up and when the piece goes.
#include "end_level_fixture.h"

namespace tall {
namespace {

using testing::EndLevelFixture;
using testing::HubWatcher;
using testing::json;

class WallPieceTest : public EndLevelFixture {};

enum class Breaker { Head, Neck, PassedGap };

struct BreakCase {
  const char* name;
  Breaker by;
  bool withEffect;
  int hearts;  // the giraffe's health to begin with
  int healthLost;
  float hiddenBy;  // seconds after the collider went off: 0.15 for a hit, 0.15 + 0.25 for a pass
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class BreakAwayTest : public WallPieceTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakAwayTest, TheColliderGoesAtOnceTheEffectAtAFifteenthAndThePieceOnSchedule) {
  const BreakCase& c = GetParam();
  solidHasEffect = c.withEffect;
  maximumHealth = c.hearts;
  loadLevel();
  enterEndLevel();
  SceneObject& piece = c.by == Breaker::PassedGap ? overGapOf(0) : solidOf(0);
  const Vector3 anchor = piece.transform().find("Anchor")->position();
  ASSERT_TRUE(colliderOn(piece));

  switch (c.by) {
    case Breaker::Head: head().setPosition(piece.transform().position()); break;
    case Breaker::Neck: piece.getComponent<EndLevelObstacle>()->ObstacleHit(nullptr); break;
    case Breaker::PassedGap: passWall(0); break;
  }
  // Run until the collider is off: that moment is the hit (or the pass).
  for (int i = 0; i < 8 && colliderOn(piece); ++i) frame();
  ASSERT_FALSE(colliderOn(piece));
  const float brokeAt = now();
  EXPECT_TRUE(piece.activeSelf()) << "the piece is still there when its collider goes";
  EXPECT_EQ(player().Health(), c.hearts - c.healthLost);
  if (c.by == Breaker::PassedGap) {
    EXPECT_EQ(controller().SuccessCount(), 1);
  }
  head().setPosition(kHeadAway);

  float effectAt = -1.0f, hiddenAt = -1.0f;
  for (int i = 0; i < 64 && hiddenAt < 0.0f; ++i) {
    frame();
    if (effectAt < 0.0f && !rootsNamed("Chips").empty()) effectAt = now() - brokeAt;
    if (!piece.activeSelf()) hiddenAt = now() - brokeAt;
  }
  if (c.withEffect) {
    EXPECT_GE(effectAt, 0.15f - 1e-4f);
    EXPECT_LT(effectAt, 0.15f + kDt + 1e-4f);
    const std::vector<SceneObject*> effects = rootsNamed("Chips");
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_NEAR(glm::distance(effects[0]->transform().position(), anchor), 0.0f, 1e-4f) << "at the piece's anchor";
    EXPECT_TRUE(effects[0]->activeInHierarchy()) << "the hidden piece does not take its effect with it";
  } else {
    EXPECT_LT(effectAt, 0.0f) << "no effect template, no effect";
  }
  EXPECT_GE(hiddenAt, c.hiddenBy - 1e-4f);
  EXPECT_LT(hiddenAt, c.hiddenBy + 2.0f * kDt + 1e-4f);
  EXPECT_EQ(player().Health(), c.hearts - c.healthLost) << "nothing more is taken on the way";
}

INSTANTIATE_TEST_SUITE_P(
    EndLevel, BreakAwayTest,
    ::testing::Values(
        // Fatal with three hearts: the dance that follows hides every wall at once, yet the piece
        // breaks away on its schedule and its effect is seen.
        BreakCase{"HeadHit", Breaker::Head, true, 3, 3, 0.15f},
        BreakCase{"HeadHitWithHeartsToSpare", Breaker::Head, true, 5, 3, 0.15f},
        BreakCase{"HeadHitWithoutEffect", Breaker::Head, false, 3, 3, 0.15f},
        BreakCase{"NeckTouch", Breaker::Neck, true, 3, 0, 0.15f},
        BreakCase{"GapPassed", Breaker::PassedGap, true, 3, 0, 0.4f}),
    [](const auto& info) { return std::string(info.param.name); });

// A collider that is not the giraffe's head walks into a piece.
struct IntruderCase {
  const char* name;
  json object;           // placed away from the wall; the test moves it into the solid piece
  bool underGiraffe;     // a child of the giraffe (a part of its own body)
  bool breaks;
};

void PrintTo(const IntruderCase& c, std::ostream* os) { *os << c.name; }

json intruder(const char* layer, json components) {
  return {{"name", "Intruder"}, {"layer", layer}, {"transform", {{"position", {30.0, 3.0, 8.0}}}}, {"components", components}};
}

class IntruderTest : public WallPieceTest, public ::testing::WithParamInterface<IntruderCase> {};

TEST_P(IntruderTest, OnlyTheHeadBreaksAPieceAndOnlyTheGiraffeLosesHealth) {
  const IntruderCase& c = GetParam();
  if (!c.underGiraffe) extraObjects.push_back(c.object);
  loadLevel();
  SceneObject* other = nullptr;
  if (c.underGiraffe) {
    // Added to the giraffe at run time, as its fallen body's parts hang below it.
    other = &engine().world.spawnObject("Intruder", &object("Giraffe").transform());
    other->setLayer(engine().world.layers().layerOf(c.object["layer"].get<std::string>()));
    other->addComponent<Rigidbody>().setIsKinematic(true);
    other->addComponent<SphereCollider>().setRadius(0.25f);
  } else {
    other = &object("Intruder");
  }
  enterEndLevel();
  HubWatcher hits({"OnHeadHit"});
  SceneObject& piece = solidOf(0);

  other->transform().setPosition(piece.transform().position());
  seconds(0.5f);
  EXPECT_EQ(!piece.activeSelf(), c.breaks);
  EXPECT_EQ(!colliderOn(piece), c.breaks);
  EXPECT_EQ(player().Health(), 3) << "no Player above it, or not its head: nothing is taken";
  EXPECT_EQ(hits.count("OnHeadHit"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EndLevel, IntruderTest,
    ::testing::Values(
        IntruderCase{"DroppedFruit",
                     intruder("Interactible", {{{"type", "Rigidbody"}, {"useGravity", false}}, {{"type", "SphereCollider"}, {"radius", 0.3}}}),
                     false, false},
        IntruderCase{"LionBone",
                     intruder("Enemy", {{{"type", "Rigidbody"}, {"isKinematic", true}}, {{"type", "BoxCollider"}, {"size", {0.2, 0.6, 0.2}}}}),
                     false, false},
        IntruderCase{"GiraffesOwnBody", intruder("Default", json::array()), true, false},
        // On the head's layer but without a Player above it: it breaks the piece, and no one pays.
        IntruderCase{"HeadLayerWithoutPlayer",
                     intruder("GiraffeHead", {{{"type", "Rigidbody"}, {"isKinematic", true}}, {{"type", "SphereCollider"}, {"radius", 0.25}}}),
                     false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tall
