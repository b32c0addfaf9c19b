// Events after each step: trigger entries and contact begins, once per touch; which pairs raise
// them (bodies, layers, collision switch); and handlers that destroy what the events name.
#include "physics_test_world.h"

#include <gtest/gtest.h>

namespace tall::testing {
namespace {

int countEntries(const PhysicsEvents& e, ShapeId trigger, ShapeId other) {
  int n = 0;
  for (const TriggerEvent& t : e.triggerBegin) n += t.triggerShape == trigger && t.otherShape == other;
  return n;
}

int countBegins(const PhysicsEvents& e, ShapeId a, ShapeId b) {
  int n = 0;
  for (const ContactBeginEvent& c : e.contactBegin) {
    n += (c.shapeA == a && c.shapeB == b) || (c.shapeA == b && c.shapeB == a);
  }
  return n;
}

ShapeDef triggerBox(Vector3 position, Vector3 size) {
  ShapeDef d = boxShapeDef(size);
  d.localPosition = position;
  d.isTrigger = true;
  return d;
}

struct Mover {
  BodyId body;
  ShapeId shape;
};

Mover addKinematicSphere(PhysicsWorld& world, Vector3 position) {
  BodyDef def;
  def.kinematic = true;
  def.position = position;
  BodyId body = world.createBody(def);
  return {body, world.createShape(body, sphereShapeDef(0.25f))};
}

TEST(TriggerEvents, EntryIsReportedOncePerEntryAndAgainAfterLeaving) {
  PhysicsWorld world;
  ShapeId trigger = world.createShape({}, triggerBox({0, 0, 0}, {2, 2, 2}));
  Mover head = addKinematicSphere(world, {-3, 0, 0});

  // Sweep in, stay, out, in again: x from -3 to 0, hold, to 3, back to 0.
  std::vector<float> path;
  for (int i = 0; i <= 30; ++i) path.push_back(-3.0f + 0.1f * i);
  for (int i = 0; i < 20; ++i) path.push_back(0.0f);
  for (int i = 1; i <= 30; ++i) path.push_back(0.1f * i);
  for (int i = 1; i <= 30; ++i) path.push_back(3.0f - 0.1f * i);
  int entries = 0, exits = 0;
  std::vector<int> entrySteps;
  for (size_t i = 0; i < path.size(); ++i) {
    world.setKinematicTarget(head.body, {path[i], 0, 0}, identityRotation());
    world.step(kFixedStep);
    int n = countEntries(world.events(), trigger, head.shape);
    entries += n;
    if (n) entrySteps.push_back(static_cast<int>(i));
    exits += static_cast<int>(world.events().triggerEnd.size());
  }
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(exits, 1);
  ASSERT_EQ(entrySteps.size(), 2u);
  // The first entry comes on the step that brings the sphere's edge past x = -1.
  EXPECT_NEAR(path[entrySteps[0]], -1.25f, 0.11f);
}

TEST(TriggerEvents, TeleportedKinematicBodyEntersToo) {
  PhysicsWorld world;
  ShapeId trigger = world.createShape({}, triggerBox({5, 0, 0}, {1, 1, 1}));
  Mover head = addKinematicSphere(world, {0, 0, 0});
  world.step(kFixedStep);
  world.setBodyPose(head.body, {5, 0, 0}, identityRotation());
  world.step(kFixedStep);
  EXPECT_EQ(countEntries(world.events(), trigger, head.shape), 1);
}

TEST(TriggerEvents, OnlyPairsWithABodyRaiseThem) {
  PhysicsWorld world;
  ShapeId trigger = world.createShape({}, triggerBox({0, 0, 0}, {2, 2, 2}));
  // A static shape inside the static trigger: never an event.
  ShapeDef rock = sphereShapeDef(0.5f);
  rock.localPosition = {0.5f, 0, 0};
  world.createShape({}, rock);
  // A dynamic body with a trigger shape falls through the static floor and reports it.
  ShapeDef floor = boxShapeDef({10, 0.2f, 10});
  floor.localPosition = {20, -1, 0};
  ShapeId floorShape = world.createShape({}, floor);
  BodyDef def;
  def.position = {20, 0, 0};
  BodyId falling = world.createBody(def);
  ShapeDef sensor = sphereShapeDef(0.3f);
  sensor.isTrigger = true;
  ShapeId sensorShape = world.createShape(falling, sensor);

  std::vector<TriggerEvent> all;
  for (int i = 0; i < 60; ++i) {
    world.step(kFixedStep);
    for (const TriggerEvent& e : world.events().triggerBegin) all.push_back(e);
  }
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].triggerShape, sensorShape);
  EXPECT_EQ(all[0].otherShape, floorShape);
  EXPECT_LT(world.bodyPosition(falling).y, -2.0f);  // a trigger pushes nothing
  (void)trigger;
}

