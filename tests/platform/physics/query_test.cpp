// Ray casts and sphere overlaps: nearest hit with its normal, layer masks, triggers, and poses that
// code set after the last step.
#include "physics_test_world.h"

#include <gtest/gtest.h>

namespace tall::testing {
namespace {

// Casts rays and overlaps spheres directly on a PhysicsWorld, with shape and body ids instead of
// scene objects. addStatic creates shapes with an empty body id, which makes them static and their
// local pose a world pose; it overwrites the position, layer and trigger flag of its own copy of
// the definition. A table of rays checks distance and normal for the shape types, and the tests
// after it cover choice of hit, overlaps and poses changed between steps.
ShapeId addStatic(PhysicsWorld& world, ShapeDef def, Vector3 position, int layer = 0, bool trigger = false) {
  def.localPosition = position;
  def.layer = layer;
  def.isTrigger = trigger;
  return world.createShape({}, def);
}

// The direction need not have unit length; the distance is in world units all the same.
struct RayCase {
  const char* name;
  ShapeDef shape;
  Vector3 origin;
  Vector3 direction;
  float distance;
  Vector3 normal;
};

class RayAgainstShape : public ::testing::TestWithParam<RayCase> {};


// Casts twice: once with ample length, which must hit, and once 0.01 short of the surface, which
// must miss, so the maximum distance is held to the real surface.
TEST_P(RayAgainstShape, HitsAtTheSurfaceWithItsNormal) {
  const RayCase& c = GetParam();
  PhysicsWorld world;
  ShapeId shape = world.createShape({}, c.shape);
  auto hit = world.rayCast(c.origin, c.direction, 100.0f);
  ASSERT_TRUE(hit.has_value()) << c.name;
  EXPECT_EQ(hit->shape, shape);
  // The shape was created without a body, so the hit carries a null body id.
  EXPECT_TRUE(hit->body.isNull());
  EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << c.name;
  EXPECT_TRUE(approxEqual(hit->normal, c.normal, 1e-4f)) << c.name;
  EXPECT_TRUE(approxEqual(hit->point, c.origin + normalizedOrZero(c.direction) * c.distance, 1e-4f)) << c.name;
  // Short of the surface: no hit.
  EXPECT_FALSE(world.rayCast(c.origin, c.direction, c.distance - 0.01f).has_value()) << c.name;
}

// Seen from above the box is a diamond with |x| + |z| = sqrt(2). A ray at z = 0.3 meets it at x =
// -(1.414 - 0.3) = -1.114, which from x = -5 is 3.886, the 5.3 - sqrt(2) in the table.
ShapeDef rotatedBox() {
  ShapeDef d = boxShapeDef({2, 2, 2});
  d.localRotation = angleAxis(45.0f, axis::kUp);
  return d;
}

ShapeDef scaledSphere() {
  ShapeDef d = sphereShapeDef(0.5f);
  d.scale = {1, 3, -2};  // the largest axis wins: radius 1.5
  return d;
}

// The height 3 includes the caps: 1.5 - 0.5 leaves a core half length of 1. The side is hit at y =
// 0.5 and the cap at z = 1.5, giving 4.5 and 3.5 from 5 away.
ShapeDef lyingCapsule() {
  ShapeDef d = capsuleShapeDef(0.5f, 3.0f, 2);  // along z, core from z = -1 to 1
  d.localPosition = {0, 0, 0};
  return d;
}

// The box face case uses a direction of length 2 and still expects 10 - 2 = 8, not 4. The offset
// box has its near face at z = 3 - 1 = 2, which is 7 from z = -5.
INSTANTIATE_TEST_SUITE_P(
    Queries, RayAgainstShape,
    ::testing::Values(RayCase{"sphere", sphereShapeDef(1.0f), {-5, 0, 0}, {1, 0, 0}, 4.0f, {-1, 0, 0}},
                      RayCase{"scaled sphere", scaledSphere(), {0, -5, 0}, {0, 1, 0}, 3.5f, {0, -1, 0}},
                      RayCase{"box face", boxShapeDef({2, 4, 2}), {0, 10, 0.5f}, {0, -2, 0}, 8.0f, {0, 1, 0}},
                      RayCase{"box with centre offset", boxShapeDef({2, 2, 2}, {0, 0, 3}), {0, 0, -5}, {0, 0, 1}, 7.0f,
                              {0, 0, -1}},
                      RayCase{"rotated box", rotatedBox(), {-5, 0, 0.3f}, {1, 0, 0}, 5.3f - std::sqrt(2.0f),
                              {-0.70710678f, 0, 0.70710678f}},
                      RayCase{"capsule side", lyingCapsule(), {0, 5, 0.5f}, {0, -1, 0}, 4.5f, {0, 1, 0}},
                      RayCase{"capsule cap", lyingCapsule(), {0, 0, 5}, {0, 0, -1}, 3.5f, {0, 0, 1}}),
    CaseName());

TEST(Queries, RayCastFindsTheNearestShapeOnTheMaskAndSkipsTriggersWhenAsked) {
  PhysicsWorld world;
  // Along the ray the surfaces lie at x = 1.5, 3.5 and 7.5, each shape on a layer of its own.
  ShapeId trigger = addStatic(world, boxShapeDef(Vector3(1.0f)), {2, 0, 0}, 1, true);
  ShapeId near = addStatic(world, boxShapeDef(Vector3(1.0f)), {4, 0, 0}, 2);
  ShapeId far = addStatic(world, sphereShapeDef(0.5f), {8, 0, 0}, 3);

  auto hit = world.rayCast({0, 0, 0}, {1, 0, 0}, 20.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->shape, trigger);
  EXPECT_NEAR(hit->distance, 1.5f, 1e-5f);

  // With triggers left out the ray passes through the first box and reports the one behind it.
  hit = world.rayCast({0, 0, 0}, {1, 0, 0}, 20.0f, kAllLayers, false);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->shape, near);
  EXPECT_TRUE(approxEqual(hit->normal, {-1, 0, 0}));

