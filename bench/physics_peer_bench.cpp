// Our physics world beside Bullet 3.24 (Debian's libbullet-dev, built in only where it is
// installed: `scripts/install-deps --bench`), the same scenes in both, stepped in turn in one run.
// Each scene is described once (bodies, shapes, joints) and built into both engines:
//   - step: 0.02 s, one fixed step per call (Bullet: stepSimulation(dt, 1, dt)); gravity 9.81.
//   - iterations: 10 velocity iterations in both (ours keeps its 3 position passes; Bullet keeps
//     its default split-impulse position correction).
//   - friction 0.6, restitution 0: we combine a pair's friction as the geometric mean, Bullet as
//     the product, so Bullet's bodies get sqrt(0.6) each and every pair meets at 0.6 in both.
//   - mass and inertia: the same masses; inertia from the shapes at uniform density in ours, from
//     btCollisionShape::calculateLocalInertia in Bullet (the same for boxes and spheres; Bullet
//     gives a capsule the inertia of its bounding box, a little more than ours).
//   - damping: ours 0.05/s angular as 1/(1 + c dt) per step; Bullet's per-step (1 - d)^dt is set
//     to the same factor. No linear damping in either.
//   - sleeping: the awake scenes switch it off in both (Bullet: DISABLE_DEACTIVATION); elsewhere
//     Bullet's thresholds are set to ours (0.05 m/s, 0.5 s of rest; Bullet's angular threshold to
//     0.05 rad/s).
//   - joints: our ball joint with a swing cone and a twist range against btConeTwistConstraint
//     with the same cone and twist (its twist axis is the frame's x, ours the frame's y: the
//     frames are turned to match); the joined bodies do not collide in either.
//   - capsules: ours are given end to end, Bullet's by the distance between the caps' centres.
//   - the game's load: a kinematic head sphere swept along a sine, 20 trigger boxes along its
//     path, 10 spheres dropped on the ground, 6 ragdolls; and the neck, a 24-particle rope from
//     the body to the head through the 20 boxes. Ours is the rope solver (8 sub-steps, the boxes
//     as its colliders); Bullet has no such solver, so its neck is a chain of 24 small spheres
//     held by point constraints, ends pinned, colliding with nothing. Trigger boxes in Bullet are
//     objects without contact response: their pairs with the head are still found and tested.
// Figures per scene: microseconds per step of each engine and their ratio (ours / Bullet's), and
// for both after 10 s: mean and largest penetration of the bodies resting on the ground (mm),
// mean speed of the dynamic bodies (m/s), largest gap between a joint's two anchors (mm).
// Run: tallorder_bench --benchmark_filter=PhysicsPeer
#if TALL_HAS_BULLET

