/*
 * Runs a rope between two pinned objects by feeding a solver that this component owns. Enabling
 * creates the solver from the fields, or puts an existing one back on a straight line between the
 * pins; each advance then hands it the pins' current places and steps it. The solver's collision
 * reports are passed on to the component's own subscribers. Without a solver, positions are empty
 * and advancing does nothing, so a rope that failed to lay out stays harmlessly idle.
 */
#include "platform/rope/particle_rope.h"

#include "platform/core/number_text.h"

#include "platform/core/scene_object.h"
#include "platform/log/log.h"
#include "platform/rope/rope_collider.h"
#include "platform/rope/rope_system.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace tall {

namespace {

// Closer than this, two pins give no length to take as the rope's.
constexpr float kMinPinDistance = 1e-4f;

bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string where(const Component& c) { return c.transform().path() + " ParticleRope"; }

// The solver names its settings after RopeSettings; the level designer knows this component's fields.
std::string asFieldMessage(const Component& c, const std::string& solverMessage) {
  // Turns "RopeSettings.particleRadius: ..." into "radius: ..." behind the object's path, so the
  // message names the field to edit.
  static constexpr std::string_view kPrefix = "RopeSettings.";
  std::string text = solverMessage;
  if (text.compare(0, kPrefix.size(), kPrefix) == 0) {
    text.erase(0, kPrefix.size());
    for (auto [from, to] : {std::pair<std::string_view, std::string_view>{"particleRadius", "radius"},
                            {"substeps", "subSteps"}}) {
      // The colon must follow directly, so a longer setting name that merely begins the same way
      // is left alone.
      if (text.compare(0, from.size(), from) == 0 && text.size() > from.size() && text[from.size()] == ':') {
        text.replace(0, from.size(), to);
      }
    }
  }
  return where(c) + "." + text + "; the rope is not laid out";
}

}  // namespace

void ParticleRope::declareFields(FieldList<ParticleRope>& f) {
  f.field("startPin", &ParticleRope::startPin).required();
  f.field("endPin", &ParticleRope::endPin).required();
  f.field("particleCount", &ParticleRope::particleCount);
  f.field("radius", &ParticleRope::radius);
  f.field("subSteps", &ParticleRope::subSteps);
  f.field("iterations", &ParticleRope::iterations);
  f.field("contactOffset", &ParticleRope::contactOffset);
  f.field("damping", &ParticleRope::damping);
  f.field("gravity", &ParticleRope::gravity);
  f.field("restLength", &ParticleRope::restLength);
}

// The span looks into the solver's storage, so it must not be kept past the solver's end.
std::span<const Vector3> ParticleRope::positions() const {
  return solver_ ? solver_->positions() : std::span<const Vector3>();
}

int ParticleRope::subscribeCollision(RopeCollisionHandler handler) { return handlers_.add(std::move(handler)); }

void ParticleRope::unsubscribeCollision(int subscription) { handlers_.remove(subscription); }

// The hub's rule: the handlers there were when the report began.
void ParticleRope::raise(const RopeCollisionReport& report) { handlers_.raise(report); }

const ParticleRope::Binding* ParticleRope::bindingAt(int index) const {
  if (index == kNoRopeCollider) return nullptr;
  for (const Binding& b : bindings_) {
    if (b.index == index) return &b;
  }
  return nullptr;
}

RopeCollider* ParticleRope::colliderOf(int index) const {
  const Binding* b = bindingAt(index);
  if (!b) return nullptr;
  RopeCollider* c = b->collider.get();
  // A collider switched off and on again since has a new registration, and new indices.
  return c && c->registration_ == b->registration ? c : nullptr;
}

Collider* ParticleRope::physicsColliderOf(int index) const {
  RopeCollider* c = colliderOf(index);
  return c ? c->physicsCollider() : nullptr;
}

int ParticleRope::colliderIndex(const RopeCollider& collider) const {
  for (const Binding& b : bindings_) {
    // The registration must match too: a binding made before the collider was switched off and on
    // carries an index that no longer counts.
    if (b.collider.get() == &collider && b.registration == collider.registration_) return b.index;
  }
  return kNoRopeCollider;
}

