// Trigger entries and collision begins delivered to components: to both sides, once, with the
// other collider, body, layer and contact points; which pairs raise them; the layer matrix; and
// handlers that switch off, destroy or deactivate what the event names while it is delivered.
#include "physics_scene_fixture.h"

namespace tall::testing {
namespace {

constexpr int kGroundLayer = 13;
constexpr int kEnemyLayer = 12;

// A static trigger at the origin with two recorders, and a kinematic head moved through it along x.
struct TriggerScene : PhysicsRig {
  SceneObject* gate = nullptr;
  Recorder* gateA = nullptr;
  Recorder* gateB = nullptr;
  SceneObject* head = nullptr;

  TriggerScene() {
    gate = &build.staticBox("Gate", {0, 1, 0}, {1, 2, 1}, true);
    gateA = &gate->addComponent<Recorder>();
    gateB = &gate->addComponent<Recorder>();
    head = &build.kinematicSphere("Head", {-3, 1, 0});
  }
  void sweep(float from, float to, float speed = 3.0f) {
    head->transform().setPosition({from, 1, 0});
    frame();
    float x = from;
    while (x < to) {
      x += speed * kStep;
      head->transform().setPosition({x, 1, 0});
      frame();
    }
  }
};

TEST(TriggerCallbacks, EntryReachesEveryComponentOfBothSidesOnceWithTheOtherCollider) {
  TriggerScene s;
  Recorder& headRecorder = s.head->addComponent<Recorder>();
  s.sweep(-3, 3);
  Collider* gateCollider = s.gate->getComponent<Collider>();
  Collider* headCollider = s.head->getComponent<Collider>();
  for (Recorder* r : {s.gateA, s.gateB}) {
    ASSERT_EQ(r->triggers.size(), 1u);
    EXPECT_EQ(r->triggers[0].other.get(), headCollider);
  }
  ASSERT_EQ(headRecorder.triggers.size(), 1u);
  EXPECT_EQ(headRecorder.triggers[0].other.get(), gateCollider);
  EXPECT_TRUE(headRecorder.collisions.empty());  // a trigger never raises a collision

  // Back through it: a second entry.
  s.sweep(-3, 3);
  EXPECT_EQ(s.gateA->triggers.size(), 2u);
  EXPECT_EQ(headRecorder.triggers.size(), 2u);
}

TEST(TriggerCallbacks, ACompoundBodysRootHearsWhatItsChildCollidersTouch) {
  TriggerScene s;
  // The head's collider sits on a child of the body's object.
  s.head->getComponent<SphereCollider>()->setEnabled(false);
  Recorder& root = s.head->addComponent<Recorder>();
  SceneObject& skull = s.build.world.spawnObject("Skull", &s.head->transform());
  SphereCollider& skullCollider = skull.addComponent<SphereCollider>();
  skullCollider.setRadius(0.2f);
  Recorder& child = skull.addComponent<Recorder>();
  s.sweep(-3, 3);
  ASSERT_EQ(root.triggers.size(), 1u);
  ASSERT_EQ(child.triggers.size(), 1u);
  EXPECT_EQ(root.triggers[0].other.get(), s.gate->getComponent<Collider>());
  ASSERT_EQ(s.gateA->triggers.size(), 1u);
  EXPECT_EQ(s.gateA->triggers[0].other.get(), &skullCollider);
}

TEST(TriggerCallbacks, WhichPairsRaiseAnEntry) {
  struct Case {
    const char* name;
    std::function<SceneObject&(SceneBuilder&)> make;  // something that ends up inside the gate
    int entries;
  };
  const Case cases[] = {
      {"a kinematic body moved in", [](SceneBuilder& b) -> SceneObject& { return b.kinematicSphere("K", {0, 1, 0}); }, 1},
      {"a dynamic body falling in", [](SceneBuilder& b) -> SceneObject& { return b.dynamicBox("D", {0, 1.3f, 0}, Vector3(0.3f)); }, 1},
      {"a static collider placed in", [](SceneBuilder& b) -> SceneObject& { return b.staticBox("S", {0, 1, 0}, Vector3(0.3f)); }, 0},
      {"a static trigger placed in", [](SceneBuilder& b) -> SceneObject& { return b.staticBox("T", {0, 1, 0}, Vector3(0.3f), true); }, 0},
      {"a body that detects no collisions",
       [](SceneBuilder& b) -> SceneObject& {
         SceneObject& o = b.kinematicSphere("N", {0, 1, 0});
         o.getComponent<Rigidbody>()->setDetectCollisions(false);
         return o;
       },
       0},
  };
  for (const Case& c : cases) {
    TriggerScene s;
    s.head->setActive(false);
    SceneObject& thing = c.make(s.build);
    thing.transform().setPosition({5, 1, 0});
    s.frame();
    thing.transform().setPosition({0, 1, 0});
    s.run(0.2f);
    EXPECT_EQ(static_cast<int>(s.gateA->triggers.size()), c.entries) << c.name;
  }
}

TEST_F(PhysicsSceneTest, CollisionBeginGivesTheOtherObjectItsLayerAndTheContactPoints) {
  SceneObject& ground = build.ground();
  ground.setLayer(kGroundLayer);
  Recorder& groundRecorder = ground.addComponent<Recorder>();
  SceneObject& crate = build.dynamicBox("Crate", {2, 2, 0});
  crate.setLayer(kEnemyLayer);
  Recorder& crateRecorder = crate.addComponent<Recorder>();
  run(2.0f);

  ASSERT_EQ(crateRecorder.collisions.size(), 1u);
  const Recorder::Entry& hit = crateRecorder.collisions[0];
  EXPECT_EQ(hit.otherObject, &ground);
  EXPECT_EQ(hit.otherLayer, kGroundLayer);
  EXPECT_EQ(hit.other.get(), ground.getComponent<Collider>());
  EXPECT_EQ(hit.collider, crate.getComponent<Collider>());
  ASSERT_GE(hit.contacts.size(), 1u);
  for (const CollisionContact& p : hit.contacts) {
    EXPECT_NEAR(p.point.y, 0.0f, 0.02f);
    EXPECT_NEAR(p.point.x, 2.0f, 0.51f);  // under the crate
    EXPECT_TRUE(approxEqual(p.normal, {0, 1, 0}));  // from the ground towards the crate
  }
  ASSERT_EQ(groundRecorder.collisions.size(), 1u);
  EXPECT_EQ(groundRecorder.collisions[0].otherObject, &crate);
  EXPECT_EQ(groundRecorder.collisions[0].otherLayer, kEnemyLayer);
  EXPECT_TRUE(approxEqual(groundRecorder.collisions[0].contacts[0].normal, {0, -1, 0}));
}

TEST_F(PhysicsSceneTest, CollisionsReachTheBodysObjectAndNameItForTheOtherSide) {
  SceneObject& ground = build.ground();
  Recorder& groundRecorder = ground.addComponent<Recorder>();
  SceneObject& cart = build.object("Cart", {0, 2, 0});
  cart.setLayer(kEnemyLayer);
  cart.addComponent<Rigidbody>();
  Recorder& cartRecorder = cart.addComponent<Recorder>();
  SceneObject& wheel = build.world.spawnObject("Wheel", &cart.transform());
  wheel.setLayer(0);
  wheel.transform().setLocalPosition({0, -0.5f, 0});
  SphereCollider& wheelCollider = wheel.addComponent<SphereCollider>();
  run(2.0f);
  ASSERT_EQ(cartRecorder.collisions.size(), 1u);
  EXPECT_EQ(cartRecorder.collisions[0].collider, &wheelCollider);
  ASSERT_EQ(groundRecorder.collisions.size(), 1u);
  // The other body's object is the cart, and its layer the cart's, though the wheel touched.
  EXPECT_EQ(groundRecorder.collisions[0].otherObject, &cart);
  EXPECT_EQ(groundRecorder.collisions[0].otherLayer, kEnemyLayer);
  EXPECT_EQ(groundRecorder.collisions[0].other.get(), &wheelCollider);
}

TEST(LayerMatrix, SettingsKeepIgnoredLayersApart) {
  struct Case {
    const char* name;
    int lowerLayer, upperLayer;
    float upperRestsAt;  // the upper box's height after the fall
  };
  const Case cases[] = {
      {"ignored pair", kEnemyLayer, kEnemyLayer, 0.5f},
      {"other pair", kEnemyLayer, 0, 1.5f},
      {"same layer, not named", 0, 0, 1.5f},
  };
  for (const Case& c : cases) {
    PhysicsRig rig;
    rig.world.layers().setName(kEnemyLayer, "Enemy");
    PhysicsSettings settings;
    std::string error;
    ASSERT_TRUE(parsePhysicsSettings(R"({"ignore": [["Enemy", "Enemy"]]})", "physics.json", rig.world.layers(),
                                     settings, error))
        << error;
    rig.physics.applySettings(settings);
    rig.build.ground();
    SceneObject& lower = rig.build.dynamicBox("Lower", {0, 0.5f, 0});
    lower.setLayer(c.lowerLayer);
    SceneObject& upper = rig.build.dynamicBox("Upper", {0, 2.5f, 0});
    upper.setLayer(c.upperLayer);
    Recorder& r = upper.addComponent<Recorder>();
    rig.run(2.0f);
    EXPECT_NEAR(upper.transform().position().y, c.upperRestsAt, 0.03f) << c.name;
    bool touchedLower = false;
    for (const Recorder::Entry& e : r.collisions) touchedLower |= e.otherObject == &lower;
    EXPECT_EQ(touchedLower, c.upperRestsAt > 1.0f) << c.name;
  }
}

TEST(LayerMatrix, AnObjectsLayerChangeRefiltersItsColliders) {
  PhysicsRig rig;
  rig.physics.setLayerCollision(0, kEnemyLayer, false);
  rig.build.ground();
  SceneObject& crate = rig.build.dynamicBox("Crate", {0, 3, 0});
  rig.run(1.5f);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
  crate.setLayer(kEnemyLayer);
  rig.run(1.0f);
  EXPECT_LT(crate.transform().position().y, -1.0f);
}

// The handler of the gate's recorder does something to the gate while two heads enter it in the
// same step, so that the gate has a second event waiting in the same delivery.
struct HandlerCase {
  const char* name;
  std::function<void(SceneObject& gate)> act;
  size_t gateDeliveries;  // of the two entries, to the recorder that acts
  size_t headDeliveries;  // to each head's recorder
  bool shapeGone;         // once the frame is over
};

TEST(CallbackSafety, HandlersMaySwitchOffDestroyOrDeactivateWhatTheyAreCalledAbout) {
  const HandlerCase cases[] = {
      {"collider switched off", [](SceneObject& g) { g.getComponent<Collider>()->setEnabled(false); }, 2, 1, true},
      {"collider destroyed", [](SceneObject& g) {
         if (Collider* c = g.getComponent<Collider>()) g.world().destroy(*c);  // found once: then it is going
       }, 2, 1, true},
      {"object deactivated", [](SceneObject& g) { g.setActive(false); }, 1, 1, true},
      {"object destroyed", [](SceneObject& g) { g.world().destroy(g); }, 1, 1, true},
      {"handler switched off", [](SceneObject& g) { g.getComponent<Recorder>()->setEnabled(false); }, 1, 1, false},
  };
  for (const HandlerCase& c : cases) {
    TriggerScene s;
    s.head->setActive(false);
    size_t gateCalls = 0;  // counted here: the recorder itself may be gone when we look
    s.gateA->onTrigger = [&](Recorder&, Collider&) {
      ++gateCalls;
      c.act(*s.gate);
    };
    std::vector<Recorder*> heads;
    for (float z : {-0.2f, 0.2f}) {
      SceneObject& h = s.build.kinematicSphere("Head", {-3, 1, z}, 0.1f);
      heads.push_back(&h.addComponent<Recorder>());
    }
    s.frame();
    for (Recorder* h : heads) h->transform().setPosition({0, 1, h->transform().position().z});
    s.frame();  // both enter in this step; the first delivery acts
    EXPECT_EQ(gateCalls, c.gateDeliveries) << c.name;
    for (Recorder* h : heads) EXPECT_EQ(h->triggers.size(), c.headDeliveries) << c.name;
    s.run(0.2f);  // destroyed things go at the frame's end; the world drops their shapes
    RaycastHit hit;
    EXPECT_EQ(s.physics.raycast({0, 3, 0}, {0, -1, 0}, 1.5f, hit), !c.shapeGone) << c.name;
  }
}

TEST(CallbackSafety, AHeadMayDestroyTheTriggerItEnteredAndTheGateStillHearsIt) {
  TriggerScene s;
  Recorder& headRecorder = s.head->addComponent<Recorder>();
  headRecorder.onTrigger = [&](Recorder&, Collider& other) { s.world.destroy(other); };
  s.sweep(-3, 3);
  EXPECT_EQ(s.gateA->triggers.size(), 1u);
  EXPECT_EQ(headRecorder.triggers.size(), 1u);
  EXPECT_EQ(s.gate->getComponent<Collider>(), nullptr);
  EXPECT_EQ(s.physics.physicsWorld().stats().shapes, 1);  // the head's
}

TEST_F(PhysicsSceneTest, ACollisionHandlerMayDeactivateItsOwnObject) {
  // A falling object that ends itself on landing, as a dropped fruit does.
  build.ground();
  SceneObject& fruit = build.dynamicBox("Fruit", {0, 2, 0}, Vector3(0.4f));
  Recorder& r = fruit.addComponent<Recorder>();
  r.onCollision = [&](Recorder&, const Collision&) { fruit.setActive(false); };
  Recorder& groundRecorder = build.world.roots()[0]->object().addComponent<Recorder>();
  run(1.5f);
  EXPECT_EQ(r.collisions.size(), 1u);
  EXPECT_EQ(groundRecorder.collisions.size(), 1u);  // its side was delivered too
  EXPECT_FALSE(fruit.activeInHierarchy());
  EXPECT_EQ(physics.physicsWorld().stats().bodies, 0);
}

}  // namespace
}  // namespace tall::testing