  // No shape is on layer 5; its bit must neither add a hit nor hide the one on layer 3.
  hit = world.rayCast({0, 0, 0}, {1, 0, 0}, 20.0f, layerBit(3) | layerBit(5));
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->shape, far);
  EXPECT_NEAR(hit->distance, 7.5f, 1e-5f);

  EXPECT_FALSE(world.rayCast({0, 0, 0}, {1, 0, 0}, 20.0f, layerBit(5)).has_value());
  EXPECT_FALSE(world.rayCast({0, 0, 0}, {0, 0, 0}, 20.0f).has_value());  // no direction
  // A negative length gives no hit, just like a zero direction.
  EXPECT_FALSE(world.rayCast({0, 0, 0}, {1, 0, 0}, -1.0f).has_value());

  // One entry for each shape the ray meets, nearest first, with triggers included by default.
  std::vector<RayHit> all = world.rayCastAll({0, 0, 0}, {1, 0, 0}, 20.0f);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].shape, trigger);
  EXPECT_EQ(all[1].shape, near);
  EXPECT_EQ(all[2].shape, far);
}

// The ray starts at the ball's centre and leaves it at x = 1. That exit is not reported, so the
// hit is the wall, whose near face is at x = 4.5.
TEST(Queries, RayStartingInsideAShapeDoesNotHitIt) {
  PhysicsWorld world;
  addStatic(world, sphereShapeDef(1.0f), {0, 0, 0});
  ShapeId wall = addStatic(world, boxShapeDef({1, 10, 10}), {5, 0, 0});
  auto hit = world.rayCast({0, 0, 0}, {1, 0, 0}, 20.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->shape, wall);
}

// The box's top is at y = 1, 4 below the start; the ground at y = 0 lies behind it and must not
// win.
TEST(Queries, RayReportsTheBodyOfTheShapeItHits) {
  TestWorld t;
  BodyId box = t.addBox({0, 0.5f, 0});
  auto hit = t.world.rayCast({0, 5, 0}, {0, -1, 0}, 10.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->body, box);
  EXPECT_NEAR(hit->distance, 4.0f, 1e-5f);
}

