// The system's face: its place in the frame loop, settings, tracking of components and queries.
// Keeping the world in step with the scene is in physics_sync.cpp, the callbacks in
// physics_dispatch.cpp.
#include "platform/physics/physics_system.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace tall {

namespace {

// One system per scene world; components find theirs by their world.
std::vector<std::pair<const World*, PhysicsSystem*>>& systems() {
  // Built on first use, so it is ready whichever caller comes first.
  static std::vector<std::pair<const World*, PhysicsSystem*>> list;
  return list;
}

// Walks the object and all its descendants. The cast also matches derived types, so asking for
// Collider finds spheres, boxes and capsules alike. An inactive component is passed over, but the
// walk still goes on to the children.
template <class T>
void adoptSubtree(PhysicsSystem& system, SceneObject& object) {
  for (const auto& c : object.components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) system.track(*t);
  }
  for (Transform* child : object.transform().children()) adoptSubtree<T>(system, child->object());
}

}  // namespace

void registerPhysicsComponents(ComponentRegistry& registry) {
  registry.add<Rigidbody>();
  registry.add<SphereCollider>();
  registry.add<BoxCollider>();
  registry.add<CapsuleCollider>();
  registry.add<FixedJoint>();
  registry.add<BallJoint>();
}

PhysicsSystem::PhysicsSystem(World& world, FrameLoop& loop) : world_(&world), loop_(&loop) {
  assert(!find(world) && "one physics system per world");
  systems().emplace_back(&world, this);
  // The step length is read from the clock at each call, so a later applySettings takes effect
  // without a new hook. The callback holds this, which is why the destructor has to remove it.
  hook_ = loop.addHook(FramePhase::FixedStep, [this] { step(loop_->clock().fixedDeltaTime()); });
  dispatch_.reset(newDispatchScratch());
  // Room for a level's records from the start: content that first becomes active while the level
  // plays does not grow them.
  bodies_.reserve(512);
  colliders_.reserve(2048);
  joints_.reserve(256);
  freeBodies_.reserve(512);
  freeColliders_.reserve(2048);
  freeJoints_.reserve(256);
  // Components that became active before the system existed.
  for (Transform* root : world.roots()) {
    // Tracking only makes records; bodies, shapes and joints are created by the next sync, which
    // handles them in its own order.
    adoptSubtree<Rigidbody>(*this, root->object());
    adoptSubtree<Collider>(*this, root->object());
    adoptSubtree<JointComponent>(*this, root->object());
  }
}

// Components can outlive the system. The hook goes first so no step can start, then every live
// component forgets its system, and last the world's entry leaves the list so that find no longer
// returns this one.
PhysicsSystem::~PhysicsSystem() {
  loop_->removeHook(hook_);
  for (BodyRecord& r : bodies_) {
    if (Rigidbody* rb = r.component.get()) rb->system_ = nullptr;
  }
  for (ColliderRecord& r : colliders_) {
    if (Collider* c = r.component.get()) c->system_ = nullptr;
  }
  for (JointRecord& r : joints_) {
    if (JointComponent* j = r.component.get()) j->system_ = nullptr;
  }
  auto& list = systems();
  list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& e) { return e.second == this; }), list.end());
}

PhysicsSystem* PhysicsSystem::find(const World& world) {
  for (const auto& [w, system] : systems()) {
    if (w == &world) return system;
  }
  return nullptr;
}

void PhysicsSystem::applySettings(const PhysicsSettings& settings) {
  physics_.setGravity(settings.gravity);
  // Every pair, a layer with itself included, is switched back on first; otherwise pairs ignored
  // by earlier settings would stay ignored after new ones are applied.
  for (int a = 0; a < kLayerCount; ++a) {
    for (int b = a; b < kLayerCount; ++b) physics_.setLayerCollision(a, b, true);
  }
  for (const auto& [a, b] : settings.ignoredPairs) physics_.setLayerCollision(a, b, false);
  loop_->clock().setFixedDeltaTime(settings.fixedDeltaTime);
}

bool PhysicsSystem::loadSettings(const std::string& path, std::string& error) {
  PhysicsSettings settings;
  if (!loadPhysicsSettings(path, world_->layers(), settings, error)) return false;
  applySettings(settings);
  return true;
}

// Takes the most recently freed slot, or appends when there is none: a free list of {3, 7} gives 7
// and leaves {3}. Records are never erased, so an index stays good for as long as its component is
// tracked, while a reference may dangle once the vector grows. That is why components and shapes
// keep indices.
template <class Record>
int PhysicsSystem::allocate(std::vector<Record>& records, std::vector<int>& freeList) {
  if (freeList.empty()) {
    records.emplace_back();
    return static_cast<int>(records.size()) - 1;
  }
  int index = freeList.back();
  freeList.pop_back();
  // A reused slot starts blank, so no id, error text or free mark of its former owner carries
  // over.
  records[static_cast<size_t>(index)] = Record{};
  return index;
}

