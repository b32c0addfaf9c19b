// Joint components: a fixed joint holds a body to the world or to a body that code moves, switching
// it off or destroying it frees the body, it waits for a connected body that is away, and a ragdoll
// of scene objects hangs together, falls and settles.
#include "physics_scene_fixture.h"

namespace tall::testing {
namespace {

TEST_F(PhysicsSceneTest, FixedJointToTheWorldHoldsABodyUp) {
  SceneObject& lamp = build.dynamicBox("Lamp", {1, 3, 0}, {2, 0.5f, 0.5f});
  lamp.transform().setRotation(angleAxis(30.0f, axis::kForward));
  Quaternion start = lamp.transform().rotation();
  FixedJoint& joint = lamp.addComponent<FixedJoint>();
  float drift = 0.0f;
  run(2.0f, [&] { drift = std::max(drift, glm::length(lamp.transform().position() - Vector3(1, 3, 0))); });
  EXPECT_TRUE(joint.inWorld());
  EXPECT_LT(drift, 0.01f);
  EXPECT_LT(angleBetween(lamp.transform().rotation(), start), 1.0f);
}

TEST_F(PhysicsSceneTest, SwitchingAJointOffOrDestroyingItFreesTheBody) {
  SceneObject& lamp = build.dynamicBox("Lamp", {0, 5, 0});
  FixedJoint& joint = lamp.addComponent<FixedJoint>();
  run(0.5f);
  EXPECT_NEAR(lamp.transform().position().y, 5.0f, 0.01f);
  joint.setEnabled(false);
  run(0.5f);
  float fell = 5.0f - lamp.transform().position().y;
  EXPECT_GT(fell, 1.0f);  // half a second of free fall: about 1.2
  // Back on, it holds the body where it is now.
  joint.setEnabled(true);
  frame();
  float heldAt = lamp.transform().position().y;
  run(0.5f);
  EXPECT_NEAR(lamp.transform().position().y, heldAt, 0.02f);
  world.destroy(joint);
  run(0.5f);
  EXPECT_LT(lamp.transform().position().y, heldAt - 1.0f);
  EXPECT_EQ(physics.physicsWorld().stats().joints, 0);
}

TEST_F(PhysicsSceneTest, FixedJointCarriesABodyWithAKinematicHolder) {
  // A lion's head bone gripping an attack position on the running giraffe.
  SceneObject& holder = build.kinematicSphere("AttackPos", {0, 3, 0}, 0.1f);
  SceneObject& head = build.dynamicBox("HeadBone", {0, 2.5f, 0}, Vector3(0.4f), 4.0f);
  Rigidbody& headBody = *head.getComponent<Rigidbody>();
  headBody.setUseGravity(false);
  FixedJoint& grip = head.addComponent<FixedJoint>();
  grip.setConnectedBody(holder.getComponent<Rigidbody>());
  frame();  // the grip is made as they are now
  EXPECT_TRUE(grip.inWorld());
  for (int i = 0; i < 100; ++i) {
    holder.transform().translate({-5.0f * kStep, 0, 0});
    frame();
  }
  Vector3 offset = head.transform().position() - holder.transform().position();
  EXPECT_TRUE(approxEqual(offset, {0, -0.5f, 0}, 0.02f)) << offset.x << " " << offset.y << " " << offset.z;
  EXPECT_NEAR(headBody.velocity().x, -5.0f, 0.2f);
  // Let go: with gravity back it falls away from the holder.
  world.destroy(grip);
  headBody.setUseGravity(true);
  run(1.0f);
  EXPECT_LT(head.transform().position().y, 0.0f);
}

TEST_F(PhysicsSceneTest, AJointWaitsWhileItsConnectedBodyIsAway) {
  SceneObject& anchor = build.dynamicBox("Anchor", {0, 5, 0});
  anchor.addComponent<FixedJoint>();  // held to the world
  SceneObject& weight = build.dynamicBox("Weight", {0, 4, 0});
  FixedJoint& joint = weight.addComponent<FixedJoint>();
  joint.setConnectedBody(anchor.getComponent<Rigidbody>());
  anchor.setActive(false);
  run(0.5f);
  EXPECT_FALSE(joint.inWorld());
  EXPECT_LT(weight.transform().position().y, 3.0f);  // free: it fell
  weight.getComponent<Rigidbody>()->setVelocity(Vector3(0.0f));
  weight.transform().setPosition({0, 4, 0});
  anchor.setActive(true);
  run(1.0f);
  EXPECT_TRUE(joint.inWorld());
  EXPECT_NEAR(weight.transform().position().y, 4.0f, 0.02f);
  // A connected body that is destroyed leaves the joint holding to the world.
  world.destroy(anchor);
  run(1.0f);
  EXPECT_TRUE(joint.inWorld());
  EXPECT_NEAR(weight.transform().position().y, 4.0f, 0.03f);
}

TEST_F(PhysicsSceneTest, BallJointLimitsTheSwingOfAHangingRod) {
  SceneObject& rod = build.object("Rod", {0, 4, 0});
  Rigidbody& rb = rod.addComponent<Rigidbody>();
  rb.setAngularDrag(0.0f);
  CapsuleCollider& capsule = rod.addComponent<CapsuleCollider>();
  capsule.setRadius(0.2f);
  capsule.setHeight(2.0f);
  BallJoint& joint = rod.addComponent<BallJoint>();
  joint.setAnchor({0, 1, 0});  // the rod's top end
  joint.setSwingLimit(30.0f);
  frame();
  rb.setVelocity({10, 0, 0});
  float maxSwing = 0.0f, maxGap = 0.0f;
  run(3.0f, [&] {
    maxSwing = std::max(maxSwing, angleBetween(rod.transform().up(), axis::kUp));
    maxGap = std::max(maxGap, glm::length(rod.transform().transformPoint({0, 1, 0}) - Vector3(0, 5, 0)));
  });
  EXPECT_LE(maxSwing, 32.0f);
  EXPECT_GT(maxSwing, 25.0f);
  EXPECT_LT(maxGap, 0.02f);
}

TEST_F(PhysicsSceneTest, RagdollOfSceneObjectsFallsHoldsTogetherAndSettles) {
  build.ground();
  RagdollObjects lion = buildRagdollObjects(build, {0, 1.0f, 0});
  ASSERT_EQ(lion.bones.size(), 10u);
  std::vector<Vector3> onParent;
  for (BallJoint* j : lion.joints) {
    onParent.push_back(j->connectedBody()->transform().inverseTransformPoint(j->transform().transformPoint(j->anchor())));
  }
  lion.bones[0]->getComponent<Rigidbody>()->addForce({0, 20, 60}, ForceMode::kImpulse);
  float worstGap = 0.0f, lowest = 1e9f;
  run(6.0f, [&] {
    for (size_t i = 0; i < lion.joints.size(); ++i) worstGap = std::max(worstGap, anchorGap(*lion.joints[i], onParent[i]));
    for (SceneObject* b : lion.bones) lowest = std::min(lowest, b->transform().position().y);
  });
  EXPECT_LT(worstGap, 0.03f);
  EXPECT_GT(lowest, 0.0f);
  EXPECT_GT(lion.bones[0]->transform().position().z, 0.5f);  // it was thrown
  for (SceneObject* b : lion.bones) EXPECT_TRUE(b->getComponent<Rigidbody>()->isSleeping()) << b->name();
  EXPECT_EQ(physics.physicsWorld().stats().joints, 9);
}

}  // namespace
}  // namespace tall::testing