void ParticleRope::layOut() {
  SceneObject* start = startPin.get();
  SceneObject* end = endPin.get();
  // With both pins missing, startPin is the one named.
  if (!start || !end) {
    logError(where(*this) + "." + (start ? "endPin" : "startPin") + ": expected an object, found none; the rope is not laid out");
    return;
  }
  Vector3 a = start->transform().position();
  Vector3 b = end->transform().position();
  if (!finite(a) || !finite(b)) {
    logError(where(*this) + "." + (finite(a) ? "endPin" : "startPin") +
             ": expected an object at a finite position; the rope is not laid out");
    return;
  }
  // Both pins are there again, so a later loss is reported anew.
  reportedLostPin_ = false;
  // An existing solver keeps the settings it was created with. A changed particleCount, radius,
  // restLength, subSteps, iterations or contactOffset is not read on this path.
  if (solver_) {
    solver_->resetToLine(a, b);
    return;
  }
  if (!std::isfinite(restLength) || restLength < 0.0f) {
    logError(where(*this) + ".restLength: expected 0 (the distance between the pins) or a finite length > 0, got " +
             numberText(restLength) + "; the rope is not laid out");
    return;
  }
  RopeSettings s;
  s.particleCount = particleCount;
  s.restLength = restLength;
  // Zero means the pins' present distance: pins 3 apart give a rest length of 3.
  if (restLength == 0.0f) {
    s.restLength = glm::length(b - a);
    // Written as a negated comparison so that a NaN length is refused as well.
    if (!(s.restLength >= kMinPinDistance)) {
      logError(where(*this) + ".restLength: 0 takes the distance between the pins, but " + start->name() + " and " +
               end->name() + " are at the same place; the rope is not laid out");
      return;
    }
  }
  s.particleRadius = radius;
  s.gravity = gravity;
  s.damping = damping;
  s.substeps = subSteps;
  s.iterations = iterations;
  s.contactOffset = contactOffset;
  std::string error;
  // On failure solver_ stays null, so the next enable tries again with the fields as they are
  // then.
  solver_ = RopeSolver::create(s, a, b, &error);
  if (!solver_) {
    logError(asFieldMessage(*this, error));
    return;
  }
  // The solver lives inside this component and dies with it, so the capture cannot dangle.
  solver_->subscribeCollision([this](const RopeCollisionReport& report) { raise(report); });
}

void ParticleRope::advance(float dt) {
  if (!solver_) return;
  SceneObject* start = startPin.get();
  SceneObject* end = endPin.get();
  // Said once per loss, not on every step; only a layout that finds both pins clears the flag.
  if ((!start || !end) && !reportedLostPin_) {
    reportedLostPin_ = true;
    logError(where(*this) + "." + (start ? "endPin" : "startPin") + ": the object is gone; that end stays where it was");
  }
  // A lost pin is replaced by the place the solver last had for that end, so the rope stays held
  // there.
  Vector3 a = start ? start->transform().position() : solver_->startPin();
  Vector3 b = end ? end->transform().position() : solver_->endPin();
  // Both refuse unusable values and keep the last good ones.
  solver_->setGravity(gravity);
  solver_->setDamping(damping);
  // Stepping comes last, so gravity and damping changed since the last step already count in this
  // one.
  solver_->step(dt, a, b);
}

// The rope is tracked even when the layout failed, which is harmless because advance returns early
// without a solver. A world without a rope system leaves it laid out but untracked.
void ParticleRope::onEnable() {
  layOut();
  if (RopeSystem* system = RopeSystem::of(world())) system->track(*this);
}

// The solver is kept, so enabling again resets the same rope to a line rather than creating a new
// one.
void ParticleRope::onDisable() {
  if (system_) system_->untrack(*this);
}

void ParticleRope::onDestroy() {
  // With the bindings gone, collider lookups by index find nothing, and colliderIndex answers
  // kNoRopeCollider.
  bindings_.clear();
  solver_.reset();
}

}  // namespace tall