#include "platform/physics/physics.h"
#include "platform/rope/rope.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace tall {
namespace {

constexpr float kStep = 0.02f;
constexpr int kSteps = 500;  // ten seconds
constexpr float kFriction = 0.6f;
constexpr float kAngularDamping = 0.05f;
constexpr int kVelocityIterations = 10;
constexpr float kPi = 3.14159265f;

// ---- One description of a scene ----

struct PeerBody {
  ShapeType type = ShapeType::kBox;
  Vector3 size{1.0f};  // box: full edges
  float radius = 0.5f;  // sphere, capsule
  float height = 1.0f;  // capsule: end to end
  float mass = 1.0f;
  Vector3 position{0.0f};
  bool allowSleep = true;
  bool kinematic = false;
  bool trigger = false;  // a static trigger box
};

struct PeerJoint {
  int child = 0, parent = 0;
  Vector3 anchor{0.0f};
  float swing = 0.0f, twist = 0.0f;  // degrees
};

struct PeerScene {
  std::vector<PeerBody> bodies;
  std::vector<PeerJoint> joints;
  int warmSteps = 0;  // untimed, before the timed ones (the total stays kSteps)
  bool game = false;  // the head sweeps and the neck follows it
  int head = -1;
};

void addPile(PeerScene& s, int count, int height, bool allowSleep) {
  int columns = (count + height - 1) / height;
  int side = 1;
  while (side * side < columns) ++side;
  for (int i = 0; i < count; ++i) {
    int column = i / height;
    PeerBody b;
    b.position = {1.05f * static_cast<float>(column % side), 0.5f + static_cast<float>(i % height),
                  1.05f * static_cast<float>(column / side)};
    b.allowSleep = allowSleep;
    s.bodies.push_back(b);
  }
}

// The lion-sized ragdoll of the physics tests: torso, head, four legs of two parts.
void addRagdoll(PeerScene& s, Vector3 at) {
  auto body = [&](Vector3 p, ShapeType type, Vector3 size, float radius, float height, float mass) {
    PeerBody b;
    b.type = type;
    b.size = size;
    b.radius = radius;
    b.height = height;
    b.mass = mass;
    b.position = at + p;
    s.bodies.push_back(b);
    return static_cast<int>(s.bodies.size()) - 1;
  };
  auto joint = [&](int child, int parent, Vector3 anchor, float swing, float twist) {
    s.joints.push_back({child, parent, at + anchor, swing, twist});
  };
  const int torso = body({0, 1.6f, 0}, ShapeType::kBox, {0.6f, 0.5f, 1.4f}, 0, 0, 20.0f);
  const int head = body({0, 2.05f, 0.95f}, ShapeType::kSphere, {}, 0.25f, 0, 4.0f);
  joint(head, torso, {0, 1.8f, 0.75f}, 40.0f, 30.0f);
  for (float x : {-0.25f, 0.25f}) {
    for (float z : {-0.6f, 0.6f}) {
      const int upper = body({x, 1.1f, z}, ShapeType::kCapsule, {}, 0.1f, 0.6f, 2.0f);
      const int lower = body({x, 0.5f, z}, ShapeType::kCapsule, {}, 0.08f, 0.6f, 1.5f);
      joint(upper, torso, {x, 1.4f, z}, 60.0f, 15.0f);
      joint(lower, upper, {x, 0.8f, z}, 70.0f, 10.0f);
    }
  }
}

PeerScene pileScene(bool asleep) {
  PeerScene s;
  addPile(s, 500, 5, asleep);
  s.warmSteps = asleep ? 200 : 100;
  return s;
}

PeerScene ragdollScene(int count) {
  PeerScene s;
  for (int i = 0; i < count; ++i) {
    addRagdoll(s, {0.3f * static_cast<float>(i % 3), 1.0f + 2.2f * static_cast<float>(i), 0.2f * static_cast<float>(i % 2)});
  }
  return s;
}

constexpr int kNeckParticles = 24;
Vector3 neckBase() { return {0.0f, 1.5f, 0.0f}; }
Vector3 headAt(int step) {
  const float t = static_cast<float>(step) * kStep;
  return {0.6f * std::sin(t * 3.0f), 3.0f + 0.3f * std::sin(t * 2.0f), 0.9f * std::sin(t * 1.7f)};
}

PeerScene gameScene() {
  PeerScene s;
  s.game = true;
  PeerBody head;
  head.type = ShapeType::kSphere;
  head.radius = 0.28f;
  head.kinematic = true;
  head.position = headAt(0);
  s.bodies.push_back(head);
  s.head = 0;
  for (int i = 0; i < 20; ++i) {
    const float f = static_cast<float>(i);
    PeerBody box;
    box.trigger = true;
    box.size = {0.6f, 0.06f, 0.08f};
    box.position = {0.1f * f - 1.0f, 2.0f + 0.07f * f, (i % 2 == 0 ? 0.35f : -0.35f) + 0.02f * f};
    s.bodies.push_back(box);
  }
  for (int i = 0; i < 10; ++i) {
    PeerBody ball;
    ball.type = ShapeType::kSphere;
    ball.radius = 0.3f;
    ball.position = {4.0f + 0.7f * static_cast<float>(i % 5), 1.0f + 1.5f * static_cast<float>(i / 5), 3.0f};
    s.bodies.push_back(ball);
  }
  for (int i = 0; i < 6; ++i) addRagdoll(s, {-6.0f + 2.0f * static_cast<float>(i), 0.3f, -4.0f});
  return s;
}

// ---- Quality ----

struct Quality {
  double penMeanMm = 0, penMaxMm = 0, speed = 0, gapMm = 0;
};

// Lowest point of a shape at a pose.
float lowestY(const PeerBody& b, Vector3 p, Quaternion q) {
  const glm::mat3 r = glm::mat3_cast(q);
  switch (b.type) {
    case ShapeType::kSphere:
      return p.y - b.radius;
    case ShapeType::kCapsule:
      return p.y - std::fabs(r[1].y) * (0.5f * b.height - b.radius) - b.radius;
    case ShapeType::kBox:
      return p.y - 0.5f * (std::fabs(r[0].y) * b.size.x + std::fabs(r[1].y) * b.size.y + std::fabs(r[2].y) * b.size.z);
  }
  return p.y;
}

template <class PoseOf, class SpeedOf, class GapOf>
Quality measure(const PeerScene& s, PoseOf pose, SpeedOf speed, GapOf gap) {
  Quality q;
  int resting = 0, moving = 0;
  for (size_t i = 0; i < s.bodies.size(); ++i) {
    const PeerBody& b = s.bodies[i];
    if (b.trigger || b.kinematic) continue;
    Vector3 p;
    Quaternion r;
    pose(i, p, r);
    const float low = lowestY(b, p, r);
    if (low < 0.01f) {  // on the ground
      const double pen = std::max(0.0f, -low) * 1000.0;
      q.penMeanMm += pen;
      q.penMaxMm = std::max(q.penMaxMm, pen);
      ++resting;
    }
    q.speed += speed(i);
    ++moving;
  }
  if (resting) q.penMeanMm /= resting;
  if (moving) q.speed /= moving;
  for (size_t j = 0; j < s.joints.size(); ++j) q.gapMm = std::max(q.gapMm, gap(j) * 1000.0);
  return q;
}

// ---- Ours ----

struct Ours {
  PhysicsWorld world;
  std::vector<BodyId> bodies;
  std::vector<JointDef> joints;
  std::unique_ptr<RopeSolver> neck;

