/*
 * Checks the giraffe's own operations without the controller: creation from complete and broken
 * levels, moving and clamping the head, narrowing its window for a corridor, and casting a ray
 * from it. The head moves by an offset and is then clamped to a window around the giraffe, by
 * default (-1, 1) horizontally and (2, 4) vertically. RestrictHeadMovement tweens that window over
 * 0.25 s, or two frames, and ResetHeadRestriction puts it back at once. A changed window does not
 * touch the head until the next SetHeadPositionXY, so tests have to make a move before they can
 * see a clamp.
 */
#include "giraffe_fixture.h"
#include "flow/level_fault.h"

#include <sstream>

namespace tall {
namespace {

using testing::expectNear;
using testing::GiraffeTest;

std::string describe(Vector3 v) {
  std::ostringstream s;
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

using PlayerCreation = GiraffeTest;

// The head's children are told apart by their order, not by name, so adding a child at the end of
// the head would change which one is switched off.
TEST_F(PlayerCreation, TheStunParentIsTheHeadsLastChildAndGoesOffOnTheFirstFrame) {
  playerFields["maximumHealth"] = 5;
  loadLevel();
  EXPECT_FALSE(engine().world.find("Giraffe/Head/Stun")->activeSelf());
  EXPECT_TRUE(engine().world.find("Giraffe/Head/Jaw")->activeSelf()) << "only the last child is the stun parent";
  EXPECT_EQ(player().Health(), 5) << "the giraffe starts with its maximum health";
  EXPECT_TRUE(player().BIsAlive());
  EXPECT_FALSE(player().BCanDance());
  EXPECT_FALSE(player().BIsPlayingEndLevel());
  EXPECT_FALSE(player().DummyGiraffeHead());
}

// A head that lacks a part must give a single fault and leave an object whose methods can still be
// called. The calls below carry no checks of their own for the first two cases: getting through
// them is the test.
TEST_F(PlayerCreation, BrokenHeadHierarchiesAreLoggedAndTheHeadOperationsStaySafe) {
  struct Case {
    const char* name;
    nlohmann::json head;     // the head object, or null for no head at all
    const char* message;     // how the fault of the head field begins
  };
  const Case cases[] = {
      {"no children", {{"name", "Head"}, {"components", {{{"type", "SphereCollider"}, {"radius", 0.25}}}}}, "Head has no children"},
      {"no sphere", {{"name", "Head"}, {"children", {{{"name", "Stun"}}}}}, "Head has no SphereCollider"},
      {"no head", nullptr, "not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(true);
    FaultCapture faults;
    // In the last case a bare object named Head is still created but the player's field is
    // removed. The object exists and the player has no link to it, which lets the test see that it
    // is not moved. This head has no children and no sphere either, yet the one fault reported is
    // the missing link.
    headObject = c.head.is_null() ? nlohmann::json{{"name", "Head"}} : c.head;
    if (c.head.is_null()) playerFields.erase("head");
    loadLevel();
    ASSERT_EQ(faults.count("Player", "head"), 1) << "one fault, naming the field";
    const LevelFault& fault = *faults.find("Player", "head");
    // Searching backwards from position 0 can match at the beginning alone, so this tests for a
    // prefix and leaves the rest of the message free.
    EXPECT_EQ(fault.message.rfind(c.message, 0), 0u) << fault.message;
    EXPECT_EQ(fault.path, "Giraffe") << "the fault names the object";
    player().SetHeadPositionXY(Vector3(0.5f, 0.5f, 0.5f), Vector3(1.0f));
    player().RestrictHeadMovement(-1.0f, 1.0f, 2.5f, 3.5f);
    // Runs past the 0.25 s of the window tween, so its updates are also exercised on the broken
    // head.
    frames(3);
    RaycastHit hit;
    if (c.head.is_null()) {
      EXPECT_FALSE(player().CastRayFromHead(10.0f, Vector3(0, 0, 1), kAllLayers, hit));
      expectNear(head().localPosition(), Vector3(0.0f), "a head the player does not know stays put");
    }
    // Puts back the field that the last case removes, so the cases do not depend on their order in
    // the table.
    playerFields["head"] = "Giraffe/Head";
  }
}

// Body and pivot are optional for steering: each missing one is reported, and a move of 0.5 still
// arrives in full.
TEST_F(PlayerCreation, AGiraffeWithoutBodyOrPivotSaysSoAndStillSteers) {
  playerFields.erase("body");
  playerFields.erase("headRotationPivot");
  LogCapture log(true);
  FaultCapture faults;
  loadLevel();
  EXPECT_EQ(faults.count("Player", "body"), 1);
  EXPECT_EQ(faults.count("Player", "headRotationPivot"), 1);
  player().SetHeadPositionXY(Vector3(0.5f, 0.0f, 0.0f), Vector3(1, 1, 0));
  expectNear(headOffset(), Vector3(0.5f, 3.0f, 0.0f), "the head still moves");
}

using HeadClamp = GiraffeTest;

// Windows: horizontal (-1, 1), vertical (2, 4), around a giraffe at (5, 0, -3).
TEST_F(HeadClamp, SetHeadPositionXYClampsOnTheSelectedAxesOnly) {
  struct Case {
    Vector3 start;   // head offset from the giraffe
    Vector3 offset;  // newPos
    Vector3 dim;     // mouseDim
    Vector3 expected;
  };
  const Case cases[] = {
      {{0.5f, 3.0f, 0.5f}, {0, 0, 0}, {1, 1, 0}, {0.5f, 3.0f, 0.5f}},    // inside: untouched
      {{0.5f, 3.0f, 0.0f}, {0.25f, -0.5f, 0}, {1, 1, 0}, {0.75f, 2.5f, 0.0f}},  // the offset moves it
      {{0.5f, 3.0f, 0.0f}, {1.0f, 0, 0}, {1, 1, 0}, {1.0f, 3.0f, 0.0f}},  // moved past the edge: on it
      // (1, 1, 0): x and y clamped, z never.
      {{3, 5, 7}, {0, 0, 0}, {1, 1, 0}, {1, 4, 7}},
      {{-3, 0, -7}, {0, 0, 0}, {1, 1, 0}, {-1, 2, -7}},
      // (0, 1, 1): y by the vertical window, z by the horizontal one, x never.
      {{3, 5, 7}, {0, 0, 0}, {0, 1, 1}, {3, 4, 1}},
      {{-3, 0, -7}, {0, 0, 0}, {0, 1, 1}, {-3, 2, -1}},
      // Any factor that is not zero selects its axis, whatever its size or sign.
      {{3, 5, 7}, {0, 0, 0}, {0.5f, -2, 0}, {1, 4, 7}},
      {{3, 5, 7}, {0, 0, 0}, {0, 0, 0}, {3, 5, 7}},
      {{-3, 0, -7}, {0, 0, 0}, {1, 1, 1}, {-1, 2, -1}},
  };
  loadLevel();
  for (const Case& c : cases) {
    SCOPED_TRACE("start " + describe(c.start) + " offset " + describe(c.offset) + " dim " + describe(c.dim));
    // The head is placed anew for each case, so one level can serve them all without a result
    // carrying over.
    placeHead(c.start);
    player().SetHeadPositionXY(c.offset, c.dim);
    expectNear(headOffset(), c.expected, "head offset from the giraffe");
  }
}

// The lower bound is tested first and the upper one applies otherwise. For 0 in the window (0.3,
// -0.3), 0 < 0.3 gives 0.3; for 0.5, not below 0.3 but above -0.3, the result is -0.3. Such
// windows do occur: a corridor narrower than two head diameters produces one.
TEST_F(HeadClamp, AnInvertedWindowHoldsTheHeadOnItsUpperBoundUnlessItIsBelowTheLower) {
  playerFields["headClampXMinMax"] = {0.3, -0.3};
  struct Case {
    float x, expected;
  };
  const Case cases[] = {
      {-1.0f, 0.3f},  // below the lower bound: the lower bound
      {-0.3f, 0.3f},  // on the upper bound, but still below the lower
      {0.0f, 0.3f},
      {0.3f, -0.3f},  // on the lower bound: not below it, so the upper
      {0.5f, -0.3f},
      {2.0f, -0.3f},
  };
  loadLevel();
  for (const Case& c : cases) {
    SCOPED_TRACE("x " + std::to_string(c.x));
    placeHead(Vector3(c.x, 3.0f, 0.0f));
    // A zero offset leaves the clamp as the sole cause of any movement.
    player().SetHeadPositionXY(Vector3(0.0f), Vector3(1, 1, 0));
    EXPECT_NEAR(headOffset().x, c.expected, 1e-5f);
  }
}

// The pivot copies the head's local z after the offset is added but before the clamp. The second
// move takes z from 0.75 to 5.75, which the pivot keeps, while the head is pulled back to 1.
TEST_F(HeadClamp, ThePivotTakesTheHeadsLocalZAndKeepsItsOwnXAndY) {
  loadLevel();
  Transform& pivot = engine().world.find("Giraffe/HeadPivot")->transform();
  player().SetHeadPositionXY(Vector3(0.25f, 0.5f, 0.75f), Vector3(0, 1, 1));
  expectNear(pivot.localPosition(), Vector3(0.0f, 2.5f, 0.75f), "pivot local position");
  player().SetHeadPositionXY(Vector3(0.0f, 0.0f, 5.0f), Vector3(0, 1, 1));
  EXPECT_NEAR(pivot.localPosition().z, 5.75f, 1e-5f) << "the pivot follows before the head is clamped";
  EXPECT_NEAR(head().localPosition().z, 1.0f, 1e-5f);
}

// Unlike the pivot, the dummy takes its values after the clamp. A head placed at offset (3, 0.5,
// 0.25) is brought to (1, 2, 0.25), and the dummy gets the resulting world y and z while its x
// stays at 100.
TEST_F(HeadClamp, TheDummyHeadFollowsInHeightAndAcrossButKeepsItsPlaceAlongX) {
  extraObjects.push_back({{"name", "Dummy"}, {"transform", {{"position", {100, 7, 8}}}}});
  loadLevel();
  Transform& dummy = engine().world.find("Dummy")->transform();

  player().SetHeadPositionXY(Vector3(0.5f, 0.5f, 0.5f), Vector3(1, 1, 1));
  expectNear(dummy.position(), Vector3(100, 7, 8), "no dummy handed over: clamping touches nothing else");

  player().DummyGiraffeHead(&dummy.object());
  placeHead(Vector3(3.0f, 0.5f, 0.25f));
  player().SetHeadPositionXY(Vector3(0.0f), Vector3(1, 1, 1));
  const Vector3 p = head().position();
  expectNear(p, giraffe().position() + Vector3(1.0f, 2.0f, 0.25f), "the head after clamping");
  expectNear(dummy.position(), Vector3(100.0f, p.y, p.z), "the dummy head");

  // The references to the dummy must not be used from here on. The next move starts from the
  // clamped height of 2 and adds 0.25.
  engine().world.destroy(dummy.object());
  frame();
  player().SetHeadPositionXY(Vector3(0.0f, 0.25f, 0.0f), Vector3(1, 1, 1));
  EXPECT_NEAR(headOffset().y, 2.25f, 1e-5f) << "a destroyed dummy head is left alone";
}

using HeadRestriction = GiraffeTest;

// Defaults: horizontal (-1, 1), vertical (2, 4); head diameter 0.5.
TEST_F(HeadRestriction, TheWindowsTweenToTheCorridorPulledInByOneHeadDiameter) {
  // Each bound that is not zero moves inward by the head diameter of 0.5: -0.8 becomes -0.3 and
  // 0.6 becomes 0.1. A zero means that the bound is not set, so a corridor edge at exactly 0
  // cannot be expressed. In the fourth case the bounds cross, and -0.4 and 0.4 become 0.1 and
  // -0.1.
  struct Case {
    const char* name;
    Vector4 bounds;  // hMin, hMax, vMin, vMax
    Vector2 horizontal, vertical;
  };
  const Case cases[] = {
      {"horizontal only", {-1, 1, 0, 0}, {-0.5f, 0.5f}, {2, 4}},
      {"all four", {-0.8f, 0.6f, 2.5f, 3.5f}, {-0.3f, 0.1f}, {3.0f, 3.0f}},
      {"a zero bound keeps its default", {0, 0.8f, 2.2f, 0}, {-1, 0.3f}, {2.7f, 4}},
      {"narrower than two diameters", {-0.4f, 0.4f, 0, 0}, {0.1f, -0.1f}, {2, 4}},
      {"all zero", {0, 0, 0, 0}, {-1, 1}, {2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new level for each case makes every tween start from the default window.
    loadLevel();
    player().RestrictHeadMovement(c.bounds.x, c.bounds.y, c.bounds.z, c.bounds.w);
    frames(2);  // 0.25 s, the default lerp time
    const Vector2 h = horizontalWindow(), v = verticalWindow(), z = acrossWindow();
    EXPECT_NEAR(h.x, c.horizontal.x, 1e-5f);
    EXPECT_NEAR(h.y, c.horizontal.y, 1e-5f);
    EXPECT_NEAR(v.x, c.vertical.x, 1e-5f);
    EXPECT_NEAR(v.y, c.vertical.y, 1e-5f);
    EXPECT_NEAR(z.x, c.horizontal.x, 1e-5f) << "world z keeps to the horizontal window";
    EXPECT_NEAR(z.y, c.horizontal.y, 1e-5f);
  }
}

TEST_F(HeadRestriction, TheWindowNarrowsStepByStepAndAnAllZeroCorridorTweensBackToTheDefaults) {
  loadLevel();
  player().RestrictHeadMovement(-1.0f, 1.0f, 2.5f, 3.5f);
  frame();
  const Vector2 mid = horizontalWindow();
  // Half way through the tween just the range is checked, so the test holds for any easing that
  // moves steadily between the two ends.
  EXPECT_GT(mid.x, -1.0f);
  EXPECT_LT(mid.x, -0.5f) << "half way through the lerp time the window is on its way";
  EXPECT_GT(verticalWindow().x, 2.0f);
  EXPECT_LT(verticalWindow().x, 3.0f);
  frame();
  EXPECT_NEAR(horizontalWindow().x, -0.5f, 1e-5f);

  // Four zeros stand for no corridor, so the targets are the defaults. This takes the full lerp
  // time, unlike ResetHeadRestriction.
  player().RestrictHeadMovement(0.0f, 0.0f, 0.0f, 0.0f);
  frame();
  EXPECT_LT(horizontalWindow().x, -0.5f);
  EXPECT_GT(horizontalWindow().x, -1.0f) << "the way back is tweened too";
  frame();
  const Vector2 h = horizontalWindow(), v = verticalWindow();
  EXPECT_NEAR(h.x, -1.0f, 1e-5f);
  EXPECT_NEAR(h.y, 1.0f, 1e-5f);
  EXPECT_NEAR(v.x, 2.0f, 1e-5f);
  EXPECT_NEAR(v.y, 4.0f, 1e-5f);
}

TEST_F(HeadRestriction, AHeadOutsideTheNarrowedWindowIsPutOnItsEdgeByTheNextMoveEvenAZeroOne) {
  loadLevel();
  // The place lies inside the default window but outside the coming one of (-0.5, 0.5) by (3, 3),
  // so the tween leaves the head out of bounds.
  placeHead(Vector3(0.9f, 3.9f, 0.0f));
  player().RestrictHeadMovement(-1.0f, 1.0f, 2.5f, 3.5f);
  frames(2);
  expectNear(headOffset(), Vector3(0.9f, 3.9f, 0.0f), "the tween alone moves no head");
  player().SetHeadPositionXY(Vector3(0.0f), Vector3(1, 1, 0));
  expectNear(headOffset(), Vector3(0.5f, 3.0f, 0.0f), "on the narrowed window's edge");
}

// A reset has two jobs: restore the defaults now, and stop tweens that would otherwise go on
// writing the narrower window over them. The second job shows only when frames are run after the
// reset.
TEST_F(HeadRestriction, AResetSnapsBackAtOnceAndEndsTheTweensStillRunning) {
  loadLevel();
  player().ResetHeadRestriction();
  EXPECT_NEAR(horizontalWindow().x, -1.0f, 1e-5f) << "a reset with no corridor keeps the defaults";

  player().RestrictHeadMovement(-1.0f, 1.0f, 2.5f, 3.5f);
  frames(2);
  player().ResetHeadRestriction();
  Vector2 h = horizontalWindow(), v = verticalWindow();
  EXPECT_NEAR(h.x, -1.0f, 1e-5f) << "after the tweens ended, the reset is immediate";
  EXPECT_NEAR(v.y, 4.0f, 1e-5f);
  frames(2);
  EXPECT_NEAR(horizontalWindow().x, -1.0f, 1e-5f) << "and it lasts";

  // A corridor crossed faster than the lerp time, and a second corridor started before the first
  // one's window arrived: either way the reset leaves the default window for good.
  for (int restrictions : {1, 2}) {
    SCOPED_TRACE(restrictions);
    // The level is not reloaded between the two passes, so the second relies on the first having
    // left the default window behind.
    player().RestrictHeadMovement(-1.0f, 1.0f, 2.5f, 3.5f);
    if (restrictions == 2) {
      // One frame into the first tween the second corridor starts, so the reset has to cope with a
      // replaced tween as well.
      frame();
      player().RestrictHeadMovement(-0.8f, 0.8f, 2.2f, 3.8f);
    }
    frame();  // half the lerp time
    player().ResetHeadRestriction();
    EXPECT_NEAR(horizontalWindow().x, -1.0f, 1e-5f) << "the reset itself is immediate";
    // Three frames are 0.375 s, longer than a whole tween, so one that survived would have reached
    // its narrow target by now.
    frames(3);
    h = horizontalWindow();
    v = verticalWindow();
    EXPECT_NEAR(h.x, -1.0f, 1e-5f) << "no tween narrows the window again";
    EXPECT_NEAR(h.y, 1.0f, 1e-5f);
    EXPECT_NEAR(v.x, 2.0f, 1e-5f);
    EXPECT_NEAR(v.y, 4.0f, 1e-5f);
  }
}

// The second corridor sets the targets of all four bounds. Its horizontal ones become -0.8 + 0.5 =
// -0.3 and 0.3, while the vertical window, already on its way to (3, 3), turns back to (2, 4).
TEST_F(HeadRestriction, ALaterCorridorsWindowReplacesOneStillOnItsWay) {
  loadLevel();
  player().RestrictHeadMovement(-1.0f, 1.0f, 2.5f, 3.5f);
  frame();
  player().RestrictHeadMovement(-0.8f, 0.8f, 0.0f, 0.0f);
  frames(3);
  EXPECT_NEAR(horizontalWindow().x, -0.3f, 1e-5f);
  EXPECT_NEAR(horizontalWindow().y, 0.3f, 1e-5f);
  EXPECT_NEAR(verticalWindow().x, 2.0f, 1e-5f) << "its zero bounds keep the defaults, not the first one's";
  EXPECT_NEAR(verticalWindow().y, 4.0f, 1e-5f);
}

// Two frames would complete the default tween, so a window still on its way at that point shows
// that the level's value is in use. The target is reached after four frames.
TEST_F(HeadRestriction, TheLerpTimeIsTheLevelsOwn) {
  playerFields["headRestrictionLerpValue"] = 0.5;
  loadLevel();
  player().RestrictHeadMovement(-1.0f, 1.0f, 0.0f, 0.0f);
  frames(2);
  EXPECT_LT(horizontalWindow().x, -0.5f) << "0.25 s into a 0.5 s tween";
  frames(2);
  EXPECT_NEAR(horizontalWindow().x, -0.5f, 1e-5f);
}

using HeadRay = GiraffeTest;

// The wall's centre at z 0.25 and its depth of 0.5 put the near face at z 0, three units from the
// head at z -3. A reach of 2.5 therefore falls short, and a mask without the wall's layer finds
// nothing.
TEST_F(HeadRay, TheRayStartsAtTheHeadAndReportsTheFirstHitOnTheMasksLayers) {
  // A wall whose near face is 3 ahead of the head (5, 3, -3) along +z.
  extraObjects.push_back({{"name", "Wall"},
                          {"layer", "Obstacle"},
                          {"transform", {{"position", {5, 3, 0.25}}}},
                          {"components", {{{"type", "BoxCollider"}, {"size", {4, 4, 0.5}}}}}});
  loadLevel();
  // The masks are built from the loaded world's layer table, so this has to come after loadLevel.
  const LayerMask obstacle = engine().world.layers().mask({"Obstacle"});
  const LayerMask defaultOnly = engine().world.layers().mask({"Default"});
  struct Case {
    const char* name;
    float distance;
    Vector3 direction;
    LayerMask mask;
    bool hits;
  };
  const Case cases[] = {
      {"ahead, on its layer", 10.0f, {0, 0, 1}, obstacle, true},
      {"ahead, every layer: the head's own sphere is not in the way", 10.0f, {0, 0, 1}, kAllLayers, true},
      {"too short", 2.5f, {0, 0, 1}, obstacle, false},
      {"other layers only", 10.0f, {0, 0, 1}, defaultOnly, false},
      {"behind", 10.0f, {0, 0, -1}, kAllLayers, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    ASSERT_EQ(player().CastRayFromHead(c.distance, c.direction, c.mask, hit), c.hits);
    // On a miss the contents of hit are not looked at, as there is nothing to compare.
    if (!c.hits) continue;
    EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
    ASSERT_NE(hit.collider, nullptr);
    EXPECT_EQ(hit.collider->object().name(), "Wall");
  }

  // Moves the head one unit forward, just onto the edge of its window, so the clamp takes nothing
  // off and the distance falls from 3 to 2.
  player().SetHeadPositionXY(Vector3(0.0f, 0.0f, 1.0f), Vector3(0, 1, 1));
  RaycastHit hit;
  ASSERT_TRUE(player().CastRayFromHead(10.0f, Vector3(0, 0, 1), obstacle, hit));
  EXPECT_NEAR(hit.distance, 2.0f, 1e-4f) << "the ray leaves from where the head is now";
}

}  // namespace
}  // namespace tall
