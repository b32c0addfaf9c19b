// The rope component: a particle rope held between two scene objects (the neck between the
// giraffe's body and its head), stepped by the RopeSystem, with its collision reports.
#pragma once

#include "platform/core/component.h"
#include "platform/physics/collider.h"
#include "platform/rope/rope.h"
#include "platform/scene/registry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tall {

class RopeCollider;
class RopeSystem;

// The solver is made the first time the component becomes active, laid straight between the pins;
// each later activation lays it straight again, because the pins may have gone anywhere while the
// rope stood still. It goes away when the component is destroyed. particleCount, radius, subSteps,
// iterations, contactOffset and restLength are read when the solver is made; gravity and damping
// at every step. A rope whose pins are missing or whose values are unusable logs one line naming
// the field and stays without a solver (no positions, no reports) until its next activation.
class ParticleRope : public Component {
 public:
  TALL_COMPONENT(ParticleRope)

  ObjectRef startPin;  // the rope's first particle follows this object (the neck's base)
  ObjectRef endPin;    // and its last one this (the head)
  int particleCount = RopeSettings{}.particleCount;
  float radius = RopeSettings{}.particleRadius;  // of each particle: half the rope's thickness
  int subSteps = RopeSettings{}.substeps;
  int iterations = RopeSettings{}.iterations;
  float contactOffset = RopeSettings{}.contactOffset;  // near misses closer than this are reported
  float damping = RopeSettings{}.damping;              // 1/s
  Vector3 gravity = RopeSettings{}.gravity;
  float restLength = 0.0f;  // 0: the distance between the pins when the solver is made

  static void declareFields(FieldList<ParticleRope>& f);

  // Particle positions from the start pin to the end pin (for drawing the tube); empty without a solver.
  std::span<const Vector3> positions() const;
  // Null until the rope is laid out.
  const RopeSolver* solver() const { return solver_ ? &*solver_ : nullptr; }

  // The collision report of every rope step, contacts ordered by particle, then collider index.
  // Subscriptions may be made before the solver exists and outlive it. The handler list is
  // copied for each report: a handler removed during a report still hears that one, one added
  // during it hears the next. Returns the subscription's id (0 for an empty handler, not added).
  int subscribeCollision(RopeCollisionHandler handler);
  void unsubscribeCollision(int subscription);

  // The index-to-collider map for a report's `other`: null when the index names no collider of
  // this rope, or names one whose RopeCollider has been destroyed, disabled or deactivated since
  // (even during the same report).
  RopeCollider* colliderOf(int index) const;
  // The physics collider behind that index; null as above or when its object has none now.
  Collider* physicsColliderOf(int index) const;
  // The solver index of the collider in this rope; kNoRopeCollider until a step has taken it in.
  int colliderIndex(const RopeCollider& collider) const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class RopeSystem;

  struct Binding {
    Handle<RopeCollider> collider;
    std::uint64_t registration = 0;  // the collider's registration this binding was made for
    int index = kNoRopeCollider;     // in solver_; kNoRopeCollider while its shape is refused
  };

  // Makes the solver, or lays the existing one straight between the pins.
  void layOut();
  // One solver step of dt toward the pins' poses now.
  void advance(float dt);
  void raise(const RopeCollisionReport& report);
  const Binding* bindingAt(int index) const;

  std::optional<RopeSolver> solver_;
  std::vector<Binding> bindings_;  // in the system's collider order
  RopeHandlerList handlers_;
  RopeSystem* system_ = nullptr;
  std::uint64_t joinedAtStep_ = 0;  // the system step during which it was tracked, 0 outside steps
  bool reportedLostPin_ = false;
};

}  // namespace tall
