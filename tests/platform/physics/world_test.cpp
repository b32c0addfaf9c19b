// The world as a whole: the same inputs give the same poses bit for bit, ids go stale safely,
// unsound definitions are refused with the field named, and scale reaches the shapes.
#include "physics_test_world.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tall::testing {
namespace {

// A bit of everything: a pile of mixed shapes, a compound body, a chain on a kinematic holder, a
// trigger, a bouncing ball.
struct Scene {
  TestWorld t;
  // The bodies whose poses are compared at the end. The holder is not among them, as its motion is
  // dictated by step().
  std::vector<BodyId> bodies;
  BodyId holder;

  Scene() {
    // Rows of five, by integer division: i = 7 is column 2 of row 1, at x = 0.37 * 2 - 0.8 =
    // -0.06, y = 0.6 + 1.1 = 1.7 and z = 0.21.
    for (int i = 0; i < 30; ++i) {
      Vector3 p(0.37f * static_cast<float>(i % 5) - 0.8f, 0.6f + 1.1f * static_cast<float>(i / 5), 0.21f * static_cast<float>(i % 3));
      Quaternion q = angleAxis(13.0f * static_cast<float>(i), Vector3(1, 2, 3));
      // Shapes rotate box, sphere, capsule. The capsule axis is (i % 2) * 2, so it is 0 or 2 and
      // the capsules do not all point the same way: i = 2 gives 0, i = 5 gives 2.
      ShapeDef shape = i % 3 == 0 ? boxShapeDef({0.8f, 0.5f, 0.6f}) : i % 3 == 1 ? sphereShapeDef(0.3f) : capsuleShapeDef(0.2f, 0.9f, i % 2 * 2);
      shape.restitution = 0.1f * static_cast<float>(i % 4);
      bodies.push_back(t.addBody(p, shape, 1.0f + 0.1f * static_cast<float>(i), q));
    }
    BodyId compound = t.addBody({4, 2, 0}, boxShapeDef({1, 0.2f, 0.2f}));
    ShapeDef arm = sphereShapeDef(0.3f);
    // The box reaches to x = 0.5 and the sphere spans 0.3 to 0.9, so the two overlap and the body
    // is lopsided.
    arm.localPosition = {0.6f, 0, 0};
    t.world.createShape(compound, arm);
    bodies.push_back(compound);

    BodyDef def;
    def.kinematic = true;
    def.position = {-4, 5, 0};
    holder = t.world.createBody(def);
    t.world.createShape(holder, sphereShapeDef(0.2f));
    BodyId above = holder;
    for (int i = 0; i < 5; ++i) {
      BodyId link = t.addBody({-4, 4.5f - i, 0}, capsuleShapeDef(0.1f, 1.0f));
      // Each joint sits half a unit above its link's centre, midway to the body before it in the
      // chain: link 1 is centred at y = 3.5 and hangs from y = 4, below link 0 at 4.5.
      JointDef j = t.world.jointDefAt(JointType::kBall, link, above, {-4, 5.0f - i, 0});
      j.swingLimit = 50.0f;
      t.world.createJoint(j);
      bodies.push_back(link);
      above = link;
    }
    ShapeDef trigger = boxShapeDef({3, 1, 3});
    trigger.isTrigger = true;
    trigger.localPosition = {0, 0.5f, 0};
    // A null body id makes a shape that belongs to no body. That differs from a stale id, for
    // which createShape refuses.
    t.world.createShape({}, trigger);
  }