// Tracking the same collider again does nothing, so it never gets a second record. The record
// holds a handle rather than ownership, and a later sync frees the slot once the handle comes up
// empty.
void PhysicsSystem::track(Collider& collider) {
  if (collider.system_ == this) return;
  int index = allocate(colliders_, freeColliders_);
  colliders_[static_cast<size_t>(index)].component = Handle<Collider>(&collider);
  collider.system_ = this;
  collider.record_ = index;
}

void PhysicsSystem::track(Rigidbody& body) {
  if (body.system_ == this) return;
  int index = allocate(bodies_, freeBodies_);
  bodies_[static_cast<size_t>(index)].component = Handle<Rigidbody>(&body);
  body.system_ = this;
  body.record_ = index;
}

void PhysicsSystem::track(JointComponent& joint) {
  if (joint.system_ == this) return;
  int index = allocate(joints_, freeJoints_);
  joints_[static_cast<size_t>(index)].component = Handle<JointComponent>(&joint);
  joint.system_ = this;
  joint.record_ = index;
}

// Gives a null id unless the record still points back at this collider and its shape is live in
// the world, as it is not before the first sync or while the collider is disabled.
ShapeId PhysicsSystem::shapeOf(const Collider& collider) const {
  if (collider.system_ != this) return {};
  const ColliderRecord& r = colliders_[static_cast<size_t>(collider.record_)];
  return r.component.get() == &collider && physics_.isValid(r.shape) ? r.shape : ShapeId{};
}

BodyId PhysicsSystem::bodyOf(const Rigidbody& body) const {
  if (body.system_ != this) return {};
  const BodyRecord& r = bodies_[static_cast<size_t>(body.record_)];
  return r.component.get() == &body && physics_.isValid(r.body) ? r.body : BodyId{};
}

JointId PhysicsSystem::jointOf(const JointComponent& joint) const {
  if (joint.system_ != this) return {};
  const JointRecord& r = joints_[static_cast<size_t>(joint.record_)];
  return r.component.get() == &joint && physics_.isValid(r.joint) ? r.joint : JointId{};
}

void PhysicsSystem::step(float dt) {
  // A handler that steps the world again would see the events it is being called with change.
  if (inStep_ || !(dt > 0.0f)) return;
  inStep_ = true;
  // The order matters: the solver must start from the scene's current state, and transforms are
  // written back before events go out, so handlers see objects where this step left them.
  sync(SyncMode::kStep);
  physics_.step(dt);
  writeBackPoses();
  deliverEvents();
  inStep_ = false;
}

// Query mode leaves pending move targets for the next real step and lets no time pass.
void PhysicsSystem::syncTransforms() { sync(SyncMode::kQuery); }

bool PhysicsSystem::raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit, LayerMask mask,
                            bool includeTriggers) {
  // Syncing first lets the ray see objects moved, enabled or created since the last step.
  sync(SyncMode::kQuery);
  std::optional<RayHit> found = physics_.rayCast(origin, direction, maxDistance, mask, includeTriggers);
  if (!found) return false;
  // Cleared only on a hit, so a miss leaves the caller's record untouched. A shape without a
  // record still reports its point, normal and distance.
  hit = RaycastHit{};
  hit.point = found->point;
  hit.normal = found->normal;
  hit.distance = found->distance;
  if (const ColliderRecord* r = recordOf(found->shape)) {
    hit.collider = r->component.get();
    hit.rigidbody = r->body >= 0 ? bodies_[static_cast<size_t>(r->body)].component.get() : nullptr;
    // The body's transform wins over the collider's, so a hit on a collider sitting below its body
    // reports the object that moves as a whole.
    if (hit.rigidbody) {
      hit.transform = &hit.rigidbody->transform();
    } else if (hit.collider) {
      hit.transform = &hit.collider->transform();
    }
  }
  return true;
}

// The list has one entry per shape found, so a body with several colliders can appear through each
// of them. Shapes without a record or a live component are left out.
std::vector<Collider*> PhysicsSystem::overlapSphere(Vector3 center, float radius, LayerMask mask,
                                                    bool includeTriggers) {
  sync(SyncMode::kQuery);
  std::vector<Collider*> out;
  for (ShapeId s : physics_.overlapSphere(center, radius, mask, includeTriggers)) {
    const ColliderRecord* r = recordOf(s);
    if (Collider* c = r ? r->component.get() : nullptr) out.push_back(c);
  }
  return out;
}

LayerMask PhysicsSystem::layerMask(std::initializer_list<std::string_view> names) const {
  return world_->layers().mask(names);
}

const PhysicsSystem::ColliderRecord* PhysicsSystem::recordOf(ShapeId shape) const {
  // Shapes carry their record's index plus one; shapes that code added to the world directly carry 0.
  uint64_t tag = physics_.shapeUserData(shape);
  // Tag 5 means index 4; the upper bound keeps a tag that no record could have given from reading
  // past the end.
  if (tag == 0 || tag > colliders_.size()) return nullptr;
  const ColliderRecord& r = colliders_[static_cast<size_t>(tag - 1)];
  // The slot may since have been freed, reused or given a new shape, so the ids must match before
  // the record is taken as this shape's.
  return !r.free && r.shape == shape ? &r : nullptr;
}

}  // namespace tall