TEST(ContactEvents, BeginIsReportedOncePerTouchWithPointsAndNormal) {
  TestWorld t;
  BodyId box = t.addBox({0, 1.5f, 0});
  ShapeId boxShape = t.world.bodyShapes(box)[0];
  int begins = 0, ends = 0;
  ContactBeginEvent first;
  t.run(2.0f, kFixedStep, [&] {
    for (const ContactBeginEvent& e : t.world.events().contactBegin) {
      if (begins++ == 0) first = e;
    }
    ends += static_cast<int>(t.world.events().contactEnd.size());
  });
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 0);
  ASSERT_TRUE((first.shapeA == t.ground && first.shapeB == boxShape) ||
              (first.shapeA == boxShape && first.shapeB == t.ground));
  // From A towards B.
  Vector3 fromAToB = first.shapeB == boxShape ? axis::kUp : -axis::kUp;
  EXPECT_TRUE(approxEqual(first.normal, fromAToB, 1e-3f));
  ASSERT_EQ(first.pointCount, 4);
  float impulse = 0.0f;
  for (int i = 0; i < first.pointCount; ++i) {
    EXPECT_NEAR(first.points[i].point.y, 0.0f, 0.02f);
    EXPECT_NEAR(std::fabs(first.points[i].point.x), 0.5f, 0.02f);
    impulse += first.points[i].normalImpulse;
  }
  EXPECT_GT(impulse, 0.0f);

  // Lifted off: the touch ends; dropped again: a second begin.
  t.world.setBodyPose(box, {0, 1.0f, 0}, identityRotation());
  t.world.step(kFixedStep);
  EXPECT_EQ(t.world.events().contactEnd.size(), 1u);
  begins = 0;
  t.run(1.0f, kFixedStep, [&] { begins += countBegins(t.world.events(), t.ground, boxShape); });
  EXPECT_EQ(begins, 1);
}

TEST(ContactEvents, NeedADynamicBody) {
  TestWorld t;
  // A kinematic box pushed into the ground and into another kinematic box: no contact, no event.
  BodyDef def;
  def.kinematic = true;
  def.position = {0, 0.4f, 0};
  BodyId a = t.world.createBody(def);
  t.world.createShape(a, boxShapeDef(Vector3(1.0f)));
  def.position = {0.9f, 0.4f, 0};
  BodyId b = t.world.createBody(def);
  t.world.createShape(b, boxShapeDef(Vector3(1.0f)));
  int begins = 0;
  t.run(0.5f, kFixedStep, [&] {
    t.world.setKinematicTarget(a, {0, 0.3f, 0}, identityRotation());
    begins += static_cast<int>(t.world.events().contactBegin.size());
  });
  EXPECT_EQ(begins, 0);
  EXPECT_EQ(t.world.stats().contacts, 0);
}

TEST(LayerMatrix, FiltersContactsAndEventsBothWays) {
  TestWorld t;
  const int kEnemy = 3, kGroundLayer = 4;
  t.world.setShapeLayer(t.ground, kGroundLayer);
  t.world.setLayerCollision(kEnemy, kGroundLayer, false);
  EXPECT_FALSE(t.world.layersCollide(kGroundLayer, kEnemy));  // symmetric

  ShapeDef enemyBox = boxShapeDef(Vector3(1.0f));
  enemyBox.layer = kEnemy;
  BodyId ghost = t.addBody({0, 2, 0}, enemyBox);
  ShapeId trigger = t.world.createShape({}, [] {
    ShapeDef d = triggerBox({0, -3, 0}, {4, 1, 4});
    d.layer = kGroundLayer;
    return d;
  }());
  BodyId solid = t.addBox({5, 0.5f, 0});  // layer 0 still rests on the ground

  int events = 0;
  t.run(1.0f, kFixedStep, [&] {
    events += static_cast<int>(t.world.events().triggerBegin.size());
    for (const ContactBeginEvent& e : t.world.events().contactBegin) {
      events += t.world.shapeBody(e.shapeA) == ghost || t.world.shapeBody(e.shapeB) == ghost;
    }
  });
  EXPECT_EQ(events, 0);
  EXPECT_LT(t.world.bodyPosition(ghost).y, -3.0f);  // fell through the ground and the trigger
  EXPECT_NEAR(t.world.bodyPosition(solid).y, 0.5f, 0.02f);

  // Allowed again: a new body on the enemy layer lands and reports it.
  t.world.setLayerCollision(kGroundLayer, kEnemy, true);
  BodyId lander = t.addBody({-5, 1, 0}, enemyBox);
  int begins = 0;
  t.run(1.0f, kFixedStep, [&] {
    begins += countBegins(t.world.events(), t.ground, t.world.bodyShapes(lander)[0]);
  });
  EXPECT_EQ(begins, 1);
  EXPECT_NEAR(t.world.bodyPosition(lander).y, 0.5f, 0.02f);
  (void)trigger;
}

