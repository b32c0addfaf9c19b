// The narrowphase on small fixtures: for each pair of shape types, how many points, which way the
// normal points (from the first shape to the second) and how deep the overlap is.
#include "platform/physics/manifold.h"

#include "physics_test_world.h"

#include <gtest/gtest.h>

namespace tall::physics {
namespace {

// Builds shapes straight in world space, hands pairs of them to collideShapes and compares the
// resulting manifold with numbers worked out by hand. The builders set the fields of their own
// shape type and leave the others at their defaults. A table of cases runs pairs in both orders;
// the single tests after it cover tilted and crossed boxes, the margin, the ids of contact points
// and the reduction to four points. Separations are negative for an overlap and positive for a
// gap.
WorldShape sphere(Vector3 c, float r) {
  WorldShape s;
  s.type = ShapeType::kSphere;
  s.center = c;
  s.radius = r;
  return s;
}

WorldShape box(Vector3 c, Vector3 half, Quaternion q = identityRotation()) {
  WorldShape s;
  s.type = ShapeType::kBox;
  s.center = c;
  s.halfExtents = half;
  s.rotation = q;
  return s;
}

// A capsule whose core runs from a to b.
WorldShape capsule(Vector3 a, Vector3 b, float r) {
  WorldShape s;
  s.type = ShapeType::kCapsule;
  s.center = 0.5f * (a + b);
  s.p0 = a;
  s.p1 = b;
  s.radius = r;
  return s;
}

// An empty manifold yields 1e30, so a depth check on it fails instead of passing as a touch at 0.
float minSeparation(const Manifold& m) {
  float s = 1e30f;
  for (int i = 0; i < m.pointCount; ++i) s = std::min(s, m.points[i].separation);
  return s;
}

// Paired with minSeparation: when the smallest and the largest value both lie near the expected
// depth, so does every point between them.
float maxSeparation(const Manifold& m) {
  float s = -1e30f;
  for (int i = 0; i < m.pointCount; ++i) s = std::max(s, m.points[i].separation);
  return s;
}

// The normal is the one for the order a, b. The name also becomes the test's name through
// CaseName, which turns spaces and punctuation into underscores, so two names must differ in their
// letters or digits.
struct PairCase {
  const char* name;
  WorldShape a;
  WorldShape b;
  int points;
  Vector3 normal;
  float separation;  // every point's, within the tolerance
};

// Top face at y = 0 (centre -0.5 plus half extent 0.5), reaching 5 from the origin along x and z,
// so a shape's lowest y is directly its separation from the ground.
const WorldShape kGround = box({0, -0.5f, 0}, {5, 0.5f, 5});

class ManifoldPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(ManifoldPairs, PointCountNormalAndDepth) {
  const PairCase& c = GetParam();
  Manifold m;
  collideShapes(c.a, c.b, kSpeculativeDistance, m);
  ASSERT_EQ(m.pointCount, c.points) << c.name;
  EXPECT_TRUE(approxEqual(m.normal, c.normal, 1e-3f))
      << c.name << ": normal " << m.normal.x << "," << m.normal.y << "," << m.normal.z;
  EXPECT_NEAR(minSeparation(m), c.separation, 2e-3f) << c.name;
  EXPECT_NEAR(maxSeparation(m), c.separation, 2e-3f) << c.name;

