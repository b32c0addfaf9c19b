// Rigid-body physics for the game's world: bodies, sphere/box/capsule shapes, joints, contact and
// trigger events collected per step, and ray and sphere queries by layer mask.
#pragma once

#include "platform/core/layers.h"
#include "platform/core/math.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tall {

namespace physics {
struct World;
}

// Handles: a slot index and the generation of the object that lived there. A destroyed object's id
// goes stale (its generation no longer matches) and every call taking it becomes a harmless no-op.
// The zero id (generation 0) is the null id.
struct BodyId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool isNull() const { return generation == 0; }
  friend bool operator==(BodyId, BodyId) = default;
};
struct ShapeId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool isNull() const { return generation == 0; }
  friend bool operator==(ShapeId, ShapeId) = default;
};
struct JointId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool isNull() const { return generation == 0; }
  friend bool operator==(JointId, JointId) = default;
};

inline constexpr int kPhysicsLayerCount = kLayerCount;

// Fast bodies need no switch of their own: every contact is speculative, found as far ahead as the
// pair can close within the step, and the solver lets the gap close exactly that far. A ball at
// 15 m/s does not pass a ground 0.2 thick even at steps of 0.05 s. The cost is that a body skimming
// past an edge may be nudged by it a step early.
struct BodyDef {
  Vector3 position{0.0f};  // the body's origin (its transform), not its centre of mass
  Quaternion rotation = identityRotation();
  Vector3 linearVelocity{0.0f};
  Vector3 angularVelocity{0.0f};  // degrees per second about the vector's direction
  float mass = 1.0f;              // kilograms; inertia follows from the shapes at uniform density
  float linearDamping = 0.0f;     // per second
  float angularDamping = 0.05f;   // per second
  bool kinematic = false;         // moved by code only: infinite mass, pushes dynamic bodies
  bool useGravity = true;
  bool detectCollisions = true;   // off: collides with nothing and raises no events (queries still see it)
  bool allowSleep = true;
  bool awake = true;
  uint64_t userData = 0;
};
BodyDef defaultBodyDef();

enum class ShapeType { kSphere, kBox, kCapsule };

// The shape in its own frame, before scale.
struct ShapeGeometry {
  ShapeType type = ShapeType::kSphere;
  Vector3 center{0.0f};
  float radius = 0.5f;     // sphere, capsule
  Vector3 size{1.0f};      // box: full edge lengths
  float height = 2.0f;     // capsule: end to end, caps included
  int axis = 1;            // capsule: the local axis its height runs along (0 x, 1 y, 2 z)
};

// Scale, as a transform's scale would apply to the shape in its own frame:
// - box: size and centre scale per axis;
// - sphere: the radius takes the largest absolute scale component (a sphere stays a sphere);
// - capsule: the height takes the scale of its axis, the radius the larger of the other two.
struct ShapeDef {
  ShapeGeometry geometry;
  Vector3 localPosition{0.0f};  // pose in the body's frame; in the world for a static shape
  Quaternion localRotation = identityRotation();
  Vector3 scale{1.0f};
  bool enabled = true;     // off: the shape is gone for contacts, events and queries until enabled
  bool isTrigger = false;  // overlaps are reported, nothing is pushed
  int layer = 0;           // 0..31
  float friction = 0.6f;   // pairs combine as the geometric mean
  float restitution = 0.0f;  // pairs combine as the larger of the two
  uint64_t userData = 0;
};
ShapeDef defaultShapeDef();
ShapeDef sphereShapeDef(float radius, Vector3 center = Vector3(0.0f));
ShapeDef boxShapeDef(Vector3 size, Vector3 center = Vector3(0.0f));
ShapeDef capsuleShapeDef(float radius, float height, int axis = 1, Vector3 center = Vector3(0.0f));

enum class JointType {
  kFixed,  // holds the two frames together: no relative motion at all
  kBall,   // holds the anchors together; rotation free within the swing cone and twist range
};

// A joint joins frame A (on body A) to frame B (on body B, or on the world when bodyB is null):
// body A hangs from body B, as a ragdoll bone from its parent. Frames are given in each body's own
// frame (relative to its origin). The frames' y axis is the twist axis: swing is the angle between
// the two y axes, twist the turn of frame A about frame B's y axis.
struct JointDef {
  JointType type = JointType::kFixed;
  BodyId bodyA;
  BodyId bodyB;  // null: the joint holds body A to the world
  Vector3 localAnchorA{0.0f};
  Vector3 localAnchorB{0.0f};
  Quaternion localFrameA = identityRotation();
  Quaternion localFrameB = identityRotation();
  float swingLimit = 180.0f;   // degrees; 180 means no limit
  float twistLower = -180.0f;  // degrees; [-180, 180] means no limit
  float twistUpper = 180.0f;
  bool collideConnected = false;  // off: the two bodies pass through each other
};
JointDef defaultJointDef(JointType type = JointType::kFixed);