  explicit Ours(const PeerScene& s) {
    world.setSolverIterations(kVelocityIterations, 3);
    ShapeDef ground = boxShapeDef({200, 1, 200});
    ground.localPosition = {0, -0.5f, 0};
    ground.friction = kFriction;
    world.createShape({}, ground);
    for (const PeerBody& b : s.bodies) {
      ShapeDef shape = b.type == ShapeType::kBox      ? boxShapeDef(b.size)
                       : b.type == ShapeType::kSphere ? sphereShapeDef(b.radius)
                                                      : capsuleShapeDef(b.radius, b.height);
      shape.friction = kFriction;
      if (b.trigger) {
        shape.isTrigger = true;
        shape.localPosition = b.position;
        world.createShape({}, shape);
        bodies.push_back({});
        continue;
      }
      BodyDef def;
      def.position = b.position;
      def.mass = b.mass;
      def.allowSleep = b.allowSleep;
      def.kinematic = b.kinematic;
      def.angularDamping = kAngularDamping;
      BodyId id = world.createBody(def);
      world.createShape(id, shape);
      bodies.push_back(id);
    }
    for (const PeerJoint& j : s.joints) {
      JointDef def = world.jointDefAt(JointType::kBall, bodies[static_cast<size_t>(j.child)],
                                      bodies[static_cast<size_t>(j.parent)], j.anchor);
      def.swingLimit = j.swing;
      def.twistLower = -j.twist;
      def.twistUpper = j.twist;
      world.createJoint(def);
      joints.push_back(def);
    }
    if (s.game) {
      RopeSettings rs;
      rs.particleCount = kNeckParticles;
      rs.restLength = 2.2f;
      neck = std::make_unique<RopeSolver>(*RopeSolver::create(rs, neckBase(), headAt(0)));
      for (const PeerBody& b : s.bodies) {
        if (!b.trigger) continue;
        RopeColliderDef c;
        c.shape = ropeBox(0.5f * b.size);
        c.pose.position = b.position;
        neck->addCollider(c);
      }
    }
  }
  void step(const PeerScene& s, int n) {
    if (s.game) world.setKinematicTarget(bodies[static_cast<size_t>(s.head)], headAt(n), identityRotation());
    world.step(kStep);
    if (neck) neck->step(kStep, neckBase(), headAt(n));
  }
  Quality quality(const PeerScene& s) const {
    return measure(
        s,
        [&](size_t i, Vector3& p, Quaternion& q) {
          p = world.bodyPosition(bodies[i]);
          q = world.bodyRotation(bodies[i]);
        },
        [&](size_t i) { return glm::length(world.linearVelocity(bodies[i])); },
        [&](size_t j) {
          const JointDef& d = joints[j];
          const Vector3 a = world.bodyPosition(d.bodyA) + world.bodyRotation(d.bodyA) * d.localAnchorA;
          const Vector3 b = world.bodyPosition(d.bodyB) + world.bodyRotation(d.bodyB) * d.localAnchorB;
          return glm::length(a - b);
        });
  }
};

// ---- Bullet ----

btVector3 bt(Vector3 v) { return {v.x, v.y, v.z}; }

struct Peer {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btDefaultMotionState>> states;
  std::vector<std::unique_ptr<btCollisionObject>> objects;  // bodies and trigger objects
  std::vector<btRigidBody*> bodies;                         // null for a trigger
  std::vector<std::unique_ptr<btTypedConstraint>> constraints;
  std::vector<btTransform> frameA, frameB;  // of each scene joint
  std::vector<btRigidBody*> neck;
  btPoint2PointConstraint* headPin = nullptr;