  // Swapping the shapes flips the normal and keeps the depth.
  Manifold flipped;
  // For mixed pairs this enters collideShapes with the types the other way round, so a path that
  // reorders the shapes but does not turn the normal back fails here.
  collideShapes(c.b, c.a, kSpeculativeDistance, flipped);
  ASSERT_EQ(flipped.pointCount, c.points) << c.name;
  EXPECT_TRUE(approxEqual(flipped.normal, -c.normal, 1e-3f)) << c.name;
  EXPECT_NEAR(minSeparation(flipped), c.separation, 2e-3f) << c.name;
}

// The turn is about z, so the box leans in the x-y plane and its lowest edge stays parallel to the
// ground.
const Quaternion kTilt = angleAxis(30.0f, axis::kForward);

// How some depths come about: at the box edge the closest point is (1, 1, 0), the centre is
// sqrt(0.3² + 0.3²) = 0.424 away, and less the radius 0.5 that is -0.076. With the centre inside,
// the way out counts: 0.2 up to the top face plus the radius 0.5 gives -0.7, and likewise 0.2 +
// 0.25 = 0.45 for the capsule core. The tilted capsule's upper end has its lowest point at 0.95,
// far outside the margin, so one point remains.
INSTANTIATE_TEST_SUITE_P(
    Narrowphase, ManifoldPairs,
    ::testing::Values(
        PairCase{"sphere-sphere overlap", sphere({0, 0, 0}, 1), sphere({1.5f, 0, 0}, 1), 1, {1, 0, 0}, -0.5f},
        PairCase{"sphere-sphere gap within margin", sphere({0, 0, 0}, 1), sphere({0, 2.01f, 0}, 1), 1, {0, 1, 0}, 0.01f},
        PairCase{"sphere on box face", kGround, sphere({1, 0.4f, 2}, 0.5f), 1, {0, 1, 0}, -0.1f},
        PairCase{"sphere at box edge", box({0, 0, 0}, {1, 1, 1}), sphere({1.3f, 1.3f, 0}, 0.5f), 1,
                 {0.70710678f, 0.70710678f, 0}, std::sqrt(0.18f) - 0.5f},
        PairCase{"sphere centre inside box", box({0, 0, 0}, {1, 1, 1}), sphere({0, 0.8f, 0}, 0.5f), 1, {0, 1, 0},
                 -0.7f},
        PairCase{"capsule end on sphere", capsule({0, 0, 0}, {0, 2, 0}, 0.5f), sphere({0, 2.9f, 0}, 0.5f), 1,
                 {0, 1, 0}, -0.1f},
        PairCase{"capsule side on sphere", capsule({0, 0, 0}, {0, 2, 0}, 0.5f), sphere({0.9f, 1, 0}, 0.5f), 1,
                 {1, 0, 0}, -0.1f},
        PairCase{"crossed capsules", capsule({-1, 0, 0}, {1, 0, 0}, 0.3f), capsule({0, 0.5f, -1}, {0, 0.5f, 1}, 0.3f),
                 1, {0, 1, 0}, -0.1f},
        PairCase{"parallel capsules side by side", capsule({-1, 0, 0}, {1, 0, 0}, 0.3f),
                 capsule({-0.5f, 0.55f, 0}, {1.5f, 0.55f, 0}, 0.3f), 2, {0, 1, 0}, -0.05f},
        PairCase{"capsule lying flat on box", kGround, capsule({-1, 0.45f, 0}, {1, 0.45f, 0}, 0.5f), 2, {0, 1, 0},
                 -0.05f},
        PairCase{"capsule standing on box", kGround, capsule({0, 0.45f, 0}, {0, 2.45f, 0}, 0.5f), 1, {0, 1, 0},
                 -0.05f},
        PairCase{"capsule tilted on box touches with one end", kGround,
                 capsule({0, 0.45f, 0}, {1.0f, 1.45f, 0}, 0.5f), 1, {0, 1, 0}, -0.05f},
        PairCase{"capsule lying over a box edge", box({0, 0, 0}, {1, 1, 1}), capsule({0.5f, 1.4f, 0}, {2.5f, 1.4f, 0}, 0.5f),
                 2, {0, 1, 0}, -0.1f},
        PairCase{"capsule core inside box", box({0, 0, 0}, {1, 1, 1}), capsule({-0.5f, 0.8f, 0}, {0.5f, 0.8f, 0}, 0.25f),
                 2, {0, 1, 0}, -0.45f},
        PairCase{"box resting on box", kGround, box({0, 0.49f, 0}, {0.5f, 0.5f, 0.5f}), 4, {0, 1, 0}, -0.01f},
        PairCase{"small box on a large box's side", box({0, 0, 0}, {2, 1, 2}), box({2.45f, 0, 0}, {0.5f, 0.3f, 0.3f}), 4,
                 {1, 0, 0}, -0.05f},
        PairCase{"box hanging over the ground's edge", kGround, box({5, 0.5f, 0}, {0.5f, 0.5f, 0.5f}), 4, {0, 1, 0},
                 0.0f},
        PairCase{"box about to land (speculative)", kGround, box({0, 0.515f, 0}, {0.5f, 0.5f, 0.5f}), 4, {0, 1, 0},
                 0.015f}),
    tall::testing::CaseName());

// The other edge of the bottom face lies sin(30°) * 1 = 0.5 higher, beyond the margin, which is
// why two points are expected and not four.
TEST(Manifold, TiltedBoxOnGroundTouchesWithOneEdge) {
  // Tilted 30 degrees about z and lowered so its lowest edge sinks 0.02 into the ground.
  float lowest = 0.5f * std::cos(30.0f * kDegToRad) + 0.5f * std::sin(30.0f * kDegToRad);
  Manifold m;
  collideShapes(kGround, box({0, lowest - 0.02f, 0}, {0.5f, 0.5f, 0.5f}, kTilt), kSpeculativeDistance, m);
  ASSERT_EQ(m.pointCount, 2);  // the two ends of the lowest edge
  EXPECT_TRUE(approxEqual(m.normal, axis::kUp, 1e-3f));
  EXPECT_NEAR(m.points[0].separation, -0.02f, 1e-3f);
  EXPECT_NEAR(m.points[1].separation, -0.02f, 1e-3f);
  // The edge is as long as the box is deep, 2 * 0.5 = 1. The absolute value lets the two ends come
  // in either order.
  EXPECT_NEAR(std::fabs(m.points[0].point.z - m.points[1].point.z), 1.0f, 1e-3f);
}

TEST(Manifold, CrossedBoxEdgesGiveOnePointAlongTheirCommonPerpendicular) {
  // Two boxes turned 45 degrees so that an edge of each crosses the other's: the normal is the
  // cross product of the two edges (here y), and the contact lies where they cross.
  Quaternion qa = angleAxis(45.0f, axis::kRight);
  // The roll about z brings an edge to the bottom; the turn about y then swings that edge to 45
  // degrees from a's top edge, so the two are not parallel and their cross product is defined.
  Quaternion qb = angleAxis(45.0f, axis::kUp) * angleAxis(45.0f, axis::kForward);
  // Half the diagonal of the unit square cross-section, about 0.707: how far the raised edge
  // stands from the box's centre.
  float reachA = std::sqrt(2.0f) * 0.5f;
  WorldShape a = box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, qa);
  WorldShape b = box({0, 2.0f * reachA - 0.03f, 0}, {0.5f, 0.5f, 0.5f}, qb);
  Manifold m;
  collideShapes(a, b, kSpeculativeDistance, m);
  ASSERT_EQ(m.pointCount, 1);
  EXPECT_TRUE(approxEqual(m.normal, axis::kUp, 1e-3f));
  EXPECT_NEAR(m.points[0].separation, -0.03f, 1e-3f);
  // The point lies midway between the two surfaces: a's edge is at reachA, b's at reachA - 0.03.
  EXPECT_TRUE(approxEqual(m.points[0].point, Vector3(0, reachA - 0.015f, 0), 1e-3f));
}

TEST(Manifold, ShapesBeyondTheMarginGiveNoPoints) {
  // Each pair is 0.1 apart, for instance 2.1 - 1 - 1 for the spheres and 1.5 - 0.2 - 1.2 for the
  // capsule's end, so kSpeculativeDistance must stay below 0.1 for this test to hold.
  const std::pair<WorldShape, WorldShape> apart[] = {
      {sphere({0, 0, 0}, 1), sphere({2.1f, 0, 0}, 1)},
      {kGround, sphere({0, 0.6f, 0}, 0.5f)},
      {kGround, box({0, 0.6f, 0}, {0.5f, 0.5f, 0.5f})},
      {kGround, capsule({-1, 0.6f, 0}, {1, 0.6f, 0}, 0.5f)},
      {capsule({0, 0, 0}, {0, 1, 0}, 0.2f), capsule({0.5f, 0, 0}, {0.5f, 1, 0}, 0.2f)},
      {capsule({0, 0, 0}, {0, 1, 0}, 0.2f), sphere({0, 1.5f, 0}, 0.2f)},
  };
  for (const auto& [a, b] : apart) {
    Manifold m;
    collideShapes(a, b, kSpeculativeDistance, m);
    EXPECT_EQ(m.pointCount, 0);
  }
}

TEST(Manifold, AWiderMarginReachesAFastShapeFromFarther) {
  // The step's motion widens the margin: a box 0.3 above the ground still gets its face points.
  Manifold m;
  // The gap is 0.8 - 0.5 = 0.3, inside the 0.4 passed here in place of kSpeculativeDistance.
  collideShapes(kGround, box({0, 0.8f, 0}, {0.5f, 0.5f, 0.5f}), 0.4f, m);
  EXPECT_EQ(m.pointCount, 4);
  EXPECT_NEAR(minSeparation(m), 0.3f, 1e-4f);
}

TEST(Manifold, FeatureIdsStayWhenTheBoxShiftsSlightly) {
  Manifold before, after;
  collideShapes(kGround, box({0, 0.49f, 0}, {0.5f, 0.5f, 0.5f}), kSpeculativeDistance, before);
  // Small changes in position, depth and yaw at once; the same four corners still make the
  // contact, so the ids must not depend on exact coordinates.
  collideShapes(kGround, box({0.003f, 0.492f, -0.002f}, {0.5f, 0.5f, 0.5f}, angleAxis(0.5f, axis::kUp)),
                kSpeculativeDistance, after);
  ASSERT_EQ(before.pointCount, 4);
  ASSERT_EQ(after.pointCount, 4);
  // Ids are matched as a set, because the order of the points may change between calls.
  for (int i = 0; i < 4; ++i) {
    bool found = false;
    for (int j = 0; j < 4; ++j) found = found || before.points[i].id == after.points[j].id;
    EXPECT_TRUE(found) << "point " << i << " lost its id";
  }
  // Without distinct ids the search above would prove little: four equal ids would all be found.
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) EXPECT_NE(before.points[i].id, before.points[j].id);
  }
}