enum class ForceMode {
  kForce,    // newtons, applied over the next step (accumulates until then)
  kImpulse,  // newton-seconds, changes the velocity at once
};

struct RayHit {
  ShapeId shape;
  BodyId body;  // null for a static shape
  Vector3 point{0.0f};
  Vector3 normal{0.0f};
  float distance = 0.0f;
};

struct ContactPoint {
  Vector3 point{0.0f};
  float normalImpulse = 0.0f;  // newton-seconds the solver applied at this point in the step
};

// Events of the last step. Ids may have gone stale by the time they are read (a handler may destroy
// shapes); check them with isValid before use. A pair that ends because code destroyed, disabled or
// refiltered one of its shapes (or its body) ends quietly: no end event; it begins anew if the
// shapes are brought back while still touching.
struct TriggerEvent {
  ShapeId triggerShape;  // a trigger (when both are triggers, either one)
  ShapeId otherShape;
};
struct ContactBeginEvent {
  ShapeId shapeA;
  ShapeId shapeB;
  Vector3 normal{0.0f};  // from A towards B
  int pointCount = 0;
  ContactPoint points[4];  // where the two bodies meet at the end of the step
};
struct ContactEndEvent {
  ShapeId shapeA;
  ShapeId shapeB;
};
struct PhysicsEvents {
  std::vector<TriggerEvent> triggerBegin;
  std::vector<TriggerEvent> triggerEnd;
  std::vector<ContactBeginEvent> contactBegin;
  std::vector<ContactEndEvent> contactEnd;
};

struct PhysicsWorldStats {
  int bodies = 0;
  int awakeBodies = 0;
  int shapes = 0;
  int joints = 0;
  int contacts = 0;         // pairs whose bounds overlap, touching or not
  int touchingContacts = 0; // solid pairs touching after the last step
};