TEST(CollisionSwitch, BodyWithoutCollisionDetectionIsAGhostUntilSwitchedBack) {
  TestWorld t;
  ShapeId trigger = t.world.createShape({}, triggerBox({0, 3, 0}, {2, 2, 2}));
  BodyDef def;
  def.kinematic = true;
  def.position = {0, 3, 0};
  def.detectCollisions = false;
  BodyId head = t.world.createBody(def);
  ShapeId headShape = t.world.createShape(head, sphereShapeDef(0.5f));
  BodyId box = t.addBox({0, 0.5f, 0});

  int entries = 0;
  t.run(0.2f, kFixedStep, [&] { entries += countEntries(t.world.events(), trigger, headShape); });
  EXPECT_EQ(entries, 0);
  // Queries still see it.
  auto hit = t.world.rayCast({-5, 3, 0}, {1, 0, 0}, 10.0f, kAllLayers, false);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->shape, headShape);

  // Back on while inside the trigger: that is an entry.
  t.world.setDetectCollisions(head, true);
  t.run(0.1f, kFixedStep, [&] { entries += countEntries(t.world.events(), trigger, headShape); });
  EXPECT_EQ(entries, 1);

  // A dynamic ghost falls through the ground.
  t.world.setDetectCollisions(box, false);
  t.run(1.0f);
  EXPECT_LT(t.world.bodyPosition(box).y, -1.0f);
}

TEST(EventHandling, DestroyingWhatTheEventsNameIsSafe) {
  TestWorld t;
  BodyId a = t.addBox({0, 0.5f, 0});
  BodyId b = t.addBox({3, 0.5f, 0});
  ShapeId sensor = t.world.createShape({}, triggerBox({6, 0.5f, 0}, {1, 1, 1}));
  BodyId c = t.addSphere({6, 0.5f, 0});
  ShapeId aShape = t.world.bodyShapes(a)[0];
  t.world.step(kFixedStep);
  const PhysicsEvents& events = t.world.events();
  ASSERT_EQ(events.contactBegin.size(), 3u);  // a, b and c each on the ground
  ASSERT_EQ(events.triggerBegin.size(), 1u);

  // The first handler removes the ground, a's shape and the trigger; later handlers see stale ids.
  int stale = 0;
  for (const ContactBeginEvent& e : events.contactBegin) {
    for (ShapeId s : {e.shapeA, e.shapeB}) {
      if (!t.world.isValid(s)) {
        ++stale;
        EXPECT_TRUE(t.world.shapeBody(s).isNull());
        EXPECT_EQ(t.world.shapeUserData(s), 0u);
        t.world.setShapeEnabled(s, false);  // harmless
        t.world.destroyShape(s);            // harmless
      }
    }
    t.world.destroyShape(t.ground);
    t.world.destroyShape(aShape);
    t.world.destroyShape(sensor);
    t.world.destroyBody(b);
  }
  for (const TriggerEvent& e : events.triggerBegin) {
    EXPECT_FALSE(t.world.isValid(e.triggerShape));
    EXPECT_TRUE(t.world.isValid(e.otherShape));
  }
  EXPECT_GE(stale, 3);  // at least: the ground in the two later events, and b's box
  EXPECT_FALSE(t.world.isValid(b));

  // The world goes on: with the ground gone, what is left falls.
  t.run(0.5f);
  EXPECT_LT(t.world.bodyPosition(c).y, 0.0f);
  EXPECT_TRUE(t.world.isValid(a));
}

TEST(EventHandling, DisabledShapeLeavesQuietlyAndEntersAgainWhenEnabled) {
  PhysicsWorld world;
  ShapeId trigger = world.createShape({}, triggerBox({0, 0, 0}, {2, 2, 2}));
  Mover head = addKinematicSphere(world, {0, 0, 0});
  world.step(kFixedStep);
  EXPECT_EQ(countEntries(world.events(), trigger, head.shape), 1);
  world.setShapeEnabled(trigger, false);
  world.step(kFixedStep);
  EXPECT_TRUE(world.events().triggerEnd.empty());
  EXPECT_FALSE(world.rayCast({-5, 0, 0}, {1, 0, 0}, 10.0f).has_value() &&
               world.rayCast({-5, 0, 0}, {1, 0, 0}, 10.0f)->shape == trigger);
  world.setShapeEnabled(trigger, true);
  world.step(kFixedStep);
  EXPECT_EQ(countEntries(world.events(), trigger, head.shape), 1);
}

TEST(EventHandling, EventsLastUntilTheNextStep) {
  TestWorld t;
  t.addBox({0, 0.5f, 0});
  t.world.step(kFixedStep);
  ASSERT_EQ(t.world.events().contactBegin.size(), 1u);
  // Queries and setters between steps leave the events alone.
  t.world.rayCast({0, 5, 0}, {0, -1, 0}, 10.0f);
  t.world.setGravity({0, -5, 0});
  EXPECT_EQ(t.world.events().contactBegin.size(), 1u);
  t.world.step(kFixedStep);
  EXPECT_TRUE(t.world.events().contactBegin.empty());
}

}  // namespace
}  // namespace tall::testing
