// The rope keeps its length: hanging, dragged, and pulled past its length.
#include "rope_test_rig.h"

namespace tall {
namespace {

using namespace rope_test;

struct HangCase {
  float pinGapFraction;  // pin distance / rope length
  int substeps;
  int particles;
};

class RopeHangs : public ::testing::TestWithParam<HangCase> {};

TEST_P(RopeHangs, KeepsItsLengthWithinTwoPercentAndSags) {
  const HangCase c = GetParam();
  RopeSettings s = neckSettings(c.particles, c.substeps);
  Vector3 a(0.0f);
  Vector3 b(s.restLength * c.pinGapFraction, 0.0f, 0.0f);
  RopeSolver rope = makeRope(s, a, b);
  float worst = 0.0f;
  for (int frame = 0; frame < 300; ++frame) {
    ASSERT_TRUE(rope.step(kFrame, a, b));
    // The rope is laid straight (and so compressed) at the start; judge it once it has fallen.
    if (frame >= 60) worst = std::max(worst, std::fabs(rope.currentLength() / s.restLength - 1.0f));
  }
  EXPECT_LT(worst, 0.02f);
  // Really hanging, not held straight: the middle is well below the pins.
  EXPECT_LT(rope.positions()[rope.particleCount() / 2].y, -0.2f);
}

INSTANTIATE_TEST_SUITE_P(RopeSolver, RopeHangs,
                         ::testing::Values(HangCase{0.8f, 8, 30}, HangCase{0.8f, 4, 30}, HangCase{0.5f, 8, 30},
                                           HangCase{0.95f, 4, 30}, HangCase{0.5f, 4, 8}, HangCase{0.8f, 1, 30}));

struct DragCase {
  Vector3 direction;  // the way the end pin is dragged
  int substeps;
  bool dragStart;     // drag the start pin instead of the end
};

class RopeDragged : public ::testing::TestWithParam<DragCase> {};

TEST_P(RopeDragged, KeepsItsLengthWhilePinsArePulledApartAt10UnitsPerSecond) {
  const DragCase c = GetParam();
  RopeSettings s = neckSettings(30, c.substeps);
  Vector3 fixed(0.0f);
  Vector3 moving = glm::normalize(c.direction) * (0.4f * s.restLength);
  Vector3 target = glm::normalize(c.direction) * s.restLength;
  RopeSolver rope = makeRope(s, fixed, moving);
  auto stepPins = [&] { return c.dragStart ? rope.step(kFrame, moving, fixed) : rope.step(kFrame, fixed, moving); };
  for (int frame = 0; frame < 120; ++frame) ASSERT_TRUE(stepPins());  // settle first
  float worst = 0.0f;
  for (int frame = 0; frame < 180; ++frame) {
    moving = dragTowards(moving, target, 10.0f);
    ASSERT_TRUE(stepPins());
    worst = std::max(worst, std::fabs(rope.currentLength() / s.restLength - 1.0f));
  }
  EXPECT_TRUE(approxEqual(moving, target));
  EXPECT_LT(worst, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(RopeSolver, RopeDragged,
                         ::testing::Values(DragCase{{1, 0, 0}, 8, false}, DragCase{{1, 0, 0}, 4, false},
                                           DragCase{{1, 0, 0}, 8, true}, DragCase{{0.3f, 1, 0}, 8, false},
                                           DragCase{{1, -1, 1}, 4, false}));

TEST(RopeSolver, PinsFartherApartThanItsLengthStretchItIntoAnEvenStraightLine) {
  RopeSettings s = neckSettings();
  Vector3 a(0.0f);
  Vector3 b(2.0f, 0.0f, 0.0f);
  RopeSolver rope = makeRope(s, a, b);
  Vector3 far(1.5f * s.restLength, 0.0f, 0.0f);
  for (int frame = 0; frame < 120; ++frame) {
    b = dragTowards(b, far, 20.0f);
    ASSERT_TRUE(rope.step(kFrame, a, b));
  }
  ASSERT_TRUE(allFinite(rope));
  float span = glm::length(b - a);
  float segment = span / static_cast<float>(rope.particleCount() - 1);
  auto pts = rope.positions();
  for (int i = 0; i < rope.particleCount(); ++i) {
    Vector3 expected = glm::mix(a, b, static_cast<float>(i) / static_cast<float>(rope.particleCount() - 1));
    EXPECT_LT(glm::length(pts[static_cast<size_t>(i)] - expected), 5e-3f) << "particle " << i;
  }
  EXPECT_NEAR(glm::length(pts[1] - pts[0]), segment, 1e-3f);

  // Brought back within its length, it hangs at its own length again.
  Vector3 back(0.8f * s.restLength, 0.0f, 0.0f);
  for (int frame = 0; frame < 240; ++frame) {
    b = dragTowards(b, back, 10.0f);
    ASSERT_TRUE(rope.step(kFrame, a, b));
  }
  EXPECT_NEAR(rope.currentLength(), s.restLength, 0.02f * s.restLength);
}

TEST(RopeSolver, StraightRopeSqueezedAlongGravityStaysWhole) {
  // Pins stacked along gravity and closer than the rope is long: every segment pushes along the
  // same line and nothing can bend it sideways. The length solve must not blow up on that.
  RopeSettings s = neckSettings();
  Vector3 a(0.0f);
  Vector3 b(0.0f, 1.2f, 0.0f);
  RopeSolver rope = makeRope(s, a, b);
  for (int frame = 0; frame < 240; ++frame) {
    if (frame >= 60) b = dragTowards(b, {0.0f, s.restLength, 0.0f}, 10.0f);
    ASSERT_TRUE(rope.step(kFrame, a, b));
    ASSERT_TRUE(allFinite(rope)) << "frame " << frame;
    ASSERT_LT(rope.currentLength(), 1.02f * s.restLength) << "frame " << frame;
  }
  EXPECT_NEAR(rope.currentLength(), s.restLength, 0.02f * s.restLength);
}

TEST(RopeSolver, ResetToLineLaysItStraightAndStill) {
  RopeSettings s = neckSettings(10);
  s.gravity = Vector3(0.0f);
  RopeSolver rope = makeRope(s, {0, 0, 0}, {2, 0, 0});
  for (int frame = 0; frame < 30; ++frame) ASSERT_TRUE(rope.step(kFrame, {0, 0, 0}, {1, 1, 0}));

  Vector3 a(0, 1, 0);
  Vector3 b(0, 1, 3);  // its rest length: nothing left to straighten
  ASSERT_TRUE(rope.resetToLine(a, b));
  EXPECT_EQ(rope.startPin(), a);
  EXPECT_EQ(rope.endPin(), b);
  EXPECT_NEAR(rope.currentLength(), 3.0f, 1e-5f);
  for (int i = 0; i < rope.particleCount(); ++i)
    EXPECT_TRUE(approxEqual(rope.positions()[static_cast<size_t>(i)], glm::mix(a, b, i / 9.0f), 1e-5f));
  // Still: with no gravity and the pins held, nothing moves (no velocity left from before).
  std::vector<Vector3> laid = snapshot(rope);
  ASSERT_TRUE(rope.step(kFrame, a, b));
  for (int i = 0; i < rope.particleCount(); ++i)
    EXPECT_TRUE(approxEqual(rope.positions()[static_cast<size_t>(i)], laid[static_cast<size_t>(i)], 1e-5f));

  EXPECT_FALSE(rope.resetToLine({NAN, 0, 0}, b));
  EXPECT_EQ(rope.startPin(), a);
}

TEST(RopeSolver, GravityIsSettableAndPullsTheRopeItsWay) {
  RopeSettings s = neckSettings();
  RopeSolver rope = makeRope(s, {0, 0, 0}, {2.4f, 0, 0});
  ASSERT_TRUE(rope.setGravity({0, 0, 9.81f}));
  for (int frame = 0; frame < 180; ++frame) ASSERT_TRUE(rope.step(kFrame, {0, 0, 0}, {2.4f, 0, 0}));
  Vector3 middle = rope.positions()[15];
  EXPECT_GT(middle.z, 0.5f);
  EXPECT_NEAR(middle.y, 0.0f, 1e-3f);

  EXPECT_FALSE(rope.setGravity({0, INFINITY, 0}));
  EXPECT_EQ(rope.settings().gravity, Vector3(0, 0, 9.81f));
}

TEST(RopeSolver, DampingTakesTheSwingOut) {
  // How far the middle of a rope laid straight travels while it swings, from its second to its
  // fourth second.
  auto travel = [](float damping) {
    RopeSettings s = neckSettings();
    s.damping = damping;
    RopeSolver rope = makeRope(s, {0, 0, 0}, {2.4f, 0, 0});
    float sum = 0.0f;
    for (int frame = 0; frame < 240; ++frame) {
      Vector3 before = rope.positions()[15];
      EXPECT_TRUE(rope.step(kFrame, {0, 0, 0}, {2.4f, 0, 0}));
      if (frame >= 120) sum += glm::length(rope.positions()[15] - before);
    }
    return sum;
  };
  float free = travel(0.0f);
  float damped = travel(4.0f);
  EXPECT_GT(free, 0.2f);
  EXPECT_LT(damped, 0.2f * free) << free << " " << damped;
}

}  // namespace
}  // namespace tall