  btRigidBody* addBody(std::unique_ptr<btCollisionShape> shape, float mass, Vector3 at, bool kinematic,
                       bool collides = true) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0 && !kinematic) shape->calculateLocalInertia(mass, inertia);
    btTransform t;
    t.setIdentity();
    t.setOrigin(bt(at));
    states.push_back(std::make_unique<btDefaultMotionState>(t));
    btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0.0f : mass, states.back().get(), shape.get(), inertia);
    info.m_friction = std::sqrt(kFriction);
    info.m_restitution = 0.0f;
    // (1 - d)^dt per step equal to our 1 / (1 + c dt).
    info.m_angularDamping = 1.0f - std::pow(1.0f / (1.0f + kStep * kAngularDamping), 1.0f / kStep);
    info.m_linearDamping = 0.0f;
    info.m_linearSleepingThreshold = 0.05f;
    info.m_angularSleepingThreshold = 0.05f;
    auto body = std::make_unique<btRigidBody>(info);
    btRigidBody* raw = body.get();
    if (kinematic) {
      raw->setCollisionFlags(raw->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      raw->setActivationState(DISABLE_DEACTIVATION);
    }
    if (collides) {
      world.addRigidBody(raw);
    } else {
      world.addRigidBody(raw, btBroadphaseProxy::DefaultFilter, 0);
    }
    shapes.push_back(std::move(shape));
    objects.push_back(std::move(body));
    return raw;
  }

  explicit Peer(const PeerScene& s) {
    world.setGravity({0, -9.81f, 0});
    world.getSolverInfo().m_numIterations = kVelocityIterations;
    gDeactivationTime = 0.5f;
    addBody(std::make_unique<btBoxShape>(btVector3(100, 0.5f, 100)), 0.0f, {0, -0.5f, 0}, false);
    for (const PeerBody& b : s.bodies) {
      std::unique_ptr<btCollisionShape> shape;
      if (b.type == ShapeType::kBox) {
        shape = std::make_unique<btBoxShape>(bt(0.5f * b.size));
      } else if (b.type == ShapeType::kSphere) {
        shape = std::make_unique<btSphereShape>(b.radius);
      } else {
        shape = std::make_unique<btCapsuleShape>(b.radius, b.height - 2.0f * b.radius);
      }
      if (b.trigger) {
        auto object = std::make_unique<btCollisionObject>();
        btTransform t;
        t.setIdentity();
        t.setOrigin(bt(b.position));
        object->setWorldTransform(t);
        object->setCollisionShape(shape.get());
        object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        world.addCollisionObject(object.get());
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(object));
        bodies.push_back(nullptr);
        continue;
      }
      btRigidBody* body = addBody(std::move(shape), b.mass, b.position, b.kinematic);
      if (!b.allowSleep && !b.kinematic) body->setActivationState(DISABLE_DEACTIVATION);
      bodies.push_back(body);
    }
    // The frames' x axis (Bullet's twist axis) along world y (ours).
    btTransform world0;
    world0.setIdentity();
    world0.setRotation(btQuaternion(btVector3(0, 0, 1), 0.5f * kPi));
    for (const PeerJoint& j : s.joints) {
      btRigidBody* a = bodies[static_cast<size_t>(j.child)];
      btRigidBody* b = bodies[static_cast<size_t>(j.parent)];
      btTransform jointWorld = world0;
      jointWorld.setOrigin(bt(j.anchor));
      btTransform fa = a->getCenterOfMassTransform().inverse() * jointWorld;
      btTransform fb = b->getCenterOfMassTransform().inverse() * jointWorld;
      auto c = std::make_unique<btConeTwistConstraint>(*a, *b, fa, fb);
      const float swing = j.swing * kPi / 180.0f;
      c->setLimit(swing, swing, j.twist * kPi / 180.0f);
      world.addConstraint(c.get(), true);
      constraints.push_back(std::move(c));
      frameA.push_back(fa);
      frameB.push_back(fb);
    }
    if (s.game) {
      const float segment = 2.2f / (kNeckParticles - 1);
      for (int i = 0; i < kNeckParticles; ++i) {
        const float f = static_cast<float>(i) / (kNeckParticles - 1);
        const Vector3 at = glm::mix(neckBase(), headAt(0), f);
        btRigidBody* p = addBody(std::make_unique<btSphereShape>(0.05f), 0.05f, at, false, false);
        p->setActivationState(DISABLE_DEACTIVATION);
        if (!neck.empty()) {
          auto link = std::make_unique<btPoint2PointConstraint>(*neck.back(), *p, btVector3(0, segment * 0.5f, 0),
                                                                btVector3(0, -segment * 0.5f, 0));
          world.addConstraint(link.get(), true);
          constraints.push_back(std::move(link));
        }
        neck.push_back(p);
      }
      auto base = std::make_unique<btPoint2PointConstraint>(*neck.front(), btVector3(0, 0, 0));
      world.addConstraint(base.get());
      constraints.push_back(std::move(base));
      auto pin = std::make_unique<btPoint2PointConstraint>(*neck.back(), btVector3(0, 0, 0));
      headPin = pin.get();
      world.addConstraint(pin.get());
      constraints.push_back(std::move(pin));
    }
  }
  ~Peer() {
    for (auto& c : constraints) world.removeConstraint(c.get());
    for (auto& o : objects) {
      if (auto* rb = btRigidBody::upcast(o.get())) {
        world.removeRigidBody(rb);
      } else {
        world.removeCollisionObject(o.get());
      }
    }
  }
  void step(const PeerScene& s, int n) {
    if (s.game) {
      btTransform t;
      t.setIdentity();
      t.setOrigin(bt(headAt(n)));
      bodies[static_cast<size_t>(s.head)]->getMotionState()->setWorldTransform(t);
      headPin->setPivotB(bt(headAt(n)));
    }
    world.stepSimulation(kStep, 1, kStep);
  }
  Quality quality(const PeerScene& s) const {
    return measure(
        s,
        [&](size_t i, Vector3& p, Quaternion& q) {
          const btTransform& t = bodies[i]->getCenterOfMassTransform();
          const btVector3 o = t.getOrigin();
          const btQuaternion r = t.getRotation();
          p = {o.x(), o.y(), o.z()};
          q = Quaternion(r.w(), r.x(), r.y(), r.z());
        },
        [&](size_t i) { return bodies[i]->getLinearVelocity().length(); },
        [&](size_t j) {
          const btConeTwistConstraint& c = static_cast<const btConeTwistConstraint&>(*constraints[j]);
          const btVector3 a = c.getRigidBodyA().getCenterOfMassTransform() * frameA[j].getOrigin();
          const btVector3 b = c.getRigidBodyB().getCenterOfMassTransform() * frameB[j].getOrigin();
          return (a - b).length();
        });
  }
};

