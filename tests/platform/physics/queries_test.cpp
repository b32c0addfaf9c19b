// Ray casts and sphere overlaps through the system: they see what code did since the last step
// (moved transforms, new sizes, switched-off colliders, new layers) without waiting for one, filter
// by layer masks built from names and by triggers, and do not disturb what the next step does.
#include "physics_scene_fixture.h"

namespace tall::testing {
namespace {

// Sets up scene objects on a physics rig, changes them through their transforms and components,
// and asks rig.physics straight away, mostly with no step between change and query. Expected
// distances follow from rays that start at x = -5 and run along +x towards box faces. The last
// tests check that queries between steps leave a kinematic push unchanged, and which body and
// transform a hit on a child collider names.
enum class Kind { kStatic, kKinematic, kDynamic };

// A static box is one without a Rigidbody. Gravity is off so that a dynamic box stays at its place
// when the rig steps before the query.
SceneObject& makeBox(SceneBuilder& build, Kind kind, Vector3 at) {
  SceneObject& o = build.object("Box", at);
  if (kind != Kind::kStatic) {
    Rigidbody& rb = o.addComponent<Rigidbody>();
    rb.setIsKinematic(kind == Kind::kKinematic);
    rb.setUseGravity(false);
  }
  o.addComponent<BoxCollider>();
  return o;
}

TEST(Queries, SeeATransformMovedByCodeBeforeAnyStep) {
  for (Kind kind : {Kind::kStatic, Kind::kKinematic, Kind::kDynamic}) {
    for (bool steppedBefore : {false, true}) {
      // A fresh rig for each combination, so no box from an earlier round can be hit.
      PhysicsRig rig;
      SceneObject& box = makeBox(rig.build, kind, {0, 0, 0});
      // Covers both paths: a collider the physics has already stepped with, and one created and
      // moved before any step.
      if (steppedBefore) rig.run(0.1f);
      box.transform().setPosition({0, 0, 10});
      std::string label = "kind " + std::to_string(static_cast<int>(kind)) + (steppedBefore ? ", stepped" : ", new");
      RaycastHit hit;
      ASSERT_TRUE(rig.physics.raycast({-5, 0, 10}, {1, 0, 0}, 10.0f, hit)) << label;
      // The box is 1 wide, so its near face is at x = -0.5, 4.5 from the ray's start.
      EXPECT_NEAR(hit.distance, 4.5f, 1e-4f) << label;
      EXPECT_EQ(hit.collider, box.getComponent<BoxCollider>()) << label;
      EXPECT_EQ(hit.transform, &box.transform()) << label;
      // For the static kind both sides are null: there is no Rigidbody to report.
      EXPECT_EQ(hit.rigidbody, box.getComponent<Rigidbody>()) << label;
      EXPECT_TRUE(approxEqual(hit.normal, {-1, 0, 0})) << label;
      EXPECT_FALSE(rig.physics.raycast({-5, 0, 0}, {1, 0, 0}, 10.0f, hit)) << label << ": still at the old place";
      // The sphere reaches z = 9.6 and the moved box begins at 9.5, so they overlap by 0.1; the
      // box's old place is far out of reach.
      std::vector<Collider*> found = rig.physics.overlapSphere({0, 0, 9}, 0.6f);
      ASSERT_EQ(found.size(), 1u) << label;
      EXPECT_EQ(found[0], box.getComponent<BoxCollider>()) << label;
    }
  }
}

TEST_F(PhysicsSceneTest, ABoxsNewSizeAndCentreCountAtOnce) {
  SceneObject& wall = build.staticBox("Wall", {0, 0, 0});
  BoxCollider& box = *wall.getComponent<BoxCollider>();
  RaycastHit hit;
  run(0.1f);
  ASSERT_TRUE(physics.raycast({-5, 0, 0}, {1, 0, 0}, 10.0f, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  // Half of 3 puts the near face at x = -1.5, hence 3.5.
  box.setSize({3, 1, 1});
  ASSERT_TRUE(physics.raycast({-5, 0, 0}, {1, 0, 0}, 10.0f, hit));
  EXPECT_NEAR(hit.distance, 3.5f, 1e-4f);
  // The face moves along with the centre, from -1.5 to -0.5.
  box.setCenter({1, 0, 0});
  ASSERT_TRUE(physics.raycast({-5, 0, 0}, {1, 0, 0}, 10.0f, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  // The object's scale applies to both.
  wall.transform().setLocalScale({2, 1, 1});
  // Scaled by 2, the centre offset becomes 2 and the half size 3, so the near face is at 2 - 3 =
  // -1. Scaling just the size would give 3.0, just the centre 5.5.
  ASSERT_TRUE(physics.raycast({-5, 0, 0}, {1, 0, 0}, 10.0f, hit));
  EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
  // The scaled box ends at x = 5; unscaled it would end at 2.5 and miss this sphere.
  EXPECT_EQ(physics.overlapSphere({3.9f, 0, 0}, 0.1f).size(), 1u);
}

TEST_F(PhysicsSceneTest, SwitchedOffAndInactiveCollidersAreGoneAtOnceAndBackWhenSwitchedOn) {
  SceneObject& wall = build.staticBox("Wall", {0, 0, 0});
  run(0.1f);
  RaycastHit hit;
  // Casts anew on each call, so every check sees the state at that moment.
  auto hits = [&] { return physics.raycast({-5, 0, 0}, {1, 0, 0}, 10.0f, hit); };
  ASSERT_TRUE(hits());
  wall.getComponent<BoxCollider>()->setEnabled(false);
  EXPECT_FALSE(hits());
  wall.getComponent<BoxCollider>()->setEnabled(true);
  EXPECT_TRUE(hits());
  wall.setActive(false);
  EXPECT_FALSE(hits());
  EXPECT_TRUE(physics.overlapSphere({0, 0, 0}, 1.0f).empty());
  wall.setActive(true);
  EXPECT_TRUE(hits());
  // After two rounds of off and on, one shape remains: switching on neither leaves an old shape
  // behind nor adds a second.
  EXPECT_EQ(physics.physicsWorld().stats().shapes, 1);
}

TEST_F(PhysicsSceneTest, MasksByLayerNameAndTriggersFilterHits) {
  world.layers().setName(9, "Obstacle");
  world.layers().setName(12, "Enemy");
  SceneObject& near = build.staticBox("Near", {-2, 0, 0}, Vector3(1.0f), true);  // a trigger on Default
  SceneObject& middle = build.staticBox("Middle", {0, 0, 0});
  middle.setLayer(9);
  SceneObject& far = build.staticBox("Far", {2, 0, 0});
  far.setLayer(12);
  // A null `first` means the ray is expected to miss.
  struct Case {
    LayerMask mask;
    bool triggers;
    SceneObject* first;
    size_t overlaps;  // of a sphere over all three
  };
  // The three boxes stand in a row along the ray, so the mask and the trigger flag decide which is
  // met first. Near is alone on Default and is a trigger, so that mask without triggers finds
  // nothing; an unknown layer name adds no layer to the mask.
  const Case cases[] = {
      {kAllLayers, true, &near, 3},
      {kAllLayers, false, &middle, 2},
      {physics.layerMask({"Enemy"}), true, &far, 1},
      {physics.layerMask({"Obstacle", "Enemy"}), true, &middle, 2},
      {physics.layerMask({"Default"}), false, nullptr, 0},
      {physics.layerMask({"NoSuchLayer"}), true, nullptr, 0},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    bool found = physics.raycast({-5, 0, 0}, {1, 0, 0}, 10.0f, hit, c.mask, c.triggers);
    EXPECT_EQ(found, c.first != nullptr) << c.mask;
    if (found && c.first) {
      EXPECT_EQ(hit.transform, &c.first->transform()) << c.mask;
    }
    EXPECT_EQ(physics.overlapSphere({0, 0, 0}, 2.0f, c.mask, c.triggers).size(), c.overlaps) << c.mask;
  }
  // A layer changed by code counts at once.
  far.setLayer(9);
  // Far now shares layer 9 with Middle, which makes two.
  EXPECT_EQ(physics.overlapSphere({0, 0, 0}, 2.0f, physics.layerMask({"Obstacle"}), true).size(), 2u);
}

TEST(Queries, DoNotStopAKinematicBodyFromPushing) {
  // The same push with a query between every two steps (as the legs' ground rays do) and without:
  // the query sees the mover where code put it, the step still drives it there with its speed.
  auto pushed = [](bool queries) {
    PhysicsRig rig;
    rig.build.ground();
    SceneObject& crate = rig.build.dynamicBox("Crate", {0, 0.5f, 0});
    SceneObject& pusher = rig.build.object("Pusher", {-2, 0.5f, 0});
    pusher.addComponent<Rigidbody>().setIsKinematic(true);
    pusher.addComponent<BoxCollider>();
    // Lets the crate settle on the ground before the push starts.
    rig.run(0.5f);
    rig.run(2.0f, [&] {
      // Speed 2 for 2 seconds carries the pusher 4 units, from x = -2 to 2.
      pusher.transform().translate({2.0f * PhysicsRig::kStep, 0, 0});
      if (queries) {
        RaycastHit hit;
        // The ray starts 2 above the pusher's centre and meets its top face after 1.5, before it
        // could reach the ground.
        EXPECT_TRUE(rig.physics.raycast(pusher.transform().position() + Vector3(0, 2, 0), {0, -1, 0}, 3.0f, hit));
        EXPECT_EQ(hit.collider, pusher.getComponent<Collider>());
        EXPECT_NEAR(hit.point.x, pusher.transform().position().x, 1e-5f);
      }
    });
    return crate.transform().position().x;
  };
  float quiet = pushed(false);
  float queried = pushed(true);
  // The pusher's front ends at 2.5 and the crate's centre is 0.5 further, so about 3.0; the bound
  // leaves a little slack.
  EXPECT_GT(quiet, 2.9f);
  EXPECT_NEAR(queried, quiet, 0.01f);
}

// The collider sits on a child object while the Rigidbody is on the parent. A hit then names the
// child's collider but the parent's transform.
TEST_F(PhysicsSceneTest, HitsOnChildCollidersNameTheBody) {
  SceneObject& cart = build.object("Cart", {0, 0, 0});
  Rigidbody& rb = cart.addComponent<Rigidbody>();
  rb.setUseGravity(false);
  SceneObject& side = build.world.spawnObject("Side", &cart.transform());
  side.transform().setLocalPosition({0, 0, 3});
  BoxCollider& box = side.addComponent<BoxCollider>();
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast({-5, 0, 3}, {1, 0, 0}, 10.0f, hit));
  EXPECT_EQ(hit.collider, &box);
  EXPECT_EQ(hit.rigidbody, &rb);
  EXPECT_EQ(hit.transform, &cart.transform());
  EXPECT_EQ(box.attachedRigidbody(), &rb);
  // With the body switched off the collider still exists, now without a body, so the hit falls
  // back to the collider's own transform.
  rb.setEnabled(false);
  EXPECT_EQ(box.attachedRigidbody(), nullptr);
  ASSERT_TRUE(physics.raycast({-5, 0, 3}, {1, 0, 0}, 10.0f, hit));
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_EQ(hit.transform, &side.transform());
}

}  // namespace
}  // namespace tall::testing
