// Joints: a fixed joint holds, a ball joint keeps to its swing cone and twist range, a chain hangs
// from a body moved by code, and removing a joint frees its bodies.
#include "scenes/physics_scenes.h"
#include "physics_test_world.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tall::testing {
namespace {

// A rod hanging from the world at `anchor`: a capsule 2 long whose top end is the anchor.
struct Pendulum {
  BodyId rod;
  JointId joint;
};

Pendulum hangRod(PhysicsWorld& world, Vector3 anchor, JointDef limits) {
  BodyDef def;
  def.position = anchor - Vector3(0, 1, 0);
  def.angularDamping = 0.0f;
  BodyId rod = world.createBody(def);
  world.createShape(rod, capsuleShapeDef(0.2f, 2.0f));
  JointDef j = world.jointDefAt(JointType::kBall, rod, {}, anchor);
  j.swingLimit = limits.swingLimit;
  j.twistLower = limits.twistLower;
  j.twistUpper = limits.twistUpper;
  return {rod, world.createJoint(j)};
}

Vector3 rodTop(const PhysicsWorld& world, BodyId rod) {
  return world.bodyPosition(rod) + world.bodyRotation(rod) * Vector3(0, 1, 0);
}

TEST(Joints, FixedJointToTheWorldHoldsABodyInPlace) {
  PhysicsWorld world;
  BodyDef def;
  def.position = {1, 3, 0};
  def.rotation = angleAxis(30.0f, axis::kForward);
  BodyId box = world.createBody(def);
  world.createShape(box, boxShapeDef({2, 0.5f, 0.5f}));
  // Held at one end, so gravity pulls with a lever.
  JointId joint = world.createJoint(world.jointDefAt(JointType::kFixed, box, {}, def.position + def.rotation * Vector3(-1, 0, 0)));
  ASSERT_TRUE(world.isValid(joint));
  float maxDrift = 0.0f, maxTurn = 0.0f;
  for (int i = 0; i < 150; ++i) {
    world.step(kFixedStep);
    maxDrift = std::max(maxDrift, glm::length(world.bodyPosition(box) - def.position));
    maxTurn = std::max(maxTurn, angleBetween(world.bodyRotation(box), def.rotation));
  }
  EXPECT_LT(maxDrift, 0.01f);
  EXPECT_LT(maxTurn, 1.0f);
}

TEST(Joints, FixedJointKeepsTwoBodiesTogetherThroughAFall) {
  TestWorld t;
  BodyId heavy = t.addBox({0, 3, 0}, Vector3(1.0f), 10.0f);
  BodyId light = t.addBox({1.0f, 3.2f, 0}, {1.0f, 0.6f, 0.6f}, 1.0f);
  t.world.setAngularVelocity(heavy, {40, 0, 90});
  t.world.createJoint(t.world.jointDefAt(JointType::kFixed, heavy, light, {0.5f, 3.2f, 0}));
  Vector3 offset = glm::conjugate(t.world.bodyRotation(heavy)) * (t.world.bodyPosition(light) - t.world.bodyPosition(heavy));
  float worst = 0.0f, worstTurn = 0.0f;
  t.run(3.0f, kFixedStep, [&] {
    Quaternion qh = t.world.bodyRotation(heavy);
    Vector3 now = glm::conjugate(qh) * (t.world.bodyPosition(light) - t.world.bodyPosition(heavy));
    worst = std::max(worst, glm::length(now - offset));
    worstTurn = std::max(worstTurn, angleBetween(qh, t.world.bodyRotation(light)));
  });
  EXPECT_LT(worst, 0.03f);
  EXPECT_LT(worstTurn, 2.0f);
  EXPECT_LT(t.world.bodyPosition(heavy).y, 1.5f);  // it did fall and land
}

TEST(Joints, BallJointKeepsWithinItsSwingCone) {
  for (float limit : {30.0f, 60.0f}) {
    PhysicsWorld world;
    JointDef limits;
    limits.swingLimit = limit;
    Pendulum p = hangRod(world, {0, 5, 0}, limits);
    world.setLinearVelocity(p.rod, {12, 0, 4});
    float maxSwing = 0.0f, maxGap = 0.0f;
    for (int i = 0; i < 200; ++i) {
      world.step(kFixedStep);
      maxSwing = std::max(maxSwing, angleBetween(world.bodyRotation(p.rod) * axis::kUp, axis::kUp));
      maxGap = std::max(maxGap, glm::length(rodTop(world, p.rod) - Vector3(0, 5, 0)));
    }
    EXPECT_LE(maxSwing, limit + 2.0f);
    EXPECT_GT(maxSwing, limit - 5.0f);  // pushed hard enough to reach it
    EXPECT_LT(maxGap, 0.02f);
  }
}

TEST(Joints, BallJointKeepsWithinItsTwistRange) {
  PhysicsWorld world;
  world.setGravity(Vector3(0.0f));
  JointDef limits;
  limits.twistLower = -20.0f;
  limits.twistUpper = 45.0f;
  Pendulum p = hangRod(world, {0, 5, 0}, limits);
  float lowest = 0.0f, highest = 0.0f;
  for (float spin : {400.0f, -400.0f}) {
    world.setAngularVelocity(p.rod, {0, spin, 0});
    for (int i = 0; i < 60; ++i) {
      world.step(kFixedStep);
      Quaternion q = world.bodyRotation(p.rod);
      float twist = 2.0f * std::atan2(q.y, q.w) * kRadToDeg;
      lowest = std::min(lowest, wrapAngle180(twist));
      highest = std::max(highest, wrapAngle180(twist));
    }
  }
  EXPECT_GE(lowest, -20.0f - 2.0f);
  EXPECT_LE(highest, 45.0f + 2.0f);
  EXPECT_LT(lowest, -15.0f);
  EXPECT_GT(highest, 40.0f);
}

TEST(Joints, RemovingAJointFreesTheBody) {
  PhysicsWorld world;
  Pendulum p = hangRod(world, {0, 5, 0}, JointDef{});
  for (int i = 0; i < 100; ++i) world.step(kFixedStep);
  EXPECT_NEAR(world.bodyPosition(p.rod).y, 4.0f, 0.01f);
  world.destroyJoint(p.joint);
  EXPECT_FALSE(world.isValid(p.joint));
  EXPECT_TRUE(world.isAwake(p.rod));
  for (int i = 0; i < 50; ++i) world.step(kFixedStep);
  EXPECT_LT(world.bodyPosition(p.rod).y, 4.0f - 4.0f);  // a second of free fall: about 4.9
  world.destroyJoint(p.joint);  // a stale id: nothing happens
}

TEST(Joints, JoinedBodiesDoNotCollideUnlessAsked) {
  for (bool collide : {false, true}) {
    PhysicsWorld world;
    world.setGravity(Vector3(0.0f));
    BodyDef def;
    BodyId a = world.createBody(def);
    world.createShape(a, boxShapeDef(Vector3(1.0f)));
    def.position = {0.8f, 0, 0};
    BodyId b = world.createBody(def);
    world.createShape(b, boxShapeDef(Vector3(1.0f)));
    JointDef j = world.jointDefAt(JointType::kBall, a, b, {0.4f, 0, 0});
    j.collideConnected = collide;
    world.createJoint(j);
    for (int i = 0; i < 10; ++i) world.step(kFixedStep);
    EXPECT_EQ(world.stats().touchingContacts, collide ? 1 : 0);
    if (!collide) {
      EXPECT_NEAR(world.bodyPosition(b).x - world.bodyPosition(a).x, 0.8f, 1e-4f);
    }
  }
}

TEST(Joints, ChainHangsFromABodyMovedByCodeAndFollowsIt) {
  // Ten links, like a ragdoll's limbs: ball joints with limits, the top held by a kinematic body.
  PhysicsWorld world;
  BodyDef holderDef;
  holderDef.kinematic = true;
  holderDef.position = {0, 12, 0};
  BodyId holder = world.createBody(holderDef);
  world.createShape(holder, boxShapeDef(Vector3(0.5f)));
  std::vector<BodyId> links;
  std::vector<JointId> joints;
  BodyId above = holder;
  for (int i = 0; i < 10; ++i) {
    BodyDef def;
    def.position = {0, 11.5f - i, 0};
    def.mass = 2.0f;
    BodyId link = world.createBody(def);
    world.createShape(link, capsuleShapeDef(0.15f, 1.0f));
    JointDef j = world.jointDefAt(JointType::kBall, above, link, {0, 12.0f - i, 0});
    j.swingLimit = 45.0f;
    j.twistLower = -30.0f;
    j.twistUpper = 30.0f;
    joints.push_back(world.createJoint(j));
    links.push_back(link);
    above = link;
  }
  Vector3 target = holderDef.position;
  float maxSpeed = 0.0f;
  for (int i = 0; i < 250; ++i) {
    if (i < 100) target.x += 2.0f * kFixedStep;  // carried four metres sideways, then held
    world.setKinematicTarget(holder, target, identityRotation());
    world.step(kFixedStep);
    for (BodyId l : links) maxSpeed = std::max(maxSpeed, glm::length(world.linearVelocity(l)));
  }
  EXPECT_LT(maxSpeed, 20.0f);
  // Hanging: each link's top end at the bottom end of the one above, the chain under the holder.
  Vector3 top = target;
  for (BodyId l : links) {
    Vector3 linkTop = world.bodyPosition(l) + world.bodyRotation(l) * Vector3(0, 0.5f, 0);
    EXPECT_LT(glm::length(linkTop - top), 0.03f);
    top = world.bodyPosition(l) + world.bodyRotation(l) * Vector3(0, -0.5f, 0);
  }
  EXPECT_NEAR(world.bodyPosition(links.back()).x, target.x, 1.0f);
  EXPECT_LT(world.bodyPosition(links.back()).y, target.y - 8.0f);
}

TEST(Joints, DestroyingABodyRemovesItsJoints) {
  PhysicsWorld world;
  Pendulum p = hangRod(world, {0, 5, 0}, JointDef{});
  world.destroyBody(p.rod);
  EXPECT_FALSE(world.isValid(p.joint));
  EXPECT_EQ(world.stats().joints, 0);
  // Joints need a live body A and two different bodies.
  EXPECT_TRUE(world.createJoint(defaultJointDef()).isNull());
  BodyId b = world.createBody(BodyDef{});
  JointDef self = defaultJointDef();
  self.bodyA = b;
  self.bodyB = b;
  EXPECT_TRUE(world.createJoint(self).isNull());
}

TEST(Ragdoll, ThrownRagdollLandsHoldsTogetherAndComesToRest) {
  for (float degrees : {0.0f, 60.0f, 120.0f, 180.0f, 240.0f, 300.0f}) {
    PhysicsWorld world;
    scenes::addGround(world);
    scenes::Ragdoll r = scenes::buildRagdoll(world, {0, 0.5f, 0});
    ASSERT_EQ(r.bodies.size(), 10u);
    world.addForce(r.torso, angleAxis(degrees, axis::kUp) * Vector3(0, 20, 60), ForceMode::kImpulse);
    float worstGap = 0.0f, lowest = 1e9f;
    for (int i = 0; i < 300; ++i) {
      world.step(kFixedStep);
      for (const JointDef& j : r.joints) worstGap = std::max(worstGap, scenes::jointGap(world, j));
      for (BodyId b : r.bodies) lowest = std::min(lowest, world.bodyPosition(b).y);
    }
    EXPECT_LT(worstGap, 0.03f) << degrees;
    EXPECT_GT(lowest, 0.0f) << degrees;  // every part stays above the ground
    EXPECT_GT(glm::length(world.bodyPosition(r.torso)), 0.5f) << degrees;  // it was thrown
    EXPECT_EQ(world.stats().awakeBodies, 0) << degrees << " degrees: still moving after 6 s";
  }
}

TEST(Ragdoll, HangsWeightlessFromItsHeadAndIsCarriedAlong) {
  // A lion on the giraffe: bones without gravity, the head fixed to a body that code moves.
  PhysicsWorld world;
  scenes::Ragdoll r = scenes::buildRagdoll(world, {0, 3, 0});
  for (BodyId b : r.bodies) world.setUseGravity(b, false);
  BodyDef holderDef;
  holderDef.kinematic = true;
  holderDef.position = world.bodyPosition(r.head);
  BodyId holder = world.createBody(holderDef);
  world.createShape(holder, boxShapeDef(Vector3(0.3f)));
  JointId grip = world.createJoint(world.jointDefAt(JointType::kFixed, r.head, holder, holderDef.position));
  Vector3 target = holderDef.position;
  // Jerked from rest to the run speed, the heavy body stretches the light head's joint for a moment
  // (the solver passes share the pull by mass), then hangs tight.
  float worstGap = 0.0f, settledGap = 0.0f;
  for (int i = 0; i < 150; ++i) {
    target.x -= 5.0f * kFixedStep;
    world.setKinematicTarget(holder, target, identityRotation());
    world.step(kFixedStep);
    for (const JointDef& j : r.joints) {
      worstGap = std::max(worstGap, scenes::jointGap(world, j));
      if (i >= 100) settledGap = std::max(settledGap, scenes::jointGap(world, j));
    }
  }
  EXPECT_LT(worstGap, 0.12f);
  EXPECT_LT(settledGap, 0.01f);
  EXPECT_LT(glm::length(world.bodyPosition(r.head) - target), 0.01f);
  EXPECT_NEAR(world.bodyPosition(r.torso).x, target.x, 1.5f);
  // Let go: with gravity back the body falls away from the holder.
  world.destroyJoint(grip);
  for (BodyId b : r.bodies) world.setUseGravity(b, true);
  for (int i = 0; i < 50; ++i) world.step(kFixedStep);
  EXPECT_LT(world.bodyPosition(r.head).y, target.y - 3.0f);
}

}  // namespace
}  // namespace tall::testing
