#include "platform/rope/rope_system.h"

#include "platform/core/scene_object.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace tall {

namespace {

// One system per world; components find theirs by their world.
std::vector<std::pair<const World*, RopeSystem*>>& systems() {
  static std::vector<std::pair<const World*, RopeSystem*>> list;
  return list;
}

// Process-wide, so that no two registrations ever share a number, even across systems: a rope's
// binding made for one can never be taken for another.
std::uint64_t nextRegistration() {
  static std::uint64_t last = 0;
  return ++last;
}

template <class T>
void adoptSubtree(RopeSystem& system, SceneObject& object) {
  for (const auto& c : object.components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) system.track(*t);
  }
  for (Transform* child : object.transform().children()) adoptSubtree<T>(system, child->object());
}

template <class T>
void eraseHandle(std::vector<Handle<T>>& list, const T* target) {
  list.erase(std::remove_if(list.begin(), list.end(), [target](const Handle<T>& h) { return h.get() == target; }),
             list.end());
}

bool sameShape(const RopeShape& a, const RopeShape& b) {
  return a.type == b.type && a.radius == b.radius && a.halfHeight == b.halfHeight && a.halfExtents == b.halfExtents;
}

}  // namespace

void registerRopeComponents(ComponentRegistry& registry) {
  registry.add<ParticleRope>();
  registry.add<RopeCollider>();
}

RopeSystem::RopeSystem(World& world, FrameLoop& loop) : loop_(&loop) {
  assert(!of(world) && "one rope system per world");
  systems().emplace_back(&world, this);
  hook_ = loop.addHook(FramePhase::FixedStep, [this] { step(loop_->clock().fixedDeltaTime()); });
  // Components that became active before the system existed, in hierarchy order.
  for (Transform* root : world.roots()) adoptSubtree<RopeCollider>(*this, root->object());
  for (Transform* root : world.roots()) adoptSubtree<ParticleRope>(*this, root->object());
}

RopeSystem::~RopeSystem() {
  loop_->removeHook(hook_);
  for (auto& h : ropes_) {
    if (ParticleRope* r = h.get()) r->system_ = nullptr;
  }
  for (auto& h : colliders_) {
    if (RopeCollider* c = h.get()) {
      c->system_ = nullptr;
      c->registration_ = 0;
    }
  }
  auto& list = systems();
  list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& e) { return e.second == this; }), list.end());
}

RopeSystem* RopeSystem::of(const World& world) {
  for (const auto& [w, system] : systems()) {
    if (w == &world) return system;
  }
  return nullptr;
}

std::vector<ParticleRope*> RopeSystem::ropes() const {
  std::vector<ParticleRope*> out;
  for (const auto& h : ropes_) {
    if (ParticleRope* r = h.get()) out.push_back(r);
  }
  return out;
}

std::vector<RopeCollider*> RopeSystem::colliders() const {
  std::vector<RopeCollider*> out;
  for (const auto& h : colliders_) {
    if (RopeCollider* c = h.get()) out.push_back(c);
  }
  return out;
}

void RopeSystem::track(ParticleRope& rope) {
  if (rope.system_ == this) return;
  rope.system_ = this;
  rope.joinedAtStep_ = stepping_ ? stepCount_ : 0;
  ropes_.emplace_back(&rope);
}

void RopeSystem::untrack(ParticleRope& rope) {
  if (rope.system_ != this) return;
  rope.system_ = nullptr;
  eraseHandle(ropes_, &rope);
}

void RopeSystem::track(RopeCollider& collider) {
  if (collider.system_ == this) return;
  collider.system_ = this;
  collider.registration_ = nextRegistration();
  colliders_.emplace_back(&collider);
}

void RopeSystem::untrack(RopeCollider& collider) {
  if (collider.system_ != this) return;
  collider.system_ = nullptr;
  // From here on every rope's map answers null for it; the solvers drop it at their next step.
  collider.registration_ = 0;
  eraseHandle(colliders_, &collider);
}

