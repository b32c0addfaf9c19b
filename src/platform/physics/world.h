// The world's storage: bodies, shapes, joints and contacts in slot arrays, and the step's helpers.
#pragma once

#include "platform/core/flat_map.h"
#include "platform/physics/broadphase.h"
#include "platform/physics/contact_list.h"
#include "platform/physics/geometry.h"
#include "platform/physics/physics.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tall::physics {

// Penetration the solver leaves alone, so resting contacts keep a steady overlap instead of jittering.
inline constexpr float kLinearSlop = 0.005f;
// Contacts are kept this far before touching even at rest (plus each step's motion, see contact.cpp).
inline constexpr float kSpeculativeDistance = 4.0f * kLinearSlop;
// Bounds in the tree are this much larger than the shape, so small motions do not re-insert them.
inline constexpr float kAabbMargin = 0.1f;
inline constexpr int kMaxManifoldPoints = 4;
// Overlap the position pass leaves in a resting contact. Far under kLinearSlop: the pass moves
// bodies without giving them speed, so holding a contact this close adds no jitter, and a body
// resting on the ground sits in it by well under a millimetre.
inline constexpr float kContactPositionSlop = 0.0005f;
inline constexpr float kBaumgarte = 0.2f;
inline constexpr float kMaxLinearCorrection = 0.2f;
inline constexpr float kMaxAngularCorrection = 8.0f * kDegToRad;
inline constexpr float kRestitutionThreshold = 1.0f;  // m/s of approach below which nothing bounces
inline constexpr float kSleepLinearThreshold = 0.05f;  // m/s, also for points of a turning body
inline constexpr float kTimeToSleep = 0.5f;
inline constexpr float kMaxRotationPerStep = 0.5f * kPi;
// A ball or capsule touching at one or two points has nothing else to stop it rolling or spinning on
// the spot: this much torque per unit of normal force and of radius does, so ragdolls come to rest.
inline constexpr float kRollingResistance = 0.02f;
// A ball joint pressed against its limits rubs there: angular friction up to this share of the limit
// impulse, so a ragdoll's head resting at the end of its cone does not swing along it for ever.
inline constexpr float kLimitFriction = 0.3f;
inline constexpr int kStaticBody = 0;  // slot 0: the world itself, holder of every static shape

// A shape placed in the world for the current poses.
struct WorldShape {
  ShapeType type = ShapeType::kSphere;
  Vector3 center{0.0f};                      // sphere centre, box centre, capsule segment middle
  Quaternion rotation = identityRotation();  // box axes
  Vector3 halfExtents{0.0f};                 // box
  float radius = 0.0f;                       // sphere, capsule
  Vector3 p0{0.0f}, p1{0.0f};                // capsule segment
};

struct Body {
  uint32_t generation = 1;
  bool alive = false;
  bool kinematic = false;
  bool useGravity = true;
  bool detectCollisions = true;
  bool allowSleep = true;
  bool awake = true;
  bool massDirty = true;
  bool hasTarget = false;
  bool movedByUser = false;  // teleported since the last step: its contacts need a fresh look
  Vector3 position{0.0f};    // origin
  Quaternion rotation = identityRotation();
  Vector3 localCom{0.0f};
  Vector3 com{0.0f};  // world
  Vector3 v{0.0f};
  Vector3 w{0.0f};  // radians per second
  Vector3 force{0.0f};
  Vector3 torque{0.0f};
  Vector3 targetPosition{0.0f};
  Quaternion targetRotation = identityRotation();
  Vector3 kinematicV{0.0f};  // the velocity a kinematic target gives for the current step
  Vector3 kinematicW{0.0f};
  float mass = 1.0f;
  float invMass = 1.0f;
  glm::mat3 invInertiaLocal{1.0f};
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;
  float sleepTime = 0.0f;
  float extent = 0.0f;  // farthest shape surface from the centre of mass, for turning speeds
  int sleepIsland = -1;
  uint64_t userData = 0;
  std::vector<int> shapes;
  std::vector<int> joints;

  bool isDynamic() const { return !kinematic; }
};

struct Shape {
  uint32_t generation = 1;
  bool alive = false;
  int body = kStaticBody;
  ShapeGeometry geometry;
  Vector3 scale{1.0f};
  Pose local;
  bool enabled = true;
  bool trigger = false;
  int layer = 0;
  float friction = 0.6f;
  float restitution = 0.0f;
  uint64_t userData = 0;
  // Derived from the above and the body's pose.
  WorldShape world;
  float boundingRadius = 0.0f;  // about world.center
  Aabb bounds;                  // tight, for the current pose
  int proxy = -1;               // in the tree while enabled
  bool dirty = true;            // world geometry out of date
  bool movedByUser = false;     // its pose was set since the last step
  ContactList contacts;
};

struct ManifoldPoint {
  Vector3 point{0.0f};  // world, halfway between the two surfaces
  float separation = 0.0f;
  uint32_t id = 0;  // feature key: the same contact feature keeps its id from step to step
  Vector3 localAnchorA{0.0f};  // point relative to each centre of mass, in the body frames
  Vector3 localAnchorB{0.0f};
  float normalImpulse = 0.0f;
  Vector3 frictionImpulse{0.0f};
  float maxNormalImpulse = 0.0f;
};

struct Manifold {
  Vector3 normal{0.0f, 1.0f, 0.0f};  // from shape A to shape B
  int pointCount = 0;
  std::array<ManifoldPoint, kMaxManifoldPoints> points;
};