TEST(Queries, OverlapSphereReturnsTouchedShapesInCreationOrder) {
  PhysicsWorld world;
  ShapeId box = addStatic(world, boxShapeDef(Vector3(2.0f)), {3, 0, 0});   // face at x = 2
  ShapeId ball = addStatic(world, sphereShapeDef(0.5f), {0, 2.4f, 0});   // 1.9 from the centre
  ShapeId trigger = addStatic(world, sphereShapeDef(0.5f), {-2.4f, 0, 0}, 4, true);
  // Lies along x at z = -2.2, so its surface comes within 2.2 - 0.25 = 1.95 of the centre, just
  // inside the radius 2.
  ShapeDef cap = capsuleShapeDef(0.25f, 4.0f, 0);
  ShapeId capsule = addStatic(world, cap, {0, 0, -2.2f}, 2);
  addStatic(world, sphereShapeDef(0.5f), {0, -2.6f, 0});  // 2.1 away: out
  ShapeDef corner = boxShapeDef(Vector3(1.0f));
  // The corner is at 1.4 on every axis, so the sphere's bounding box overlaps this shape although
  // the sphere, with the corner 2.42 away, does not. A test on bounds alone would list it.
  addStatic(world, corner, {1.9f, 1.9f, 1.9f});  // its corner is sqrt(3) * 1.4 away: out

  std::vector<ShapeId> all = world.overlapSphere({0, 0, 0}, 2.0f);
  EXPECT_EQ(all, (std::vector<ShapeId>{box, ball, trigger, capsule}));
  EXPECT_EQ(world.overlapSphere({0, 0, 0}, 2.0f, kAllLayers, false), (std::vector<ShapeId>{box, ball, capsule}));
  // The result keeps creation order, whatever the order of the bits in the mask.
  EXPECT_EQ(world.overlapSphere({0, 0, 0}, 2.0f, layerBit(2) | layerBit(4)), (std::vector<ShapeId>{trigger, capsule}));
  EXPECT_TRUE(world.overlapSphere({0, 0, 0}, -1.0f).empty());
  EXPECT_EQ(world.overlapSphere({3, 0, 0}, 0.0f), std::vector<ShapeId>{box});  // a point inside
}

TEST(Queries, SeeAPoseSetAfterTheLastStep) {
  TestWorld t;
  BodyId box = t.addBox({0, 0.5f, 0});
  // Stands on the ground, with its centre at y = 2, so the small spheres used below stay clear of
  // the ground.
  ShapeDef pillar = boxShapeDef({1, 4, 1});
  pillar.localPosition = {10, 2, 0};
  ShapeId pillarShape = t.world.createShape({}, pillar);
  // Long enough for the resting box to fall asleep, which the next line requires: a sleeping body
  // must be found at its new pose as well.
  t.run(1.0f);
  ASSERT_FALSE(t.world.isAwake(box));

  // A sleeping body moved by code.
  t.world.setBodyPose(box, {0, 0.5f, 6}, identityRotation());
  auto hit = t.world.rayCast({0, 3, 6}, {0, -1, 0}, 10.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->body, box);
  EXPECT_TRUE(t.world.overlapSphere({0, 0.5f, 0}, 0.1f, ~layerBit(0) | layerBit(1)).empty());
  EXPECT_TRUE(t.world.rayCast({0, 3, 0}, {0, -1, 0}, 10.0f)->body.isNull());  // now the ground

  // A shape moved within its body, and a static shape moved.
  ShapeId boxShape = t.world.bodyShapes(box)[0];
  // The offset is relative to the body at z = 6, so the shape ends up at z = 3, where the next ray
  // looks for it.
  t.world.setShapeLocalPose(boxShape, {0, 0, -3}, identityRotation());
  EXPECT_EQ(t.world.rayCast({0, 3, 3}, {0, -1, 0}, 10.0f)->shape, boxShape);
  // This shape has no body, so its local pose is its place in the world.
  t.world.setShapeLocalPose(pillarShape, {-10, 2, 0}, identityRotation());
  EXPECT_EQ(t.world.overlapSphere({-10, 2, 0}, 0.1f), std::vector<ShapeId>{pillarShape});
  EXPECT_TRUE(t.world.overlapSphere({10, 2, 0}, 0.1f).empty());

  // Disabled shapes are gone for queries too.
  t.world.setShapeEnabled(pillarShape, false);
  EXPECT_TRUE(t.world.overlapSphere({-10, 2, 0}, 0.1f).empty());
}

}  // namespace
}  // namespace tall::testing
