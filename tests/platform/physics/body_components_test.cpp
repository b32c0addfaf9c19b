// Rigidbody and collider components in a scene: bodies fall and rest, compound bodies, kinematic
// bodies that code moves, teleports, objects switched off and on, re-parenting, run-time switches,
// values given before a body exists, scene files, level data faults, and determinism.
#include "physics_scene_fixture.h"

#include "platform/log/log.h"
#include "platform/scene/scene.h"

#include <cstring>

namespace tall::testing {
namespace {

bool sameBits(Vector3 a, Vector3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(Quaternion a, Quaternion b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(PhysicsSceneTest, BoxFallsOntoTheGroundAndComesToRestOnIt) {
  build.ground();
  SceneObject& box = build.dynamicBox("Crate", {0.3f, 3, -0.2f});
  Rigidbody& rb = *box.getComponent<Rigidbody>();
  float lowest = 1e9f;
  run(3.0f, [&] { lowest = std::min(lowest, box.transform().position().y); });
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
  EXPECT_GT(lowest, 0.45f);  // it never sank into the ground on the way
  EXPECT_NEAR(box.transform().position().x, 0.3f, 1e-3f);
  EXPECT_LT(angleBetween(box.transform().rotation(), identityRotation()), 0.5f);
  EXPECT_TRUE(rb.isSleeping());
  EXPECT_EQ(physics.physicsWorld().stats().bodies, 1);
}

TEST_F(PhysicsSceneTest, CompoundBodyRestsOnItsChildCollidersAtTheirScale) {
  // A cart whose two wheels are child boxes below its origin: the origin rests one unit above
  // the wheels' centres, times the cart's scale.
  struct Case {
    float scale;
    float restHeight;
  };
  for (Case c : {Case{1.0f, 1.5f}, Case{2.0f, 3.0f}}) {
    PhysicsRig rig;
    rig.build.ground();
    SceneObject& cart = rig.build.object("Cart", {0, 4, 0});
    cart.transform().setLocalScale(Vector3(c.scale));
    Rigidbody& rb = cart.addComponent<Rigidbody>();
    rb.setMass(5.0f);
    for (float x : {-1.0f, 1.0f}) {
      SceneObject& wheel = rig.build.world.spawnObject("Wheel", &cart.transform());
      wheel.transform().setLocalPosition({x, -1, 0});
      wheel.addComponent<BoxCollider>();
    }
    rig.run(3.0f);
    EXPECT_NEAR(cart.transform().position().y, c.restHeight, 0.02f) << "scale " << c.scale;
    EXPECT_LT(angleBetween(cart.transform().rotation(), identityRotation()), 0.5f) << "scale " << c.scale;
    BodyId body = rig.physics.bodyOf(rb);
    EXPECT_EQ(rig.physics.physicsWorld().bodyShapes(body).size(), 2u);
    EXPECT_EQ(rig.physics.physicsWorld().stats().bodies, 1);
  }
}

TEST_F(PhysicsSceneTest, CompoundBodyTurnsAsOneWhenHitOffCentre) {
  // Pushed at one end, the whole bar turns about its centre of mass: both ends' colliders go with it.
  physics.setGravity(Vector3(0.0f));
  SceneObject& bar = build.object("Bar", {0, 2, 0});
  Rigidbody& rb = bar.addComponent<Rigidbody>();
  rb.setAngularDrag(0.0f);
  for (float x : {-1.0f, 1.0f}) {
    SceneObject& end = build.world.spawnObject("End", &bar.transform());
    end.transform().setLocalPosition({x, 0, 0});
    end.addComponent<SphereCollider>().setRadius(0.3f);
  }
  frame();
  rb.addForceAtPosition({0, 0, 2}, {1, 2, 0}, ForceMode::kImpulse);
  run(0.5f);
  // Symmetric ends: the centre of mass stays between them, the bar turns about y.
  EXPECT_NEAR(rb.worldCenterOfMass().x, 0.0f, 1e-3f);
  EXPECT_GT(std::fabs(rb.angularVelocity().y), 10.0f);
  RaycastHit hit;
  Vector3 endA = bar.transform().child(1)->position();
  ASSERT_TRUE(physics.raycast(endA + Vector3(0, 3, 0), {0, -1, 0}, 5.0f, hit));
  EXPECT_EQ(hit.rigidbody, &rb);
  EXPECT_EQ(hit.transform, &bar.transform());
  EXPECT_NEAR(hit.point.y, 2.3f, 1e-3f);
}

TEST_F(PhysicsSceneTest, KinematicBodyMovedByCodePushesADynamicOne) {
  build.ground();
  SceneObject& crate = build.dynamicBox("Crate", {0, 0.5f, 0});
  SceneObject& pusher = build.object("Pusher", {-2, 0.5f, 0});
  pusher.addComponent<Rigidbody>().setIsKinematic(true);
  pusher.addComponent<BoxCollider>();
  run(0.5f);  // the crate settles
  // Two metres a second along +x, set on the transform every frame as game code does.
  for (int i = 0; i < 100; ++i) {
    pusher.transform().translate({2.0f * kStep, 0, 0});
    frame();
  }
  float pusherX = pusher.transform().position().x;
  EXPECT_NEAR(pusherX, 2.0f, 1e-4f);
  EXPECT_GT(crate.transform().position().x, pusherX + 0.98f);  // ahead of it, touching
  EXPECT_GT(crate.transform().position().x, 2.9f);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsSceneTest, MovePositionDrivesAKinematicBodyAndItsTransform) {
  build.ground();
  SceneObject& crate = build.dynamicBox("Crate", {1.5f, 0.5f, 0});
  SceneObject& pusher = build.object("Pusher", {0, 0.5f, 0});
  Rigidbody& rb = pusher.addComponent<Rigidbody>();
  rb.setIsKinematic(true);
  pusher.addComponent<BoxCollider>();
  Vector3 target(0, 0.5f, 0);
  run(1.5f, [&] {
    target.x += 2.0f * kStep;
    rb.movePosition(target);
    rb.moveRotation(angleAxis(10.0f, axis::kUp));
  });
  // The last target was set after the last frame: the transform is where the one before led it.
  EXPECT_NEAR(pusher.transform().position().x, target.x - 2.0f * kStep, 1e-4f);
  EXPECT_TRUE(approxSameRotation(pusher.transform().rotation(), angleAxis(10.0f, axis::kUp)));
  EXPECT_GT(crate.transform().position().x, 2.5f);
}

TEST_F(PhysicsSceneTest, SettingTheTransformTeleportsADynamicBodyAndKeepsItsVelocity) {
  SceneObject& ball = build.object("Ball", {0, 10, 0});
  Rigidbody& rb = ball.addComponent<Rigidbody>();
  ball.addComponent<SphereCollider>();
  rb.setUseGravity(false);
  rb.setVelocity({1, 0, 0});
  run(1.0f);
  EXPECT_NEAR(ball.transform().position().x, 1.0f, 1e-3f);
  ball.transform().setPosition({-5, 10, 0});
  run(1.0f);
  EXPECT_NEAR(ball.transform().position().x, -4.0f, 1e-3f);
  EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-5f);
}

TEST_F(PhysicsSceneTest, VelocityAndImpulsesGivenBeforeTheBodyExistsAreApplied) {
  // A piece activated and thrown in the same frame, as a shattered object's pieces are.
  SceneObject& piece = build.object("Piece", {0, 5, 0});
  piece.setActive(false);
  Rigidbody& rb = piece.addComponent<Rigidbody>();
  rb.setMass(2.0f);
  rb.setUseGravity(false);
  piece.addComponent<BoxCollider>();
  piece.setActive(true);
  rb.setVelocity({0, 0, 1});
  rb.addForce({4, 0, 0}, ForceMode::kImpulse);  // 2 m/s more along x for 2 kg
  EXPECT_EQ(rb.velocity(), Vector3(0, 0, 1));
  run(1.0f);
  EXPECT_NEAR(piece.transform().position().x, 2.0f, 1e-3f);
  EXPECT_NEAR(piece.transform().position().z, 1.0f, 1e-3f);
  EXPECT_NEAR(rb.velocity().x, 2.0f, 1e-5f);
}

TEST_F(PhysicsSceneTest, SwitchedOffObjectsLeaveTheWorldAndComeBackWhereTheyAre) {
  build.ground();
  SceneObject& box = build.dynamicBox("Crate", {0, 4, 0});
  Rigidbody& rb = *box.getComponent<Rigidbody>();
  run(0.3f);
  float frozenAt = box.transform().position().y;
  box.setActive(false);
  run(0.5f);
  EXPECT_EQ(box.transform().position().y, frozenAt);
  EXPECT_FALSE(rb.inWorld());
  EXPECT_FALSE(box.getComponent<BoxCollider>()->inWorld());
  EXPECT_EQ(physics.physicsWorld().stats().bodies, 0);
  EXPECT_EQ(physics.physicsWorld().stats().shapes, 1);  // the ground

  // Code may move it while it is away; it comes back there, at rest, and falls again.
  box.transform().setPosition({2, 3, 0});
  box.setActive(true);
  frame();
  EXPECT_TRUE(rb.inWorld());
  EXPECT_LT(rb.velocity().y, 0.0f);
  EXPECT_GT(rb.velocity().y, -0.2f - 1e-4f);  // one step of gravity
  run(2.0f);
  EXPECT_NEAR(box.transform().position().x, 2.0f, 1e-3f);
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsSceneTest, EachNewSceneComesIntoTheWorldWhole) {
  // Scenes replaced one after another, as the level cycle does: the new objects may be built where
  // the old ones lived, before the physics has seen the old ones go.
  LogCapture log(true);
  for (int scene = 0; scene < 4; ++scene) {
    world.clear();
    build.ground();
    std::vector<SceneObject*> boxes = buildBoxPileObjects(build, 12, 3);
    frame();
    for (SceneObject* b : boxes) EXPECT_TRUE(b->getComponent<Rigidbody>()->inWorld()) << "scene " << scene;
    EXPECT_EQ(physics.physicsWorld().stats().bodies, 12) << "scene " << scene;
    EXPECT_EQ(physics.physicsWorld().stats().shapes, 13) << "scene " << scene;
  }
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST_F(PhysicsSceneTest, SwitchingTheRigidbodyOffLeavesItsCollidersStatic) {
  SceneObject& shelf = build.object("Shelf", {0, 2, 0});
  Rigidbody& rb = shelf.addComponent<Rigidbody>();
  shelf.addComponent<BoxCollider>().setSize({2, 0.2f, 2});
  rb.setEnabled(false);
  SceneObject& crate = build.dynamicBox("Crate", {0, 3, 0});
  run(2.0f);
  EXPECT_EQ(shelf.transform().position().y, 2.0f);
  EXPECT_NEAR(crate.transform().position().y, 2.6f, 0.02f);
  EXPECT_EQ(physics.physicsWorld().stats().bodies, 1);
}

TEST_F(PhysicsSceneTest, CollidersFollowTheirObjectIntoAndOutOfABody) {
  build.ground();
  SceneObject& lid = build.staticBox("Lid", {5, 3, 0}, {1, 0.2f, 1});
  SceneObject& crate = build.dynamicBox("Crate", {5, 1.5f, 0});
  run(1.0f);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
  EXPECT_EQ(lid.transform().position().y, 3.0f);  // static: it hangs in the air

  // Put on the crate, it becomes part of the crate's body and rides with it.
  lid.transform().setParent(&crate.transform());
  lid.transform().setLocalPosition({0, 0.6f, 0});
  crate.getComponent<Rigidbody>()->addForce({0, 8, 0}, ForceMode::kImpulse);
  float highest = 0.0f;
  run(0.4f, [&] { highest = std::max(highest, lid.transform().position().y); });
  EXPECT_GT(highest, 1.5f);
  EXPECT_EQ(physics.physicsWorld().bodyShapes(physics.bodyOf(*crate.getComponent<Rigidbody>())).size(), 2u);

  // Taken off again it is static where it was left.
  run(1.5f);
  lid.transform().setParent(nullptr);
  lid.transform().setPosition({8, 2, 0});
  run(0.5f);
  EXPECT_EQ(lid.transform().position(), Vector3(8, 2, 0));
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast({8, 5, 0}, {0, -1, 0}, 10.0f, hit));
  EXPECT_EQ(hit.collider, lid.getComponent<BoxCollider>());
  EXPECT_EQ(hit.rigidbody, nullptr);
}

TEST_F(PhysicsSceneTest, RunTimeSwitchesTakeEffect) {
  build.ground();
  SceneObject& platform = build.staticBox("Platform", {0, 2, 0}, {3, 0.2f, 3}, true);
  SceneObject& first = build.dynamicBox("First", {0, 4, 0});
  run(1.5f);
  EXPECT_NEAR(first.transform().position().y, 0.5f, 0.02f);  // fell through the trigger

  // Made solid, the platform catches the next box.
  platform.getComponent<BoxCollider>()->setIsTrigger(false);
  SceneObject& second = build.dynamicBox("Second", {0, 4, 0});
  run(1.5f);
  EXPECT_NEAR(second.transform().position().y, 2.6f, 0.02f);

  // Without gravity a body floats; without collisions it falls through everything.
  Rigidbody& floater = *build.dynamicBox("Floater", {5, 3, 0}).getComponent<Rigidbody>();
  floater.setUseGravity(false);
  second.getComponent<Rigidbody>()->setDetectCollisions(false);
  run(1.0f);
  EXPECT_EQ(floater.transform().position().y, 3.0f);
  EXPECT_LT(second.transform().position().y, 0.0f);
  // Kinematic, a body stays where code puts it; dynamic again, it falls.
  floater.setUseGravity(true);
  floater.setIsKinematic(true);
  run(0.5f);
  EXPECT_EQ(floater.transform().position().y, 3.0f);
  floater.setIsKinematic(false);
  run(0.5f);
  EXPECT_LT(floater.transform().position().y, 2.0f);
}

TEST_F(PhysicsSceneTest, SleepingBodiesWakeWhenAsked) {
  SceneObject& ball = build.dynamicBox("Ball", {0, 3, 0});
  Rigidbody& rb = *ball.getComponent<Rigidbody>();
  frame();
  rb.sleep();
  EXPECT_TRUE(rb.isSleeping());
  float asleepAt = ball.transform().position().y;
  run(0.5f);
  EXPECT_EQ(ball.transform().position().y, asleepAt);
  rb.wakeUp();
  run(0.5f);
  EXPECT_LT(ball.transform().position().y, 2.0f);
}

TEST_F(PhysicsSceneTest, FaultsInLevelValuesAreLoggedWithTheObjectAndField) {
  LogCapture log(true);
  SceneObject& flat = build.staticBox("Flat", {0, 0, 0}, {1, -1, 1});
  SceneObject& bent = build.object("Bent", {3, 0, 0});
  bent.addComponent<CapsuleCollider>().setDirection(3);
  SceneObject& ghost = build.object("Ghost", {6, 0, 0});
  ghost.addComponent<BoxCollider>();
  ghost.setLayer(40);
  SceneObject& crate = build.dynamicBox("Crate", {9, 0, 0});
  crate.getComponent<Rigidbody>()->setMass(-2.0f);
  SceneObject& hinge = build.object("Hinge", {12, 0, 0});
  hinge.addComponent<FixedJoint>();
  run(0.1f);
  EXPECT_TRUE(log.contains("Flat BoxCollider: geometry.size"));
  EXPECT_TRUE(log.contains("Bent CapsuleCollider: geometry.axis"));
  EXPECT_TRUE(log.contains("Ghost BoxCollider: layer"));
  EXPECT_TRUE(log.contains("Crate Rigidbody.mass"));
  EXPECT_TRUE(log.contains("Hinge FixedJoint: expected a Rigidbody"));
  EXPECT_EQ(log.count("Flat BoxCollider"), 1);  // once, not every step
  EXPECT_FALSE(flat.getComponent<BoxCollider>()->inWorld());
  EXPECT_EQ(crate.getComponent<Rigidbody>()->mass(), 1.0f);

  // A sound value later brings the collider in; an unsound change keeps the last sound shape.
  flat.getComponent<BoxCollider>()->setSize({1, 1, 1});
  frame();
  EXPECT_TRUE(flat.getComponent<BoxCollider>()->inWorld());
  flat.getComponent<BoxCollider>()->setSize({1, 1, std::nanf("")});
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast({-5, 0, 0}, {1, 0, 0}, 10.0f, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  EXPECT_TRUE(log.contains("Flat BoxCollider: geometry.size must be >= 0 on every axis; the collider keeps"));
}

TEST(PhysicsSceneFile, ComponentsLoadFromAScene) {
  PhysicsRig rig;
  ComponentRegistry registry;
  registerPhysicsComponents(registry);
  TemplateLibrary templates(TALL_SOURCE_DIR "/assets", registry, rig.world.layers());
  const std::string scene = R"({"objects": [
    {"name": "Ground", "transform": {"position": [0, -0.5, 0]},
     "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
    {"name": "Crate", "transform": {"position": [0, 3, 0], "scale": 2},
     "components": [{"type": "Rigidbody", "mass": 3, "drag": 0.1, "angularDrag": 0.2, "useGravity": true,
                     "isKinematic": false, "detectCollisions": true},
                    {"type": "BoxCollider", "size": [1, 0.5, 1], "center": [0, 0.25, 0], "isTrigger": false,
                     "friction": 0.4, "restitution": 0}]},
    {"name": "Zone", "transform": {"position": [10, 0, 0]}, "components": [{"type": "SphereCollider", "radius": 2, "isTrigger": true},
                                    {"type": "CapsuleCollider", "radius": 0.3, "height": 2, "direction": 2}]},
    {"name": "Hook", "transform": {"position": [5, 3, 0]},
     "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"},
                    {"type": "BallJoint", "anchor": [0, 1, 0], "axis": [0, 1, 0], "swingLimit": 45,
                     "twistMin": -10, "twistMax": 10, "enableCollision": false}]},
    {"name": "Weight", "transform": {"position": [5, 2, 0]},
     "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "radius": 0.3},
                    {"type": "FixedJoint", "connectedBody": "Hook"}]}]})";
  SceneLoadResult result = loadSceneText(scene, "scenes/physics.json", rig.world, registry, templates);
  ASSERT_TRUE(result.ok()) << result.errorText();
  SceneObject* crate = rig.world.find("Crate");
  ASSERT_NE(crate, nullptr);
  Rigidbody& rb = *crate->getComponent<Rigidbody>();
  EXPECT_EQ(rb.mass(), 3.0f);
  EXPECT_EQ(rb.drag(), 0.1f);
  EXPECT_EQ(crate->getComponent<BoxCollider>()->friction(), 0.4f);
  BallJoint& ball = *rig.world.find("Hook")->getComponent<BallJoint>();
  EXPECT_EQ(ball.twistMin(), -10.0f);
  EXPECT_EQ(rig.world.find("Weight")->getComponent<FixedJoint>()->connectedBody(),
            rig.world.find("Hook")->getComponent<Rigidbody>());
  rig.run(0.1f);
  EXPECT_TRUE(ball.inWorld());
  // Scaled by 2, the box's bottom (centre 0.25 up, half height 0.25) is its origin.
  rig.run(3.0f);
  EXPECT_NEAR(crate->transform().position().y, 0.0f, 0.03f);

  SceneLoadResult bad = loadSceneText(R"({"objects": [{"name": "X", "components": [{"type": "Rigidbody", "mass": "heavy"}]}]})",
                                      "scenes/bad.json", rig.world, registry, templates);
  EXPECT_NE(bad.errorText().find("Rigidbody.mass"), std::string::npos) << bad.errorText();
  // A value of the right type that the world cannot use is the level data's fault too: logged.
  LogCapture log(true);
  SceneLoadResult weightless = loadSceneText(
      R"({"objects": [{"name": "Feather", "components": [{"type": "Rigidbody", "mass": 0}, {"type": "SphereCollider"}]}]})",
      "scenes/feather.json", rig.world, registry, templates);
  ASSERT_TRUE(weightless.ok()) << weightless.errorText();
  rig.frame();
  EXPECT_TRUE(log.contains("Feather Rigidbody.mass: expected a positive, finite number of kilograms, found 0"));
  EXPECT_TRUE(rig.world.find("Feather")->getComponent<Rigidbody>()->inWorld());
  EXPECT_EQ(rig.world.find("Feather")->getComponent<Rigidbody>()->mass(), 1.0f);
}