// Checks a definition before creation; an empty string when it is sound, else what is wrong with
// which field. The create functions refuse (return a null id) what these reject.
std::string checkBodyDef(const BodyDef& def);
std::string checkShapeDef(const ShapeDef& def);

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(PhysicsWorld&&) noexcept;
  PhysicsWorld& operator=(PhysicsWorld&&) noexcept;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // World settings.
  void setGravity(Vector3 gravity);  // default (0, -9.81, 0); wakes every body
  Vector3 gravity() const;
  // The symmetric layer matrix: shapes on layers a and b touch and raise events only when allowed.
  void setLayerCollision(int a, int b, bool collide);
  bool layersCollide(int a, int b) const;
  void setSolverIterations(int velocityIterations, int positionIterations);  // defaults 8 and 3

  // Advances the world by dt seconds; dt that is not positive and finite does nothing.
  void step(float dt);
  // What the last step raised. Cleared at the start of the next step, never touched in between.
  const PhysicsEvents& events() const;
  PhysicsWorldStats stats() const;

  // Bodies.
  BodyId createBody(const BodyDef& def);
  void destroyBody(BodyId body);  // its shapes and joints go with it
  bool isValid(BodyId body) const;
  Vector3 bodyPosition(BodyId body) const;
  Quaternion bodyRotation(BodyId body) const;
  // Teleports the body (no velocity is derived from the jump) and wakes it.
  void setBodyPose(BodyId body, Vector3 position, Quaternion rotation);
  // Kinematic bodies: the pose to reach at the end of the next step. The step moves the body there
  // with the matching velocity, so it pushes what is in its way; without a new target it stops.
  // A dynamic body is simply teleported.
  void setKinematicTarget(BodyId body, Vector3 position, Quaternion rotation);
  Vector3 centerOfMass(BodyId body) const;  // in the world
  // Velocity of the centre of mass. A kinematic body keeps what is set here for when it turns
  // dynamic; its own motion comes from its targets.
  Vector3 linearVelocity(BodyId body) const;
  void setLinearVelocity(BodyId body, Vector3 velocity);
  Vector3 angularVelocity(BodyId body) const;  // degrees per second
  void setAngularVelocity(BodyId body, Vector3 degreesPerSecond);
  void addForce(BodyId body, Vector3 force, ForceMode mode = ForceMode::kForce);
  void addForceAtPosition(BodyId body, Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::kForce);
  void addTorque(BodyId body, Vector3 torque, ForceMode mode = ForceMode::kForce);
  float mass(BodyId body) const;
  bool setMass(BodyId body, float mass);  // false (and no change) unless positive and finite
  bool isKinematic(BodyId body) const;
  void setKinematic(BodyId body, bool kinematic);
  bool usesGravity(BodyId body) const;
  void setUseGravity(BodyId body, bool useGravity);
  bool detectsCollisions(BodyId body) const;
  void setDetectCollisions(BodyId body, bool detect);
  float linearDamping(BodyId body) const;
  float angularDamping(BodyId body) const;
  bool setDamping(BodyId body, float linearDamping, float angularDamping);  // false unless both >= 0
  bool isAwake(BodyId body) const;
  void wakeBody(BodyId body);   // wakes everything asleep with it
  void sleepBody(BodyId body);  // rests the body now; a touch from an awake body wakes it again
  void setAllowSleep(BodyId body, bool allow);
  uint64_t bodyUserData(BodyId body) const;
  void setBodyUserData(BodyId body, uint64_t userData);
  std::vector<ShapeId> bodyShapes(BodyId body) const;

  // Shapes. A null body makes a static shape whose local pose is its pose in the world.
  ShapeId createShape(BodyId body, const ShapeDef& def);
  void destroyShape(ShapeId shape);
  bool isValid(ShapeId shape) const;
  BodyId shapeBody(ShapeId shape) const;  // null for static shapes and stale ids
  Vector3 shapeLocalPosition(ShapeId shape) const;
  Quaternion shapeLocalRotation(ShapeId shape) const;
  void setShapeLocalPose(ShapeId shape, Vector3 position, Quaternion rotation);
  Vector3 shapeWorldPosition(ShapeId shape) const;  // the shape frame's origin, centre offset excluded
  Quaternion shapeWorldRotation(ShapeId shape) const;
  ShapeGeometry shapeGeometry(ShapeId shape) const;
  bool setShapeGeometry(ShapeId shape, const ShapeGeometry& geometry);  // false (no change) if unsound
  Vector3 shapeScale(ShapeId shape) const;
  bool setShapeScale(ShapeId shape, Vector3 scale);  // false (no change) unless finite
  bool isShapeEnabled(ShapeId shape) const;
  void setShapeEnabled(ShapeId shape, bool enabled);
  bool isShapeTrigger(ShapeId shape) const;
  void setShapeTrigger(ShapeId shape, bool trigger);
  int shapeLayer(ShapeId shape) const;
  bool setShapeLayer(ShapeId shape, int layer);  // false (no change) outside 0..31
  float shapeFriction(ShapeId shape) const;
  float shapeRestitution(ShapeId shape) const;
  bool setShapeMaterial(ShapeId shape, float friction, float restitution);  // false unless both >= 0
  uint64_t shapeUserData(ShapeId shape) const;
  void setShapeUserData(ShapeId shape, uint64_t userData);

  // Joints.
  // Null when body A is not live, body B is given but not live (or is body A), a value is not
  // finite, or twistLower > twistUpper.
  JointId createJoint(const JointDef& def);
  void destroyJoint(JointId joint);          // frees (and wakes) the two bodies
  bool isValid(JointId joint) const;
  // A joint definition whose two frames both sit at worldAnchor with orientation worldFrame, taken
  // from the bodies' present poses: a fixed joint made from it keeps them as they are now.
  JointDef jointDefAt(JointType type, BodyId bodyA, BodyId bodyB, Vector3 worldAnchor,
                      Quaternion worldFrame = identityRotation()) const;

  // Queries, always against the shapes' present poses (also right after a pose was set). Enabled
  // shapes only; a ray that starts inside a shape does not hit that shape. A zero direction hits
  // nothing. Results are ordered by distance, ties (and overlap results) by shape id index.
  std::optional<RayHit> rayCast(Vector3 origin, Vector3 direction, float maxDistance,
                                uint32_t layerMask = kAllLayers, bool includeTriggers = true) const;
  std::vector<RayHit> rayCastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                 uint32_t layerMask = kAllLayers, bool includeTriggers = true) const;
  // The same hits into `hits` (emptied first, its storage kept), for a caller that asks every frame.
  void rayCastAll(Vector3 origin, Vector3 direction, float maxDistance, std::vector<RayHit>& hits,
                  uint32_t layerMask = kAllLayers, bool includeTriggers = true) const;
  std::vector<ShapeId> overlapSphere(Vector3 center, float radius, uint32_t layerMask = kAllLayers,
                                     bool includeTriggers = true) const;

 private:
  std::unique_ptr<physics::World> world_;
};

}  // namespace tall