void RopeSystem::step(float dt) {
  if (stepping_ || !(dt > 0.0f)) return;
  struct Stepping {
    bool& flag;
    ~Stepping() { flag = false; }
  } stepping{stepping_};
  stepping_ = true;
  ++stepCount_;
  // A copy: handlers may switch ropes off (they leave ropes_) or on (they wait for the next step).
  std::vector<Handle<ParticleRope>>& ropes = stepRopes_;
  ropes.assign(ropes_.begin(), ropes_.end());
  for (const auto& h : ropes) {
    ParticleRope* rope = h.get();
    // A rope switched off and on again by a handler during this step waits for the next one.
    if (!rope || rope->system_ != this || !rope->solver_ || rope->joinedAtStep_ == stepCount_) continue;
    // Per rope, right before its step: a handler of an earlier rope's report may have changed
    // what this one must meet.
    syncColliders(*rope);
    rope->advance(dt);
  }
}

void RopeSystem::syncColliders(ParticleRope& rope) {
  RopeSolver& solver = *rope.solver_;
  auto& bindings = rope.bindings_;
  // Bindings of colliders that are gone, or that went away and came back as a new registration.
  size_t kept = 0;
  for (size_t i = 0; i < bindings.size(); ++i) {
    RopeCollider* c = bindings[i].collider.get();
    if (c && c->registration_ != 0 && c->registration_ == bindings[i].registration) {
      if (kept != i) bindings[kept] = std::move(bindings[i]);
      ++kept;
    } else if (bindings[i].index != kNoRopeCollider) {
      solver.removeCollider(bindings[i].index);
    }
  }
  bindings.resize(kept);
  // What is left is in the system's order, and newcomers are at its end: walk both together.
  size_t j = 0;
  for (const auto& h : colliders_) {
    RopeCollider* c = h.get();
    if (!c || c->registration_ == 0) continue;
    if (j >= bindings.size() || bindings[j].registration != c->registration_) {
      bindings.insert(bindings.begin() + static_cast<std::ptrdiff_t>(j), ParticleRope::Binding{h, c->registration_});
    }
    syncBinding(solver, *c, bindings[j]);
    ++j;
  }
}

void RopeSystem::syncBinding(RopeSolver& solver, RopeCollider& collider, ParticleRope::Binding& binding) {
  auto report = [&collider](const std::string& what) {
    collider.reportOnce(collider.transform().path() + " RopeCollider: " + what + "; the ropes pass through it");
  };
  RopeShape shape;
  RopePose pose;
  std::string problem = collider.ropeShape(shape, pose);
  Collider* physics = collider.physicsCollider();
  bool meets = problem.empty() && physics && physics->isActiveAndEnabled() && !physics->pendingDestroy() &&
               !collider.pendingDestroy() && !collider.object().pendingDestroy();
  const RopeColliderDef* now = binding.index == kNoRopeCollider ? nullptr : solver.collider(binding.index);
  if (!problem.empty()) {
    report(problem);
    // It keeps its index (and its last shape, switched off) for when the object is put right.
    if (now) solver.setColliderEnabled(binding.index, false);
    return;
  }
  std::string error;
  if (!now) {
    RopeColliderDef def;
    def.shape = shape;
    def.pose = pose;
    def.userData = collider.registration_;
    def.enabled = meets;
    binding.index = solver.addCollider(def, &error);
  } else {
    if (!sameShape(now->shape, shape) && !solver.setColliderShape(binding.index, shape, &error)) meets = false;
    if (error.empty() && (now->pose.position != pose.position || now->pose.rotation != pose.rotation) &&
        !solver.setColliderPose(binding.index, pose, &error)) {
      meets = false;
    }
    if (now->enabled != meets) solver.setColliderEnabled(binding.index, meets);
  }
  if (!error.empty()) {
    report(error);
  } else {
    collider.lastReport_.clear();
  }
}

}  // namespace tall