TEST(Manifold, ReductionKeepsTheCornersOfAFaceContact) {
  // Eight points on a square outline: the four kept must span the square.
  Vector3 pts[8] = {{1, 0, 1}, {0, 0, 1}, {-1, 0, 1}, {-1, 0, 0}, {-1, 0, -1}, {0, 0, -1}, {1, 0, -1}, {1, 0, 0}};
  // Index 1, the middle of the z = 1 side, is the deepest. It is no corner, so the other three
  // points have to reach x = -1, x = 1 and z = -1 between them.
  float seps[8] = {-0.01f, -0.02f, -0.01f, -0.01f, -0.01f, -0.01f, -0.01f, -0.01f};
  // Receives indices into pts, not points.
  int keep[4];
  int n = reduceToFour(pts, seps, 8, axis::kUp, keep);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(keep[0], 1);  // the deepest always stays
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  for (int i = 0; i < n; ++i) {
    minX = std::min(minX, pts[keep[i]].x);
    maxX = std::max(maxX, pts[keep[i]].x);
    minZ = std::min(minZ, pts[keep[i]].z);
    maxZ = std::max(maxZ, pts[keep[i]].z);
  }
  // Exact comparison works because the coordinates are copied from pts, not computed.
  EXPECT_EQ(minX, -1.0f);
  EXPECT_EQ(maxX, 1.0f);
  EXPECT_EQ(minZ, -1.0f);
  EXPECT_EQ(maxZ, 1.0f);
}

}  // namespace
}  // namespace tall::physics