  void step(int i) {
    // The target depends on the step number alone, so two scenes stepped with the same i get the
    // same input. It has to be set before the step that is to carry the holder there.
    t.world.setKinematicTarget(holder, {-4 + std::sin(0.05f * static_cast<float>(i)), 5, 0},
                               angleAxis(static_cast<float>(i), axis::kUp));
    t.world.step(kFixedStep);
  }
};

TEST(Determinism, TwoIdenticalWorldsStayBitIdentical) {
  Scene a, b;
  size_t events = 0;
  for (int i = 0; i < 300; ++i) {
    a.step(i);
    b.step(i);
    // Counts are compared at every step, so a divergence is reported at the step where it first
    // shows and not just in the final poses.
    ASSERT_EQ(a.t.world.events().contactBegin.size(), b.t.world.events().contactBegin.size()) << "step " << i;
    ASSERT_EQ(a.t.world.events().triggerBegin.size(), b.t.world.events().triggerBegin.size()) << "step " << i;
    events += a.t.world.events().contactBegin.size();
  }
  EXPECT_GT(events, 10u);  // the scene did collide
  for (size_t i = 0; i < a.bodies.size(); ++i) {
    Vector3 pa = a.t.world.bodyPosition(a.bodies[i]), pb = b.t.world.bodyPosition(b.bodies[i]);
    Quaternion qa = a.t.world.bodyRotation(a.bodies[i]), qb = b.t.world.bodyRotation(b.bodies[i]);
    // Bytes are compared because == would let 0 and -0 pass as equal.
    EXPECT_EQ(std::memcmp(&pa, &pb, sizeof pa), 0) << "body " << i;
    EXPECT_EQ(std::memcmp(&qa, &qb, sizeof qa), 0) << "body " << i;
  }
}

TEST(Ids, StaleIdsAreDetectedAndHarmless) {
  PhysicsWorld world;
  BodyId body = world.createBody(BodyDef{});
  ShapeId shape = world.createShape(body, sphereShapeDef(0.5f));
  world.destroyBody(body);
  EXPECT_FALSE(world.isValid(body));
  EXPECT_FALSE(world.isValid(shape));  // went with its body

  // The slots are reused, with new generations: the old ids stay stale.
  BodyId again = world.createBody(BodyDef{});
  ShapeId shapeAgain = world.createShape(again, boxShapeDef(Vector3(1.0f)));
  // The index alone cannot tell the old body from the new one; the generation is what makes the
  // old id stale.
  EXPECT_EQ(again.index, body.index);
  EXPECT_NE(again.generation, body.generation);
  EXPECT_EQ(shapeAgain.index, shape.index);
  EXPECT_FALSE(world.isValid(body));
  EXPECT_FALSE(world.isValid(shape));

  // Calls with stale or null ids change nothing and answer defaults.
  world.setBodyPose(body, {5, 5, 5}, identityRotation());
  world.setLinearVelocity(body, {1, 0, 0});
  world.addForce(body, {1, 0, 0}, ForceMode::kImpulse);
  world.setShapeLayer(shape, 3);
  world.destroyShape(shape);
  // The stale id has the same index as this body, so a setter that looked only at the index would
  // have moved it to (5, 5, 5).
  EXPECT_EQ(world.bodyPosition(again), Vector3(0.0f));
  EXPECT_EQ(world.linearVelocity(again), Vector3(0.0f));
  EXPECT_EQ(world.shapeLayer(shapeAgain), 0);
  EXPECT_TRUE(world.isValid(shapeAgain));
  EXPECT_EQ(world.bodyPosition(body), Vector3(0.0f));
  EXPECT_TRUE(world.shapeBody(shape).isNull());
  EXPECT_FALSE(world.isValid(BodyId{}));
  EXPECT_TRUE(world.createShape(body, sphereShapeDef(1.0f)).isNull());  // no shape on a stale body
}

TEST(Ids, UserDataIsKeptPerBodyAndShape) {
  PhysicsWorld world;
  BodyDef def;
  def.userData = 41;
  BodyId body = world.createBody(def);
  ShapeDef shapeDef = sphereShapeDef(0.5f);
  // Needs all 64 bits, so storing it in anything narrower would change it.
  shapeDef.userData = 0xfeedfacecafebeefull;
  ShapeId shape = world.createShape(body, shapeDef);
  EXPECT_EQ(world.bodyUserData(body), 41u);
  EXPECT_EQ(world.shapeUserData(shape), 0xfeedfacecafebeefull);
  world.setBodyUserData(body, 7);
  world.setShapeUserData(shape, 8);
  EXPECT_EQ(world.bodyUserData(body), 7u);
  EXPECT_EQ(world.shapeUserData(shape), 8u);
}

TEST(Definitions, UnsoundOnesAreRefusedWithTheFieldNamed) {
  struct Case {
    ShapeDef def;
    const char* field;
  };
  ShapeDef negativeRadius = sphereShapeDef(-1.0f);
  // Axes are 0, 1 and 2, so 3 is the first bad one. The capsule checked after the loop shows that
  // 2 is accepted.
  ShapeDef badAxis = capsuleShapeDef(0.5f, 2.0f, 3);
  ShapeDef badLayer = boxShapeDef(Vector3(1.0f));
  badLayer.layer = 32;
  ShapeDef badSize = boxShapeDef({1, -1, 1});
  ShapeDef nanPosition = boxShapeDef(Vector3(1.0f));
  // NaN compares false with everything, so a simple "too small or too large" test would let it
  // through.
  nanPosition.localPosition.x = std::nanf("");
  ShapeDef badFriction = boxShapeDef(Vector3(1.0f));
  badFriction.friction = -0.5f;
  PhysicsWorld world;
  BodyId body = world.createBody(BodyDef{});
  // Every bad definition goes through both paths: the check that explains the fault, and
  // createShape, which must refuse by itself without the caller having checked first.
  for (const Case& c : {Case{negativeRadius, "radius"}, Case{badAxis, "axis"}, Case{badLayer, "layer"},
                        Case{badSize, "size"}, Case{nanPosition, "localPosition"}, Case{badFriction, "friction"}}) {
    std::string why = checkShapeDef(c.def);
    EXPECT_NE(why.find(c.field), std::string::npos) << why;
    EXPECT_TRUE(world.createShape(body, c.def).isNull()) << c.field;
  }
  // An empty string is how the check says that a definition is sound.
  EXPECT_TRUE(checkShapeDef(capsuleShapeDef(0.5f, 2.0f, 2)).empty());

  BodyDef weightless;
  weightless.mass = 0.0f;
  EXPECT_NE(checkBodyDef(weightless).find("mass"), std::string::npos);
  EXPECT_TRUE(world.createBody(weightless).isNull());
  EXPECT_FALSE(world.setMass(body, -2.0f));
  // The mass a default BodyDef gives; the refused -2 did not replace it.
  EXPECT_EQ(world.mass(body), 1.0f);
  EXPECT_FALSE(world.setDamping(body, -1.0f, 0.0f));
  // Six shapes were refused on this body, and none may leave a half-made entry behind.
  EXPECT_EQ(world.stats().shapes, 0);
}

TEST(Definitions, SettersRefuseUnsoundValuesAndKeepTheOldOnes) {
  PhysicsWorld world;
  ShapeId box = world.createShape({}, boxShapeDef({2, 2, 2}));
  ShapeGeometry g = world.shapeGeometry(box);
  // Starts from the current geometry and spoils one field, so the refusal has to come from that
  // field.
  g.size.y = -3.0f;
  EXPECT_FALSE(world.setShapeGeometry(box, g));
  EXPECT_FALSE(world.setShapeLayer(box, -1));
  EXPECT_FALSE(world.setShapeMaterial(box, 0.5f, -1.0f));
  EXPECT_FALSE(world.setShapeScale(box, {1, std::nanf(""), 1}));
  EXPECT_EQ(world.shapeGeometry(box).size, Vector3(2.0f));
  EXPECT_EQ(world.shapeLayer(box), 0);
  // A sound change applies at once, queries included.
  g.size = {4, 2, 2};
  g.center = {0, 1, 0};
  EXPECT_TRUE(world.setShapeGeometry(box, g));
  // The new box is 4 wide and spans x from -2 to 2, so a ray from x = -5 travels 3. The ray runs
  // at y = 1.5, above the old box, which ended at y = 1, so a query still using the old shape
  // would find nothing.
  EXPECT_NEAR(world.rayCast({-5, 1.5f, 0}, {1, 0, 0}, 10.0f)->distance, 3.0f, 1e-5f);
}

TEST(Scale, EachShapeTakesItTheWayItsTypeAllows) {
  struct Case {
    const char* name;
    ShapeDef def;
    Vector3 scale;
    Vector3 rayFrom;
    Vector3 direction;
    float distance;
  };
  // Distances follow from the scaled sizes. The box is 2 wide, so the ray from x = -10 stops at -1
  // after 9; its top is at 4.5, so the ray from above travels 5.5. The sphere takes the largest
  // factor without its sign: 0.5 * 4 = 2, and 10 - 2 = 8. The capsule's height becomes 2 * 2 = 4,
  // so its top is at 2 and the distance 8. Its radius takes the larger of the two factors across
  // the axis: 0.25 * 3 = 0.75, and 10 - 0.75 = 9.25.
  const Case cases[] = {
      // The centre (0, 1, 0) scales too: the box spans y 1.5 to 4.5.
      {"box per axis", boxShapeDef({1, 1, 1}, {0, 1, 0}), {2, 3, 1}, {-10, 3, 0}, {1, 0, 0}, 9.0f},
      {"box on the other axis", boxShapeDef({1, 1, 1}, {0, 1, 0}), {2, 3, 1}, {0, 10, 0}, {0, -1, 0}, 5.5f},
      {"sphere takes the largest", sphereShapeDef(0.5f), {1, -4, 2}, {10, 0, 0}, {-1, 0, 0}, 8.0f},
      {"capsule height along its axis", capsuleShapeDef(0.25f, 2.0f, 1), {1, 2, 1}, {0, 10, 0}, {0, -1, 0}, 8.0f},
      {"capsule radius from the others", capsuleShapeDef(0.25f, 2.0f, 1), {3, 1, 2}, {10, 0, 0}, {-1, 0, 0}, 9.25f},
  };
  for (const Case& c : cases) {
    PhysicsWorld world;
    ShapeDef def = c.def;
    def.scale = c.scale;
    world.createShape({}, def);
    auto hit = world.rayCast(c.rayFrom, c.direction, 20.0f);
    ASSERT_TRUE(hit.has_value()) << c.name;
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << c.name;
  }
}

TEST(Step, NonPositiveOrNonFiniteStepsDoNothing) {
  TestWorld t;
  BodyId box = t.addBox({0, 3, 0});
  // The box hangs in the air at y = 3, so any step that really ran would let it begin to fall.
  for (float dt : {0.0f, -0.02f, std::nanf(""), INFINITY}) {
    t.world.step(dt);
    EXPECT_EQ(t.world.bodyPosition(box), Vector3(0, 3, 0));
  }
}

TEST(Step, BodyPoseAndStatsReadBackAfterSteps) {
  TestWorld t;
  BodyId a = t.addBox({0, 0.5f, 0});
  t.addSphere({3, 0.5f, 0});
  t.run(1.0f);
  PhysicsWorldStats s = t.world.stats();
  EXPECT_EQ(s.bodies, 2);
  // Two shapes belong to the two bodies; the third comes with the test world, and they rest on it.
  EXPECT_EQ(s.shapes, 3);
  EXPECT_EQ(s.touchingContacts, 2);
  // Both bodies start at rest and are asleep after a second, yet their contacts are still counted
  // as touching.
  EXPECT_EQ(s.awakeBodies, 0);
  // The body is asleep by now, so waking it first makes each of the two calls show a change.
  t.world.wakeBody(a);
  EXPECT_TRUE(t.world.isAwake(a));
  t.world.sleepBody(a);
  EXPECT_FALSE(t.world.isAwake(a));
}

}  // namespace
}  // namespace tall::testing
