// The physics of the scene: keeps a PhysicsWorld in step with the scene's Rigidbody, collider and
// joint components, steps it at the fixed rate and calls the components back with its events.
#pragma once

#include "platform/core/flat_map.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint_components.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_settings.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/registry.h"
#include "platform/time/frame_loop.h"

#include <initializer_list>
#include <string>
#include <memory>
#include <string_view>
#include <vector>

namespace tall {

// Registers Rigidbody, SphereCollider, BoxCollider, CapsuleCollider, FixedJoint and BallJoint.
void registerPhysicsComponents(ComponentRegistry& registry);

struct RaycastHit {
  Vector3 point{0.0f};
  Vector3 normal{0.0f};
  float distance = 0.0f;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's body; null for a static collider
  Transform* transform = nullptr;  // the body's transform, or the collider's for a static one
};

// Each fixed step:
//   1. the world is brought up to date with the components: bodies, shapes and joints of
//      components switched on, off or destroyed, re-parented objects, changed sizes, centres,
//      scales, trigger switches and layers;
//   2. poses go in: kinematic bodies head for their transforms, static colliders and dynamic
//      bodies that code moved are teleported;
//   3. the world steps;
//   4. dynamic bodies' poses go back into their transforms, parents before children;
//   5. the step's events go to the components: trigger entry to every active component of the
//      trigger's object and of the other collider's object (and of each one's Rigidbody object when
//      the collider sits below it), collision begin likewise for both sides.
// Trigger entries go first, then collision begins, each event to its first side, then its second.
// Handlers may switch colliders off, destroy them, deactivate objects or load scenes: a delivery is
// made only to a component that is still enabled on an active object and not being destroyed, and
// only while the other collider still exists (a collider switched off in this step still had the
// touch, so its events of this step are still delivered). Queries do steps 1 and 2 (teleporting,
// not pushing) first, so they see what code did since the last step.
class PhysicsSystem {
 public:
  PhysicsSystem(World& world, FrameLoop& loop);
  ~PhysicsSystem();
  PhysicsSystem(const PhysicsSystem&) = delete;
  PhysicsSystem& operator=(const PhysicsSystem&) = delete;

  // The system that serves this scene world, if any (components find theirs through it).
  static PhysicsSystem* find(const World& world);

  // Gravity, the layer matrix and the fixed step. Pairs not named collide.
  void applySettings(const PhysicsSettings& settings);
  // Reads and applies a settings file, layer names resolved through the world's layer table. On
  // failure nothing changes and `error` names the file, the place and the fault.
  bool loadSettings(const std::string& path, std::string& error);
  void setGravity(Vector3 gravity) { physics_.setGravity(gravity); }
  Vector3 gravity() const { return physics_.gravity(); }
  void setLayerCollision(int a, int b, bool collide) { physics_.setLayerCollision(a, b, collide); }
  bool layersCollide(int a, int b) const { return physics_.layersCollide(a, b); }

  // One fixed step of `dt` seconds (the frame loop's FixedStep hook calls it).
  void step(float dt);
  // Steps 1 and 2 above without stepping; queries call it themselves.
  void syncTransforms();

  // The nearest collider along the ray within maxDistance. Triggers count unless told otherwise.
  bool raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit, LayerMask mask = kAllLayers,
               bool includeTriggers = true);
  // Colliders touching the sphere, in a fixed order.
  std::vector<Collider*> overlapSphere(Vector3 center, float radius, LayerMask mask = kAllLayers,
                                       bool includeTriggers = true);
  // The mask of the named layers; names no layer has add nothing.
  LayerMask layerMask(std::initializer_list<std::string_view> names) const;

  // The world itself, for statistics and tests. Shapes added here directly are not the scene's.
  PhysicsWorld& physicsWorld() { return physics_; }
  const PhysicsWorld& physicsWorld() const { return physics_; }