struct Contact {
  bool alive = false;
  bool sensor = false;   // one side is a trigger: overlap only, nothing solved
  bool touching = false;
  bool updated = false;  // its manifold was recomputed in this step
  int shapeA = -1;
  int shapeB = -1;
  uint64_t key = 0;
  Manifold manifold;
  Vector3 rollingImpulse{0.0f};  // kept for warm starting
};

struct Joint {
  uint32_t generation = 1;
  bool alive = false;
  JointType type = JointType::kFixed;
  int bodyA = kStaticBody;
  int bodyB = kStaticBody;
  Vector3 localAnchorA{0.0f};
  Vector3 localAnchorB{0.0f};
  Quaternion localFrameA = identityRotation();
  Quaternion localFrameB = identityRotation();
  float swingLimit = kPi;  // radians
  float twistLower = -kPi;
  float twistUpper = kPi;
  bool collideConnected = false;
  // Accumulated impulses, kept for warm starting.
  Vector3 linearImpulse{0.0f};
  Vector3 angularImpulse{0.0f};
  float swingImpulse = 0.0f;
  float twistLowerImpulse = 0.0f;
  float twistUpperImpulse = 0.0f;
};

struct World {
  Vector3 gravity{0.0f, -9.81f, 0.0f};
  std::array<uint32_t, kPhysicsLayerCount> layerMasks;  // bit b of entry a: layers a and b collide
  int velocityIterations = 8;
  int positionIterations = 3;

  std::vector<Body> bodies;
  std::vector<int> freeBodies;
  std::vector<Shape> shapes;
  std::vector<int> freeShapes;
  std::vector<Joint> joints;
  std::vector<int> freeJoints;
  std::vector<Contact> contacts;
  std::vector<int> freeContacts;
  FlatMap<uint64_t, int> contactByPair{1024};  // looked up, never iterated
  DynamicTree tree;
  std::vector<int> movedProxies;  // shapes whose tree bounds changed since pairs were last found
  std::vector<int> movedScratch;  // scratch of updatePairs, kept between steps
  std::vector<uint64_t> pairScratch;
  int dirtyShapes = 0;            // shapes with dirty set; queries refresh them first
  std::vector<std::vector<int>> sleepIslands;
  std::vector<int> freeSleepIslands;
  PhysicsEvents events;

  World();
};

// Ids.
inline ShapeId shapeIdOf(const World& w, int s) { return {static_cast<uint32_t>(s), w.shapes[s].generation}; }
inline BodyId bodyIdOf(const World& w, int b) {
  return b == kStaticBody ? BodyId{} : BodyId{static_cast<uint32_t>(b), w.bodies[b].generation};
}
int bodySlot(const World& w, BodyId id);   // -1 when stale or null
int shapeSlot(const World& w, ShapeId id);
int jointSlot(const World& w, JointId id);

// Bodies (body.cpp).
inline bool isAwakeDynamic(const World& w, int body) {
  const Body& b = w.bodies[body];
  return body != kStaticBody && b.alive && !b.kinematic && b.awake;
}
// A kinematic body that code moves in this step (by a target or by setting its pose).
inline bool isMovingKinematic(const World& w, int body) {
  const Body& b = w.bodies[body];
  return body != kStaticBody && b.alive && b.kinematic && (b.hasTarget || b.movedByUser);
}
// Centre of mass, inertia and extent from the body's solid shapes, at uniform density.
void updateMassProperties(World& w, int body);
// Wakes the body and everything that went to sleep with it; resets its sleep timer.
void wakeBody(World& w, int body);
// The body was teleported: its shapes need placing again and its contacts a fresh look.
void markBodyMoved(World& w, int body);
// Wakes every body touching this one.
void wakeTouching(World& w, int body);

// Shapes (shape.cpp).
std::string checkGeometry(const ShapeGeometry& g, Vector3 scale);
// The shape placed in the world for a body pose; boundingRadius about its centre.
WorldShape placeShape(const Shape& s, const Pose& bodyPose, float& boundingRadius);
void markShapeDirty(World& w, int shape);
void updateWorldShape(World& w, int shape);
// Brings dirty shapes' geometry and tree bounds up to date. Shapes of moving bodies sweep their
// bounds over sweepDt seconds of motion so that pairs exist before the shapes meet.
void refreshShapes(World& w, float sweepDt);
void refreshDirtyShapes(World& w);
void addProxy(World& w, int shape);
void removeProxy(World& w, int shape);
// The shape's pairs must be found again (a filter changed): drops its contacts without events.
void refilterShape(World& w, int shape);
void refilterBody(World& w, int body);

// Contacts (contact.cpp).
bool shouldCollide(const World& w, int shapeA, int shapeB);
// New contacts for the pairs of moved proxies whose bounds overlap.
void updatePairs(World& w);
// `report`: the pair came apart, so a touching contact raises its end event; otherwise (a shape
// removed or refiltered by code) it leaves quietly and wakes what it held.
void destroyContact(World& w, int contact, bool report);
// Manifolds of the pairs that can move in this step, warm-started from the last ones.
void updateContacts(World& w, float dt);
// Wakes sleeping bodies that an awake or code-moved body is about to touch (or is jointed to).
void wakeConnectedBodies(World& w);
// Begin and end events of solid contacts, judged after the solve.
void reportContactTouches(World& w);
// Overlap tests and events of trigger pairs, at the poses the step ended on.
void updateSensors(World& w);

// Joints (joint.cpp).
// Whether a joint between the two bodies keeps them from colliding.
bool jointConnects(const World& w, int bodyA, int bodyB);
void destroyJointSlot(World& w, int joint);

// Sleep (island.cpp).
void updateSleep(World& w, float dt);
// Puts these bodies to sleep together: waking any of them later wakes them all.
void putIslandToSleep(World& w, const std::vector<int>& bodies);

}  // namespace tall::physics
