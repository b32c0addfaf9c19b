// Motion: resting and stacking, no tunnelling, bounce, friction on a slope, kinematic pushing,
// forces and impulses, compound bodies, sleeping and waking.
#include "physics_test_world.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tall::testing {
namespace {

TEST(Dynamics, BoxStackOfFiveComesToRestWithoutDriftAndSleeps) {
  TestWorld t;
  std::vector<BodyId> boxes;
  for (int i = 0; i < 5; ++i) boxes.push_back(t.addBox({0, 0.5f + 1.0f * i, 0}));
  t.run(1.0f);
  std::vector<Vector3> settled;
  for (BodyId b : boxes) settled.push_back(t.world.bodyPosition(b));

  float maxDrift = 0.0f;
  float maxTurn = 0.0f;
  t.run(5.0f, kFixedStep, [&] {
    for (size_t i = 0; i < boxes.size(); ++i) {
      maxDrift = std::max(maxDrift, glm::length(t.world.bodyPosition(boxes[i]) - settled[i]));
      maxTurn = std::max(maxTurn, angleBetween(t.world.bodyRotation(boxes[i]), identityRotation()));
    }
  });
  EXPECT_LT(maxDrift, 1e-3f);
  EXPECT_LT(maxTurn, 0.1f);
  for (size_t i = 0; i < boxes.size(); ++i) {
    Vector3 p = t.world.bodyPosition(boxes[i]);
    EXPECT_NEAR(p.y, 0.5f + 1.0f * i, 0.03f) << "box " << i << " sank";
    EXPECT_LT(std::hypot(p.x, p.z), 1e-3f) << "box " << i << " crept sideways";
    EXPECT_FALSE(t.world.isAwake(boxes[i])) << "box " << i;
  }
}

TEST(Dynamics, OffsetStackSettlesWithTheTopBoxOverhanging) {
  // Each box 0.3 further out: the centre of mass of the boxes above stays over the one below.
  TestWorld t;
  std::vector<BodyId> boxes;
  for (int i = 0; i < 3; ++i) boxes.push_back(t.addBox({0.3f * i, 0.5f + 1.0f * i, 0}));
  t.run(4.0f);
  for (int i = 0; i < 3; ++i) {
    Vector3 p = t.world.bodyPosition(boxes[i]);
    EXPECT_NEAR(p.x, 0.3f * i, 0.01f);
    EXPECT_NEAR(p.y, 0.5f + 1.0f * i, 0.03f);
  }
}

struct TunnelCase {
  const char* name;
  ShapeDef shape;
  float dt;
  float speed;
};

class NoTunnelling : public ::testing::TestWithParam<TunnelCase> {};

TEST_P(NoTunnelling, FastBodyStopsOnAThinGround) {
  const TunnelCase& c = GetParam();
  TestWorld t(0.2f);
  BodyId body = t.addBody({0.3f, 3.0f, -0.2f}, c.shape);
  t.world.setLinearVelocity(body, {0, -c.speed, 0});
  float lowest = 1e9f;
  t.run(2.0f, c.dt, [&] { lowest = std::min(lowest, t.world.bodyPosition(body).y); });
  // Every shape here reaches 0.5 below its origin: resting, the origin sits at 0.5.
  EXPECT_GT(lowest, 0.45f) << c.name;
  EXPECT_NEAR(t.world.bodyPosition(body).y, 0.5f, 0.02f) << c.name;
}

ShapeDef capsuleAlongX() { return capsuleShapeDef(0.5f, 2.0f, 0); }

INSTANTIATE_TEST_SUITE_P(
    Dynamics, NoTunnelling,
    ::testing::Values(TunnelCase{"sphere at the fixed step", sphereShapeDef(0.5f), 0.02f, 15.0f},
                      TunnelCase{"sphere at 0.05 s", sphereShapeDef(0.5f), 0.05f, 15.0f},
                      TunnelCase{"box at the fixed step", boxShapeDef(Vector3(1.0f)), 0.02f, 15.0f},
                      TunnelCase{"box at 0.05 s", boxShapeDef(Vector3(1.0f)), 0.05f, 15.0f},
                      TunnelCase{"small box at 0.05 s", boxShapeDef({0.3f, 1.0f, 0.3f}), 0.05f, 15.0f},
                      TunnelCase{"capsule at 0.05 s", capsuleAlongX(), 0.05f, 15.0f},
                      TunnelCase{"sphere at 40 u/s and 0.1 s", sphereShapeDef(0.5f), 0.1f, 40.0f}),
    CaseName());

TEST(Dynamics, RestingBodiesSinkNoMoreThanAMillimetreIntoTheGround) {
  // Dropped from a little height and left for three seconds; the lowest point of each shape is
  // 0.5 below its origin. A stack's bottom box carries the others' weight as well, which the
  // solver's passes leave a little short of met: it may sit deeper, but not by the old 5 mm.
  struct Case {
    const char* name;
    ShapeDef shape;
    int stacked;
    float depth;
  };
  for (const Case& c : {Case{"sphere", sphereShapeDef(0.5f), 1, 1e-3f}, Case{"box", boxShapeDef(Vector3(1.0f)), 1, 1e-3f},
                        Case{"capsule lying", capsuleAlongX(), 1, 1e-3f},
                        Case{"bottom of a stack of five", boxShapeDef(Vector3(1.0f)), 5, 2e-3f}}) {
    TestWorld t;
    BodyId bottom = t.addBody({0, 0.7f, 0}, c.shape);
    for (int i = 1; i < c.stacked; ++i) t.addBody({0, 0.7f + 1.05f * static_cast<float>(i), 0}, c.shape);
    t.run(3.0f);
    EXPECT_GT(t.world.bodyPosition(bottom).y, 0.5f - c.depth) << c.name;
  }
}

TEST(Dynamics, BounceReachesTheHeightRestitutionPredicts) {
  // From a drop of h the ball comes back to e^2 h.
  struct Case {
    float restitution;
    float expected;
  };
  for (Case c : {Case{0.8f, 0.64f * 2.0f}, Case{0.5f, 0.25f * 2.0f}, Case{0.0f, 0.0f}}) {
    TestWorld t;
    ShapeDef ball = sphereShapeDef(0.5f);
    ball.restitution = c.restitution;
    BodyId body = t.addBody({0, 2.5f, 0}, ball);
    bool rising = false, fallingAgain = false;
    float peak = 0.0f;
    t.run(2.0f, kFixedStep, [&] {
      float v = t.world.linearVelocity(body).y;
      if (v > 0.5f) rising = true;
      if (rising && !fallingAgain) {
        peak = std::max(peak, t.world.bodyPosition(body).y - 0.5f);
        fallingAgain = v < 0.0f;
      }
    });
    // A contact stops the ball up to one step short of the ground, and it bounces from there.
    float impactSpeed = std::sqrt(2.0f * 9.81f * 2.0f);
    EXPECT_NEAR(peak, c.expected, impactSpeed * kFixedStep + 0.05f * c.expected) << "restitution " << c.restitution;
  }
}

TEST(Dynamics, FrictionStopsASlidingBoxBelowTheFrictionAngleAndNotAbove) {
  // Friction 0.5 on both sides: the friction angle is atan(0.5), about 26.6 degrees. The box starts
  // sliding down at 2 m/s.
  struct Case {
    float degrees;
    bool keepsSliding;
  };
  for (Case c : {Case{15.0f, false}, Case{22.0f, false}, Case{32.0f, true}, Case{40.0f, true}}) {
    PhysicsWorld world;
    Quaternion slope = angleAxis(c.degrees, axis::kForward);
    ShapeDef ramp = boxShapeDef({60, 1, 4});
    ramp.localRotation = slope;
    ramp.localPosition = slope * Vector3(0, -0.5f, 0);
    ramp.friction = 0.5f;
    world.createShape({}, ramp);
    BodyDef def;
    def.position = slope * Vector3(8, 0.5f, 0);
    def.rotation = slope;
    def.linearVelocity = slope * Vector3(-2, 0, 0);
    BodyId box = world.createBody(def);
    ShapeDef cube = boxShapeDef(Vector3(1.0f));
    cube.friction = 0.5f;
    world.createShape(box, cube);
    for (int i = 0; i < 200; ++i) world.step(kFixedStep);
    float speed = glm::length(world.linearVelocity(box));
    Vector3 stoppedAt = world.bodyPosition(box);
    for (int i = 0; i < 100; ++i) world.step(kFixedStep);
    float creep = glm::length(world.bodyPosition(box) - stoppedAt);
    if (c.keepsSliding) {
      // a = g (sin - mu cos) > 0: faster than it started.
      EXPECT_GT(speed, 3.0f) << c.degrees << " degrees";
    } else {
      EXPECT_LT(speed, 0.01f) << c.degrees << " degrees";
      EXPECT_LT(creep, 0.002f) << c.degrees << " degrees";
      EXPECT_FALSE(world.isAwake(box)) << c.degrees << " degrees";
    }
  }
}

TEST(Dynamics, KinematicBodyFollowsItsTargetsAndPushesADynamicBox) {
  TestWorld t;
  BodyDef def;
  def.kinematic = true;
  def.position = {-2.0f, 0.5f, 0};
  BodyId pusher = t.world.createBody(def);
  t.world.createShape(pusher, boxShapeDef(Vector3(1.0f)));
  BodyId box = t.addBox({0, 0.5f, 0});
  t.run(0.5f);  // let the box settle (and fall asleep: the pusher must wake it)

  Vector3 target = def.position;
  float closest = 1e9f;
  for (int i = 0; i < 200; ++i) {
    target.x += 1.5f * kFixedStep;
    t.world.setKinematicTarget(pusher, target, identityRotation());
    t.world.step(kFixedStep);
    EXPECT_TRUE(approxEqual(t.world.bodyPosition(pusher), target, 1e-5f));
    closest = std::min(closest, t.world.bodyPosition(box).x - t.world.bodyPosition(pusher).x);
  }
  EXPECT_GT(t.world.bodyPosition(box).x, target.x + 0.95f);
  EXPECT_GT(closest, 0.95f);  // pushed ahead, never driven into
  EXPECT_NEAR(t.world.bodyPosition(box).y, 0.5f, 0.02f);
  // Without a new target the pusher stays where it is.
  t.run(0.2f);
  EXPECT_TRUE(approxEqual(t.world.bodyPosition(pusher), target, 1e-5f));
}

TEST(Dynamics, KinematicBodyIgnoresVelocityAndForces) {
  TestWorld t;
  BodyDef def;
  def.kinematic = true;
  def.position = {0, 3, 0};
  BodyId body = t.world.createBody(def);
  t.world.createShape(body, sphereShapeDef(0.5f));
  t.world.setLinearVelocity(body, {0, -15, 0});
  t.world.addForce(body, {0, 0, 100}, ForceMode::kImpulse);
  t.run(1.0f);
  EXPECT_EQ(t.world.bodyPosition(body), Vector3(0, 3, 0));
  // Once dynamic, the stored velocity takes effect.
  t.world.setKinematic(body, false);
  t.world.step(kFixedStep);
  EXPECT_LT(t.world.linearVelocity(body).y, -15.0f);
}

TEST(Dynamics, ForcesAndImpulsesChangeVelocityByTheirMass) {
  PhysicsWorld world;
  world.setGravity(Vector3(0.0f));
  BodyDef def;
  def.mass = 2.0f;
  BodyId body = world.createBody(def);
  world.createShape(body, sphereShapeDef(0.5f));

  world.addForce(body, {4, 0, 0}, ForceMode::kImpulse);
  EXPECT_TRUE(approxEqual(world.linearVelocity(body), {2, 0, 0}));  // at once
  world.addForce(body, {10, 0, 0});
  world.addForce(body, {10, 0, 0});  // forces add up until the step
  EXPECT_TRUE(approxEqual(world.linearVelocity(body), {2, 0, 0}));
  world.step(0.1f);
  EXPECT_TRUE(approxEqual(world.linearVelocity(body), {3, 0, 0}));
  world.step(0.1f);  // and are spent by it
  EXPECT_TRUE(approxEqual(world.linearVelocity(body), {3, 0, 0}));

  // Off the centre, an impulse also turns the body.
  world.addForceAtPosition(body, {0, 0, 1}, world.centerOfMass(body) + Vector3(0.5f, 0, 0), ForceMode::kImpulse);
  EXPECT_GT(std::fabs(world.angularVelocity(body).y), 1.0f);
}

TEST(Dynamics, GravitySwitchAndDamping) {
  PhysicsWorld world;
  BodyDef floating;
  floating.useGravity = false;
  BodyId a = world.createBody(floating);
  world.createShape(a, sphereShapeDef(0.5f));
  BodyDef damped;
  damped.position = {10, 0, 0};
  damped.useGravity = false;
  damped.linearDamping = 1.0f;
  damped.linearVelocity = {0, 0, 4};
  BodyId b = world.createBody(damped);
  world.createShape(b, sphereShapeDef(0.5f));
  for (int i = 0; i < 50; ++i) world.step(kFixedStep);
  EXPECT_EQ(world.bodyPosition(a), Vector3(0.0f));
  // One second at damping 1 leaves about exp(-1) of the speed.
  EXPECT_NEAR(world.linearVelocity(b).z, 4.0f * std::exp(-1.0f), 0.1f);
  world.setUseGravity(a, true);
  world.step(kFixedStep);
  EXPECT_LT(world.linearVelocity(a).y, 0.0f);
}

TEST(Dynamics, CompoundBodyTurnsAboutItsCentreOfMass) {
  PhysicsWorld world;
  world.setGravity(Vector3(0.0f));
  BodyDef def;
  def.mass = 3.0f;
  def.angularDamping = 0.0f;
  BodyId body = world.createBody(def);
  ShapeDef big = boxShapeDef({2, 1, 1});  // volume 2, at x = 0
  ShapeDef small = boxShapeDef({1, 1, 1});  // volume 1, at x = 3
  small.localPosition = {3, 0, 0};
  world.createShape(body, big);
  world.createShape(body, small);
  EXPECT_TRUE(approxEqual(world.centerOfMass(body), {1, 0, 0}));
  world.setAngularVelocity(body, {0, 90, 0});
  for (int i = 0; i < 50; ++i) world.step(kFixedStep);  // a quarter turn
  EXPECT_TRUE(approxEqual(world.centerOfMass(body), {1, 0, 0}, 1e-3f));
  EXPECT_TRUE(approxEqual(world.bodyPosition(body), {1, 0, 1}, 0.02f));
}

TEST(Dynamics, CapsuleLyingOnTheGroundRestsOnTwoPoints) {
  TestWorld t;
  BodyId body = t.addBody({0, 0.5f, 0}, capsuleShapeDef(0.5f, 3.0f, 0));
  t.run(2.0f);
  EXPECT_NEAR(t.world.bodyPosition(body).y, 0.5f, 0.02f);
  EXPECT_LT(angleBetween(t.world.bodyRotation(body), identityRotation()), 0.5f);
  EXPECT_FALSE(t.world.isAwake(body));
}

TEST(Dynamics, SleepingBodiesWakeWhenTouchedPushedOrLeftWithoutSupport) {
  TestWorld t;
  BodyId a = t.addBox({0, 0.5f, 0});
  BodyId b = t.addBox({3, 0.5f, 0});
  BodyId c = t.addBox({-3, 0.5f, 0});
  ShapeId shelf = t.world.createShape({}, [] {
    ShapeDef d = boxShapeDef({2, 0.2f, 2});
    d.localPosition = {6, 2.9f, 0};
    return d;
  }());
  BodyId d = t.addBox({6, 3.5f, 0});
  t.run(1.5f);
  for (BodyId body : {a, b, c, d}) ASSERT_FALSE(t.world.isAwake(body));

  // Touched: a box dropped on `a`.
  BodyId dropped = t.addBox({0, 2.0f, 0});
  // Pushed: an impulse on `b`; given a velocity: `c`.
  t.world.addForce(b, {0, 0, 2}, ForceMode::kImpulse);
  t.world.setLinearVelocity(c, {0, 0, 3});
  EXPECT_TRUE(t.world.isAwake(b));
  EXPECT_TRUE(t.world.isAwake(c));
  // Left without support: the shelf under `d` goes.
  t.world.destroyShape(shelf);
  EXPECT_TRUE(t.world.isAwake(d));
  bool aWoke = false;
  t.run(1.0f, kFixedStep, [&] { aWoke = aWoke || t.world.isAwake(a); });
  EXPECT_TRUE(aWoke);
  EXPECT_GT(std::fabs(t.world.bodyPosition(b).z), 0.1f);
  EXPECT_GT(std::fabs(t.world.bodyPosition(c).z), 0.1f);
  EXPECT_NEAR(t.world.bodyPosition(d).y, 0.5f, 0.03f);  // fell to the ground
  EXPECT_NEAR(t.world.bodyPosition(dropped).y, 1.5f, 0.03f);
}

TEST(Dynamics, BodyThatMayNotSleepStaysAwake) {
  TestWorld t;
  BodyId box = t.addBox({0, 0.5f, 0});
  t.world.setAllowSleep(box, false);
  t.run(2.0f);
  EXPECT_TRUE(t.world.isAwake(box));
  t.world.setAllowSleep(box, true);
  t.run(1.0f);
  EXPECT_FALSE(t.world.isAwake(box));
}

}  // namespace
}  // namespace tall::testing