void runPeer(benchmark::State& state, PeerScene (*make)()) {
  const PeerScene scene = make();
  double oursSeconds = 0, peerSeconds = 0;
  int timedSteps = 0;
  Quality ours, peer;
  for (auto _ : state) {
    Ours a(scene);
    Peer b(scene);
    using Clock = std::chrono::steady_clock;
    for (int n = 0; n < kSteps; ++n) {
      const auto t0 = Clock::now();
      a.step(scene, n);
      const auto t1 = Clock::now();
      b.step(scene, n);
      const auto t2 = Clock::now();
      if (n < scene.warmSteps) continue;
      oursSeconds += std::chrono::duration<double>(t1 - t0).count();
      peerSeconds += std::chrono::duration<double>(t2 - t1).count();
      ++timedSteps;
    }
    ours = a.quality(scene);
    peer = b.quality(scene);
  }
  const double oursUs = oursSeconds * 1e6 / std::max(1, timedSteps);
  const double peerUs = peerSeconds * 1e6 / std::max(1, timedSteps);
  state.counters["ours_us"] = oursUs;
  state.counters["bullet_us"] = peerUs;
  state.counters["ratio"] = peerUs > 0 ? oursUs / peerUs : 0.0;
  state.counters["ours_pen_mean_mm"] = ours.penMeanMm;
  state.counters["ours_pen_max_mm"] = ours.penMaxMm;
  state.counters["bullet_pen_mean_mm"] = peer.penMeanMm;
  state.counters["bullet_pen_max_mm"] = peer.penMaxMm;
  state.counters["ours_speed"] = ours.speed;
  state.counters["bullet_speed"] = peer.speed;
  state.counters["ours_gap_mm"] = ours.gapMm;
  state.counters["bullet_gap_mm"] = peer.gapMm;
}

void PhysicsPeer_Pile500Awake(benchmark::State& s) { runPeer(s, [] { return pileScene(false); }); }
void PhysicsPeer_Pile500Asleep(benchmark::State& s) { runPeer(s, [] { return pileScene(true); }); }
void PhysicsPeer_Ragdoll(benchmark::State& s) { runPeer(s, [] { return ragdollScene(1); }); }
void PhysicsPeer_Ragdolls20(benchmark::State& s) { runPeer(s, [] { return ragdollScene(20); }); }
void PhysicsPeer_GameLoad(benchmark::State& s) { runPeer(s, gameScene); }
BENCHMARK(PhysicsPeer_Pile500Awake)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PhysicsPeer_Pile500Asleep)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PhysicsPeer_Ragdoll)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PhysicsPeer_Ragdolls20)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PhysicsPeer_GameLoad)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tall

#endif
