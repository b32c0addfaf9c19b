#include "platform/anim/two_bone_ik.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tall {

namespace {

// Bones and distances shorter than this have no direction to turn.
constexpr float kShortLength = 1e-5f;

// Every enabled constraint, in the order it became enabled. Components leave it when they become
// inactive, so it never holds one of a scene that is gone.
std::vector<TwoBoneIK*>& enabledConstraints() {
  static std::vector<TwoBoneIK*> list;
  return list;
}

// Unsigned angle in radians between two vectors; 0 when either is zero. atan2 keeps it exact near
// 0 and pi, where acos of a dot product loses half its digits (a straight leg would kink).
float angleRadians(Vector3 a, Vector3 b) { return std::atan2(glm::length(glm::cross(a, b)), glm::dot(a, b)); }

// The angle opposite side `r` in a triangle with sides `a` and `b` (law of cosines, in the half-angle
// form that stays exact when the triangle is flat: r = a + b gives pi, r = |a - b| gives 0).
float triangleAngle(float a, float b, float r) {
  const float num = std::max(0.0f, (r - a + b) * (r + a - b));
  const float den = std::max(0.0f, (a + b - r) * (a + b + r));
  return 2.0f * std::atan2(std::sqrt(num), std::sqrt(den));
}

// Some direction at right angles to `v` (a unit vector), the same one every time.
Vector3 anyPerpendicular(Vector3 v) {
  Vector3 p = glm::cross(v, axis::kForward);
  if (glm::length(p) < 0.1f) p = glm::cross(v, axis::kRight);
  return normalizedOrZero(p);
}

}  // namespace

void TwoBoneIK::declareFields(FieldList<TwoBoneIK>& fields) {
  fields.field("upper", &TwoBoneIK::upper).required();
  fields.field("lower", &TwoBoneIK::lower).required();
  fields.field("end", &TwoBoneIK::end).required();
  fields.field("target", &TwoBoneIK::target).required();
  fields.field("pole", &TwoBoneIK::pole);
  fields.field("weight", &TwoBoneIK::weight);
}

void TwoBoneIK::onEnable() { enabledConstraints().push_back(this); }

void TwoBoneIK::onDisable() {
  auto& list = enabledConstraints();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TwoBoneIK::warnOnce(const std::string& message) {
  if (warned_) return;
  warned_ = true;
  logLine("TwoBoneIK on " + transform().path() + ": " + message);
}

bool TwoBoneIK::chainIsValid() {
  SceneObject* u = upper.get();
  SceneObject* l = lower.get();
  SceneObject* e = end.get();
  if (!u || !l || !e || !target.get()) {
    warnOnce("upper, lower, end and target must all be set; the leg is not posed");
    return false;
  }
  // Turning a bone moves only what hangs below it, so the chain has to be one branch.
  if (l == u || !l->transform().isChildOf(u->transform())) {
    warnOnce("lower (" + l->transform().path() + ") is not below upper (" + u->transform().path() +
             "); the leg is not posed");
    return false;
  }
  if (e == l || !e->transform().isChildOf(l->transform())) {
    warnOnce("end (" + e->transform().path() + ") is not below lower (" + l->transform().path() +
             "); the leg is not posed");
    return false;
  }
  return true;
}

void TwoBoneIK::solve() {
  if (!chainIsValid()) return;
  SceneObject& targetObject = *target.get();
  // A switched-off target hands the bones to whatever else moves them (a ragdoll, say).
  if (!targetObject.activeInHierarchy()) return;
  Transform& u = upper.get()->transform();
  Transform& l = lower.get()->transform();
  Transform& e = end.get()->transform();
  if (!restTaken_) {
    restUpper_ = u.localRotation();
    restLower_ = l.localRotation();
    restTaken_ = true;
  }
  u.setLocalRotation(restUpper_);
  l.setLocalRotation(restLower_);
  const float w = std::isfinite(weight) ? clamp01(weight) : 0.0f;
  if (w <= 0.0f) return;
  reach(u, l, e, targetObject.transform().position());
  if (w < 1.0f) {
    const Quaternion solvedUpper = u.localRotation();
    const Quaternion solvedLower = l.localRotation();
    u.setLocalRotation(slerp(restUpper_, solvedUpper, w));
    l.setLocalRotation(slerp(restLower_, solvedLower, w));
  }
}

void TwoBoneIK::reach(Transform& u, Transform& l, Transform& e, Vector3 t) {
  const Vector3 a = u.position();
  const Vector3 toTarget = t - a;
  const float dist = glm::length(toTarget);
  SceneObject* poleObject = pole.get();
  const bool hasPole = poleObject != nullptr;
  const Vector3 polePoint = hasPole ? poleObject->transform().position() : Vector3(0.0f);

  // 1. Open or close the knee so that the root-to-end distance is the reachable part of the
  //    root-to-target distance (law of cosines). Out of reach the chain straightens.
  {
    const Vector3 b = l.position();
    const Vector3 c = e.position();
    const float lenA = glm::length(b - a);
    const float lenB = glm::length(c - b);
    if (lenA > kShortLength && lenB > kShortLength) {
      const float reachable = std::clamp(dist, std::fabs(lenA - lenB), lenA + lenB);
      const float wanted = triangleAngle(lenA, lenB, reachable);
      const float current = angleRadians(a - b, c - b);
      // The hinge is the chain's own bend axis; a straight chain takes the pole's, or any.
      Vector3 hinge = normalizedOrZero(glm::cross(b - a, c - b));
      if (hinge == Vector3(0.0f) && hasPole) hinge = normalizedOrZero(glm::cross(b - a, polePoint - a));
      if (hinge == Vector3(0.0f)) hinge = anyPerpendicular(normalizedOrZero(b - a));
      // A positive turn about ab x bc opens the angle between ab and bc, so it closes the knee.
      if (hinge != Vector3(0.0f)) l.setRotation(glm::angleAxis(current - wanted, hinge) * l.rotation());
    }
  }
  if (dist <= kShortLength) return;  // a target on the root gives no direction to aim or twist in

  // 2. Swing the whole chain about the root so that the end lies on the root-target line.
  const Vector3 toEnd = e.position() - a;
  if (glm::length(toEnd) > kShortLength) u.setRotation(fromToRotation(toEnd, toTarget) * u.rotation());

  // 3. Twist the chain about that line until the knee faces the pole.
  if (!hasPole) return;
  const Vector3 line = toTarget / dist;
  const Vector3 knee = normalizedOrZero(projectOnPlane(l.position() - a, line));
  const Vector3 towardsPole = normalizedOrZero(projectOnPlane(polePoint - a, line));
  if (knee == Vector3(0.0f) || towardsPole == Vector3(0.0f)) return;
  const float twist = std::atan2(glm::dot(glm::cross(knee, towardsPole), line), glm::dot(knee, towardsPole));
  u.setRotation(glm::angleAxis(twist, line) * u.rotation());
}

void installTwoBoneIK(ComponentRegistry& registry, FrameLoop& loop) {
  registry.add<TwoBoneIK>();
  World* world = &loop.world();
  loop.addHook(FramePhase::AfterLateTicks, [world] {
    // Walked in place (a copy would allocate every frame). A solve switches no component on or
    // off; if one ever did, the bounds keep the walk inside the list and a new one waits a frame.
    std::vector<TwoBoneIK*>& list = enabledConstraints();
    const size_t n = list.size();
    for (size_t i = 0; i < n && i < list.size(); ++i) {
      TwoBoneIK* c = list[i];
      if (&c->world() == world && c->isActiveAndEnabled()) c->solve();
    }
  });
}

}  // namespace tall