  // Called by the components when they become active.
  void track(Collider& collider);
  void track(Rigidbody& body);
  void track(JointComponent& joint);
  // The component's handle in the world: null while it is not in it.
  ShapeId shapeOf(const Collider& collider) const;
  BodyId bodyOf(const Rigidbody& body) const;
  JointId jointOf(const JointComponent& joint) const;

 private:
  enum class SyncMode { kStep, kQuery };

  struct BodyRecord {
    Handle<Rigidbody> component;
    const SceneObject* object = nullptr;  // while bound: the key in bodyByObject_
    BodyId body;
    Vector3 seenPosition{0.0f};  // the transform's world pose as last read or written
    Quaternion seenRotation = identityRotation();
    Vector3 writtenPosition{0.0f};  // the body pose last written into the transform
    Quaternion writtenRotation = identityRotation();
    Vector3 restPosition{0.0f};  // kinematic: where the last step left it
    Quaternion restRotation = identityRotation();
    bool queryMoved = false;   // kinematic teleported by a query since the last step
    bool moveTarget = false;   // kinematic: this step's target came from movePosition/moveRotation
    bool free = false;
    std::string error;
  };
  struct ColliderRecord {
    Handle<Collider> component;
    ShapeId shape;
    int body = -1;  // body record, -1 for a static shape
    ShapeGeometry geometry;
    Vector3 scale{1.0f};
    Vector3 position{0.0f};  // in the body's frame, or in the world for a static shape
    Quaternion rotation = identityRotation();
    bool trigger = false;
    int layer = 0;
    float friction = 0.0f;
    float restitution = 0.0f;
    uint64_t bindings = 0;  // bindings_ when the body was last looked up
    bool free = false;
    std::string error;
  };
  struct JointParams {
    JointType type = JointType::kFixed;
    Vector3 anchor{0.0f};
    Vector3 axis{0.0f};
    float swingLimit = 0.0f;
    float twistMin = 0.0f;
    float twistMax = 0.0f;
    bool collide = false;
    bool operator==(const JointParams&) const = default;
  };
  struct JointRecord {
    Handle<JointComponent> component;
    JointId joint;
    BodyId bodyA, bodyB;
    JointParams params;
    bool free = false;
    std::string error;
  };

  // physics_sync.cpp
  void sync(SyncMode mode);
  static bool wantsBody(const Rigidbody* rb);
  void syncBodies();
  void bindBody(int index, Rigidbody& rb);
  void unbindBody(int index);
  void syncColliders();
  void syncCollider(int index, Collider& c);
  int attachedBodyRecord(const Collider& c) const;
  void syncJoints();
  void syncJoint(int index, JointComponent& j);
  void pushPoses(SyncMode mode);
  void writeBackPoses();
  void reportOnce(std::string& last, const std::string& message);

  const ColliderRecord* recordOf(ShapeId shape) const;

  // physics_dispatch.cpp
  void deliverEvents();
  struct DispatchScratch;  // the event lists of deliverEvents, kept between steps
  static DispatchScratch* newDispatchScratch();
  struct DispatchScratchDeleter {
    void operator()(DispatchScratch* s) const;
  };

  template <class Record>
  static int allocate(std::vector<Record>& records, std::vector<int>& freeList);

  World* world_;
  FrameLoop* loop_;
  int hook_ = 0;
  bool inStep_ = false;
  PhysicsWorld physics_;
  std::vector<BodyRecord> bodies_;
  std::vector<std::pair<int, int>> writeBackOrder_;  // scratch of writeBackPoses, kept between steps
  std::vector<ColliderRecord> colliders_;
  std::vector<JointRecord> joints_;
  std::vector<int> freeBodies_, freeColliders_, freeJoints_;
  FlatMap<const SceneObject*, int> bodyByObject_{256};  // looked up, never iterated
  uint64_t bindings_ = 1;  // counts bodies coming into and leaving the world
  std::unique_ptr<DispatchScratch, DispatchScratchDeleter> dispatch_;
};

}  // namespace tall
