// The ropes of a scene: steps every active ParticleRope at the fixed physics rate and keeps the
// shapes of every active RopeCollider in each rope's solver.
#pragma once

#include "platform/core/world.h"
#include "platform/rope/particle_rope.h"
#include "platform/rope/rope_collider.h"
#include "platform/scene/registry.h"
#include "platform/time/frame_loop.h"

#include <cstdint>
#include <vector>

namespace tall {

// Registers ParticleRope and RopeCollider.
void registerRopeComponents(ComponentRegistry& registry);

// When the ropes move. The system hooks the frame loop's fixed step, after the physics system when
// it is built after it (hooks of a phase run in the order they were added): a rope steps once per
// physics step, with the same dt, so its reports keep pace with the physics callbacks and its
// colliders are where physics has just put them. Each pin is read from its object's transform at
// that moment. The head is placed by code in the late ticks, after that frame's fixed steps, so
// the rope reaches the head's new pose at the next fixed step; across that step the pin slides
// from its last pose to the new one, which keeps a fast drag from jumping through a branch.
// A frame too short for a fixed step leaves the ropes where they are.
//
// Each fixed step, for each rope in the order the ropes became active:
//   1. the rope's solver takes in every active RopeCollider, in the order they became active:
//      new ones are added (indices only grow, so they follow that order), those gone since are
//      removed, and every one gets its current shape, pose and switch;
//   2. the rope steps once toward its pins' poses and raises its collision report.
// Handlers may disable, deactivate or destroy colliders, ropes and their objects; a rope that a
// handler switches off is skipped from then on, one switched on steps from the next fixed step.
class RopeSystem {
 public:
  RopeSystem(World& world, FrameLoop& loop);
  ~RopeSystem();
  RopeSystem(const RopeSystem&) = delete;
  RopeSystem& operator=(const RopeSystem&) = delete;

  // The system that serves this world, if any (the components find theirs through it).
  static RopeSystem* of(const World& world);

  // One step of every rope (the fixed-step hook calls it with the fixed dt). Ignored when dt is
  // not positive or when called from inside a collision report.
  void step(float dt);

  // Active ropes and colliders, in the order they became active.
  std::vector<ParticleRope*> ropes() const;
  std::vector<RopeCollider*> colliders() const;

  // Called by the components when they become active and inactive.
  void track(ParticleRope& rope);
  void untrack(ParticleRope& rope);
  void track(RopeCollider& collider);
  void untrack(RopeCollider& collider);

 private:
  void syncColliders(ParticleRope& rope);
  void syncBinding(RopeSolver& solver, RopeCollider& collider, ParticleRope::Binding& binding);

  FrameLoop* loop_;
  int hook_ = 0;
  bool stepping_ = false;
  std::uint64_t stepCount_ = 0;
  std::vector<Handle<ParticleRope>> ropes_;
  std::vector<Handle<ParticleRope>> stepRopes_;  // scratch of step(): the ropes as the step began
  std::vector<Handle<RopeCollider>> colliders_;
};

}  // namespace tall