// A bit of everything, built the same way twice: a pile, a ragdoll, a kinematic mover that code
// drives through a trigger, and a ball thrown into the pile.
struct BusyScene {
  PhysicsRig rig;
  std::vector<SceneObject*> watched;
  SceneObject* mover = nullptr;
  int events = 0;

  BusyScene() {
    rig.build.ground();
    for (SceneObject* b : buildBoxPileObjects(rig.build, 20, 4)) watched.push_back(b);
    RagdollObjects lion = buildRagdollObjects(rig.build, {-4, 1, 0});
    for (SceneObject* b : lion.bones) watched.push_back(b);
    SceneObject& ball = rig.build.object("Ball", {-2, 1, 1});
    ball.addComponent<Rigidbody>().setVelocity({6, 2, 0});
    ball.addComponent<SphereCollider>().setRadius(0.3f);
    watched.push_back(&ball);
    rig.build.staticBox("Zone", {0, 3, -3}, {2, 2, 2}, true).addComponent<Recorder>().onTrigger =
        [this](Recorder&, Collider&) { ++events; };
    mover = &rig.build.kinematicSphere("Mover", {-4, 3, -3});
    mover->addComponent<Recorder>().onCollision = [this](Recorder&, const Collision&) { ++events; };
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) {
      mover->transform().setPosition({-4.0f + 0.05f * static_cast<float>(i), 3, -3 + std::sin(0.1f * static_cast<float>(i))});
      rig.frame();
    }
  }
};

TEST(PhysicsSceneDeterminism, TheSameSceneRunTwiceGivesTheSameTransformsBitForBit) {
  BusyScene a, b;
  a.run(250);
  b.run(250);
  EXPECT_GT(a.events, 0);
  EXPECT_EQ(a.events, b.events);
  ASSERT_EQ(a.watched.size(), b.watched.size());
  for (size_t i = 0; i < a.watched.size(); ++i) {
    EXPECT_TRUE(sameBits(a.watched[i]->transform().position(), b.watched[i]->transform().position()))
        << a.watched[i]->name();
    EXPECT_TRUE(sameBits(a.watched[i]->transform().rotation(), b.watched[i]->transform().rotation()))
        << a.watched[i]->name();
  }
}

}  // namespace
}  // namespace tall::testing
